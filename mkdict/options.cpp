#include "options.h"

#include "dict/dictionary.h"
#include "dict/errors.h"

namespace {

struct KnownOption {
    const char* short_name; // "-o"
    const char* long_name;  // "--output"
    bool takes_value;
};

struct Option {
    std::string long_name;
    std::string value;
};

struct Arguments {
    std::vector<Option> options;
    std::vector<std::string> operands;
    bool help = false;
};

} // namespace

const KnownOption HELP_OPTION = {"-h", "--help", false};
const KnownOption OUTPUT_OPTION = {"-o", "--output", true};
const KnownOption MAX_LENGTH_OPTION = {"-m", "--max-length", true};
const KnownOption FOLD_CASE_OPTION = {"-f", "--fold-case", false};
const KnownOption FOLD_ACCENTS_OPTION = {"-a", "--fold-accents", false};
const KnownOption KEEP_DUPLICATES_OPTION = {"-d", "--keep-duplicates", false};
const KnownOption LENGTH_OPTION = {"-l", "--length", true};

const std::vector<KnownOption> BUILD_OPTIONS = {HELP_OPTION,         OUTPUT_OPTION,
                                                MAX_LENGTH_OPTION,   FOLD_CASE_OPTION,
                                                FOLD_ACCENTS_OPTION, KEEP_DUPLICATES_OPTION};
const std::vector<KnownOption> CHECK_OPTIONS = {HELP_OPTION, MAX_LENGTH_OPTION};
const std::vector<KnownOption> LIST_OPTIONS = {HELP_OPTION, LENGTH_OPTION};

[[noreturn]] static void usage_error(const std::string& problem)
{
    fail("mkdict: %s\nTry 'mkdict --help'.\n", problem.c_str());
}

static const KnownOption* find_option(const std::string& name, const std::vector<KnownOption>& known)
{
    for (const KnownOption& option : known) {
        if (name == option.short_name || name == option.long_name)
            return &option;
    }
    return nullptr;
}

static bool is_option(const std::string& arg)
{
    return arg.size() > 1 && arg[0] == '-';
}

// Reads the option that args[i] starts, taking its value from args[i + 1]
// when it has one there, and moves i onto the option's last argument.
static Option read_option(const std::vector<std::string>& args, std::size_t& i,
                          const std::vector<KnownOption>& known)
{
    const std::string& arg = args[i];
    const std::string::size_type equals = arg.rfind("--", 0) == 0 ? arg.find('=') : std::string::npos;
    const std::string name = arg.substr(0, equals);
    const KnownOption* option = find_option(name, known);
    if (option == nullptr)
        usage_error("unknown option '" + name + "'");
    if (equals != std::string::npos && !option->takes_value)
        usage_error("option '" + name + "' takes no value");
    if (equals != std::string::npos)
        return {option->long_name, arg.substr(equals + 1)};
    if (!option->takes_value)
        return {option->long_name, ""};
    if (++i == args.size())
        usage_error("option '" + name + "' needs a value");
    return {option->long_name, args[i]};
}

// Reads args[first..] into options, in long form, and operands.
static Arguments read_arguments(const std::vector<std::string>& args, std::size_t first,
                                const std::vector<KnownOption>& known)
{
    Arguments read;
    bool options_ended = false;
    for (std::size_t i = first; i < args.size(); ++i) {
        if (options_ended || !is_option(args[i])) {
            read.operands.push_back(args[i]);
        } else if (args[i] == "--") {
            options_ended = true;
        } else {
            read.options.push_back(read_option(args, i, known));
            read.help = read.help || read.options.back().long_name == HELP_OPTION.long_name;
        }
    }
    return read;
}

// A word length given to `option`: a decimal number from 2 to
// MAX_DICTIONARY_LENGTH.
static int parse_length(const Option& option)
{
    const std::string& text = option.value;
    bool digits = !text.empty() && text.size() <= 2;
    for (char c : text)
        digits = digits && c >= '0' && c <= '9';
    const int length = digits ? std::stoi(text) : 0;
    if (length < SHORTEST_WORD_LENGTH || length > MAX_DICTIONARY_LENGTH)
        usage_error("option '" + option.long_name + "' wants a length from 2 to " +
                    std::to_string(MAX_DICTIONARY_LENGTH) + ", not '" + text + "'");
    return length;
}

static BuildOptions build_options(const Arguments& read)
{
    BuildOptions build;
    for (const Option& option : read.options) {
        if (option.long_name == OUTPUT_OPTION.long_name)
            build.output_dir = option.value;
        else if (option.long_name == MAX_LENGTH_OPTION.long_name)
            build.max_length = parse_length(option);
        else if (option.long_name == FOLD_CASE_OPTION.long_name)
            build.fold_case = true;
        else if (option.long_name == FOLD_ACCENTS_OPTION.long_name)
            build.fold_accents = true;
        else if (option.long_name == KEEP_DUPLICATES_OPTION.long_name)
            build.keep_duplicates = true;
    }
    if (build.output_dir.empty())
        usage_error("option '--output' needs a directory");
    build.inputs = read.operands;
    return build;
}

static CheckOptions check_options(const Arguments& read)
{
    CheckOptions check;
    for (const Option& option : read.options) {
        if (option.long_name == MAX_LENGTH_OPTION.long_name)
            check.max_length = parse_length(option);
    }
    if (read.operands.size() > 1)
        usage_error("check takes one directory");
    if (!read.operands.empty())
        check.dir = read.operands[0];
    return check;
}

static ListOptions list_options(const Arguments& read)
{
    ListOptions list;
    for (const Option& option : read.options) {
        if (option.long_name == LENGTH_OPTION.long_name)
            list.length = parse_length(option);
    }
    if (read.operands.empty())
        usage_error("list needs a dictionary file");
    list.files = read.operands;
    return list;
}

Invocation parse_command_line(const std::vector<std::string>& args)
{
    Invocation invocation;
    if (args.empty())
        usage_error("missing command");
    const std::string& command = args[0];
    if (command == HELP_OPTION.short_name || command == HELP_OPTION.long_name)
        return invocation;
    if (command == "--version") {
        invocation.command = Command::VERSION;
    } else if (command == "build") {
        const Arguments read = read_arguments(args, 1, BUILD_OPTIONS);
        if (!read.help)
            invocation = {Command::BUILD, build_options(read), {}, {}};
    } else if (command == "check") {
        const Arguments read = read_arguments(args, 1, CHECK_OPTIONS);
        if (!read.help)
            invocation = {Command::CHECK, {}, check_options(read), {}};
    } else if (command == "list") {
        const Arguments read = read_arguments(args, 1, LIST_OPTIONS);
        if (!read.help)
            invocation = {Command::LIST, {}, {}, list_options(read)};
    } else {
        usage_error("unknown command '" + command + "'");
    }
    return invocation;
}
