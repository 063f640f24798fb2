#include "command_line.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "errors.h"

void usage_failure(const char* program, const std::string& problem)
{
    fail("%s: %s\nTry '%s --help'.\n", program, problem.c_str(), program);
}

void value_failure(const char* program, const std::string& typed, const std::string& wanted,
                   const char* value)
{
    usage_failure(program, "option '" + typed + "' wants " + wanted + ", not '" + value + "'");
}

// A short option as typed: itself when printable, else \xNN.
static std::string shown_short(int c)
{
    char text[8];
    if (c > ' ' && c < 0x7f)
        std::snprintf(text, sizeof text, "-%c", c);
    else
        std::snprintf(text, sizeof text, "-\\x%02x", c & 0xff);
    return text;
}

CommandLine::CommandLine(const char* program, int argc, char** argv, std::vector<CommandOption> options)
    : program_(program), argc_(argc), argv_(argv), options_(std::move(options))
{
    // "-": operands are returned in place, so no POSIXLY_CORRECT stops the
    // options at the first one; ":": a missing value is told from an
    // unknown option.
    short_options_ = "-:";
    for (const CommandOption& o : options_) {
        if (o.id < 256) {
            short_options_ += static_cast<char>(o.id);
            if (o.takes_value)
                short_options_ += ':';
        }
        long_options_.push_back(
            {o.long_name, o.takes_value ? required_argument : no_argument, nullptr, o.id});
    }
    long_options_.push_back({nullptr, 0, nullptr, 0});
    opterr = 0;
    optind = 0; // starts getopt_long afresh
}

bool CommandLine::next(CommandArgument& read)
{
    if (rest_ >= 0) {
        if (rest_ >= argc_)
            return false;
        read = {CommandArgument::OPERAND, argv_[rest_++], {}};
        return true;
    }
    // The argument getopt_long reads from: it moves optind on only when it
    // is done with one.
    const int at = optind == 0 ? 1 : optind;
    int long_index = -1;
    const int got = getopt_long(argc_, argv_, short_options_.c_str(), long_options_.data(), &long_index);
    if (got == -1) {
        rest_ = optind;
        return next(read);
    }
    if (got == '?' || got == ':')
        mistake(got, at);
    read = {got == 1 ? CommandArgument::OPERAND : got, optarg, {}};
    if (got != 1)
        read.typed =
            long_index >= 0 ? std::string(argv_[at], std::strcspn(argv_[at], "=")) : shown_short(got);
    return true;
}

// Tells what was wrong with argument `at`, from which getopt_long returned
// `got`. With opterr 0, glibc returns '?' for a long option that is
// unknown, ambiguous or given a value it does not take, and tells them
// apart only by what it would have printed: they are told apart here by
// the table, as getopt_long matches it.
void CommandLine::mistake(int got, int at) const
{
    const char* arg = argv_[at];
    if (std::strncmp(arg, "--", 2) != 0) {
        const std::string typed = shown_short(optopt);
        usage_failure(program_,
                      got == ':' ? "option '" + typed + "' needs a value" : "unknown option '" + typed + "'");
    }
    const std::string typed(arg, std::strcspn(arg, "="));
    const std::string name = typed.substr(2);
    if (name.empty())
        usage_failure(program_, std::string("unknown option '") + arg + "'");
    if (got == ':')
        usage_failure(program_, "option '" + typed + "' needs a value");
    std::vector<const CommandOption*> candidates;
    for (const CommandOption& o : options_) {
        if (name == o.long_name) {
            candidates.assign(1, &o);
            break;
        }
        if (std::strncmp(o.long_name, name.c_str(), name.size()) == 0)
            candidates.push_back(&o);
    }
    if (candidates.empty())
        usage_failure(program_, "unknown option '" + typed + "'");
    if (candidates.size() == 1)
        usage_failure(program_, "option '" + typed + "' takes no value");
    std::string names;
    for (const CommandOption* o : candidates)
        names += (names.empty() ? "--" : ", --") + std::string(o->long_name);
    usage_failure(program_, "option '" + typed + "' is ambiguous (" + names + ")");
}
