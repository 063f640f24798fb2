/*
 * Turns the words after the program name into one Invocation, or ends the run with a usage error.
 * The first word picks the command and with it the table of options that may follow.
 * read_arguments splits the rest into options and operands without judging their values, and a
 * function for each of the three commands then checks them and fills in its own structure. That
 * second step is left out when help was asked for, so the result stays at its default, which is
 * HELP.
 */
#include "options.h"

#include "dict/command_line.h"
#include "dict/dictionary.h"
#include "dict/errors.h"

namespace {

struct Option {
    int id;
    std::string typed; // as typed, for messages: "-m", "--max-l"
    std::string value;
};

struct Arguments {
    std::vector<Option> options;
    std::vector<std::string> operands;
    bool help = false;
};

} // namespace

// The ids start at 256, above every value of a one-byte character, so an option without a letter
// cannot be taken for one that uses its letter as id.
enum { VERSION_OPTION = 256, LEVELS_OPTION_ID };

const CommandOption HELP_OPTION = {'h', "help", false};
const CommandOption OUTPUT_OPTION = {'o', "output", true};
const CommandOption MAX_LENGTH_OPTION = {'m', "max-length", true};
const CommandOption FOLD_CASE_OPTION = {'f', "fold-case", false};
const CommandOption FOLD_ACCENTS_OPTION = {'a', "fold-accents", false};
const CommandOption KEEP_DUPLICATES_OPTION = {'d', "keep-duplicates", false};
const CommandOption LENGTH_OPTION = {'l', "length", true};
const CommandOption LEVELS_OPTION = {LEVELS_OPTION_ID, "levels", false};

const std::vector<CommandOption> BUILD_OPTIONS = {
    HELP_OPTION,         OUTPUT_OPTION,          MAX_LENGTH_OPTION, FOLD_CASE_OPTION,
    FOLD_ACCENTS_OPTION, KEEP_DUPLICATES_OPTION, LEVELS_OPTION};
const std::vector<CommandOption> CHECK_OPTIONS = {HELP_OPTION, MAX_LENGTH_OPTION};
const std::vector<CommandOption> LIST_OPTIONS = {HELP_OPTION, LENGTH_OPTION, LEVELS_OPTION};
// In place of a command.
const std::vector<CommandOption> MKDICT_OPTIONS = {HELP_OPTION, {VERSION_OPTION, "version", false}};

// Callers go on as if the checked condition held, such as reading args[0] after the test for no
// words, so this must not return.
[[noreturn]] static void usage_error(const std::string& problem)
{
    usage_failure("mkdict", problem);
}

// The arguments of a command line, as getopt_long takes them: its first
// word stands where the program name would.
class ArgumentWords {
  public:
    explicit ArgumentWords(const std::vector<std::string>& words) : words_(words)
    {
        // Each pointer leads into a string of words_, so that vector must not change afterwards,
        // and a copy of this object would still point into the strings of the first.
        for (std::string& word : words_)
            pointers_.push_back(&word[0]);
        // An argv array ends with a null pointer, which count() leaves out.
        pointers_.push_back(nullptr);
    }
    int count() const { return static_cast<int>(words_.size()); }
    char** words() { return pointers_.data(); }

  private:
    std::vector<std::string> words_;
    std::vector<char*> pointers_;
};

// Reads args[1..] into options, in long form, and operands.
static Arguments read_arguments(const std::vector<std::string>& args, const std::vector<CommandOption>& known)
{
    Arguments read;
    ArgumentWords words(args);
    CommandLine line("mkdict", words.count(), words.words(), known);
    CommandArgument arg;
    while (line.next(arg)) {
        if (arg.id == CommandArgument::OPERAND) {
            read.operands.push_back(arg.value);
            continue;
        }
        for (const CommandOption& option : known) {
            if (option.id == arg.id)
                read.options.push_back({option.id, arg.typed, arg.value ? arg.value : ""});
        }
        read.help = read.help || arg.id == HELP_OPTION.id;
    }
    return read;
}

// A word length given to `option`: a decimal number from `shortest` to
// MAX_DICTIONARY_LENGTH.
static int parse_length(const Option& option, int shortest = SHORTEST_WORD_LENGTH)
{
    const std::string& text = option.value;
    // At most two digits keep std::stoi from throwing. Anything else, such as "100", "8x" or "+4",
    // becomes 0, which lies below either shortest length and so gets the same message as a number
    // out of range.
    bool digits = !text.empty() && text.size() <= 2;
    for (char c : text)
        digits = digits && c >= '0' && c <= '9';
    const int length = digits ? std::stoi(text) : 0;
    if (length < shortest || length > MAX_DICTIONARY_LENGTH)
        value_failure("mkdict", option.typed,
                      "a length from " + std::to_string(shortest) + " to " +
                          std::to_string(MAX_DICTIONARY_LENGTH),
                      text.c_str());
    return length;
}

static BuildOptions build_options(const Arguments& read)
{
    BuildOptions build;
    for (const Option& option : read.options) {
        if (option.id == OUTPUT_OPTION.id)
            build.output_dir = option.value;
        else if (option.id == MAX_LENGTH_OPTION.id)
            build.max_length = parse_length(option);
        else if (option.id == FOLD_CASE_OPTION.id)
            build.fold_case = true;
        else if (option.id == FOLD_ACCENTS_OPTION.id)
            build.fold_accents = true;
        else if (option.id == KEEP_DUPLICATES_OPTION.id)
            build.keep_duplicates = true;
        else if (option.id == LEVELS_OPTION.id)
            build.levels = true;
    }
    // The default directory is not empty, so this catches only an empty value given. After the
    // loop only the last one counts: "--output= -o d" passes.
    if (build.output_dir.empty())
        usage_error("option '--output' needs a directory");
    build.inputs = read.operands;
    return build;
}

static CheckOptions check_options(const Arguments& read)
{
    CheckOptions check;
    for (const Option& option : read.options) {
        if (option.id == MAX_LENGTH_OPTION.id)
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
        // parse_length refuses 0, so a length of 0 after the loop can only be the default, with no
        // length given.
        if (option.id == LENGTH_OPTION.id)
            list.length = parse_length(option, SHORTEST_FILE_LENGTH);
        else if (option.id == LEVELS_OPTION.id)
            list.levels = true;
    }
    if (read.operands.empty())
        usage_error("list needs a dictionary file");
    list.files = read.operands;
    return list;
}

// A command word that is an option: --help or --version.
static Command command_option(const std::string& word)
{
    // "mkdict" fills the place of the command word, which the reading skips. Just two options are
    // known here and any other ends the run, so an option that is not help must be version.
    const Arguments read = read_arguments({"mkdict", word}, MKDICT_OPTIONS);
    return read.help ? Command::HELP : Command::VERSION;
}

Invocation parse_mkdict_command_line(const std::vector<std::string>& args)
{
    Invocation invocation;
    if (args.empty())
        usage_error("missing command");
    const std::string& command = args[0];
    // "--" would be read as the end of the options and, leaving help unset, come out as VERSION.
    // It and a lone "-" fall through to the unknown command message instead.
    if (command.size() > 1 && command[0] == '-' && command != "--") {
        invocation.command = command_option(command);
    } else if (command == "build") {
        const Arguments read = read_arguments(args, BUILD_OPTIONS);
        if (!read.help)
            invocation = {Command::BUILD, build_options(read), {}, {}};
    } else if (command == "check") {
        const Arguments read = read_arguments(args, CHECK_OPTIONS);
        if (!read.help)
            invocation = {Command::CHECK, {}, check_options(read), {}};
    } else if (command == "list") {
        const Arguments read = read_arguments(args, LIST_OPTIONS);
        if (!read.help)
            invocation = {Command::LIST, {}, {}, list_options(read)};
    } else {
        usage_error("unknown command '" + command + "'");
    }
    return invocation;
}
