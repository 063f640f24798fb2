#pragma once

#include <getopt.h>
#include <string>
#include <vector>

// Command lines of mkdict and muddle-phrase, read one way by getopt_long.
//
// Options and operands come in any order, whatever POSIXLY_CORRECT says;
// "--" ends the options and "-" is an operand. Short options may be
// bundled ("-fa") and take their value attached ("-m8") or as the next
// argument; a long option takes its value after "=" or as the next
// argument, and may be shortened to any start that names only it. A
// mistake ends the run with "PROGRAM: PROBLEM\nTry 'PROGRAM --help'.\n"
// on standard error and status 1, the option named as it was typed:
//   unknown option '--bogus'            unknown option '-q'
//   option '--count' takes no value     option '-l' needs a value
//   option '--co' is ambiguous (--count, --contain)

// One option of a program.
struct CommandOption {
    int id;                // reported for it: its short letter, or from 256 up when it has none
    const char* long_name; // without the dashes: "max-words"
    bool takes_value;
};

// An option or an operand, as read.
struct CommandArgument {
    static constexpr int OPERAND = 0;
    int id = OPERAND;            // the option's id, or OPERAND
    const char* value = nullptr; // the option's value or the operand; null for an option without one
    std::string typed;           // the option as typed, without its value: "-m", "--max-l"
};

// Reads argv[1..argc) (argv[0] is the program name or the command word)
// against `options`. getopt_long keeps its state in globals: one reader at
// a time, read to its end or to the end of the run.
class CommandLine {
  public:
    CommandLine(const char* program, int argc, char** argv, std::vector<CommandOption> options);

    // Reads the next option or operand, in the order given; false after
    // the last. Ends the run on a mistake.
    bool next(CommandArgument& read);

  private:
    [[noreturn]] void mistake(int got, int at) const;

    const char* program_;
    int argc_;
    char** argv_;
    std::vector<CommandOption> options_;
    std::string short_options_;
    std::vector<struct option> long_options_;
    int rest_ = -1; // after "--": the next argument, all of them operands
};

// Ends the run with "PROGRAM: PROBLEM\nTry 'PROGRAM --help'.\n" and status 1.
[[noreturn]] void usage_failure(const char* program, const std::string& problem);

// Ends the run as usage_failure() does for a value that option `typed`
// does not take: "option '-m' wants a length from 2 to 64, not '99'",
// `wanted` being "a length from 2 to 64".
[[noreturn]] void value_failure(const char* program, const std::string& typed, const std::string& wanted,
                                const char* value);
