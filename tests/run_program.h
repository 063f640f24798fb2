#pragma once

#include <string>
#include <vector>

// A built program under test; every test binary that includes this header
// is given the three paths by the build.
struct Program {
    const char* name;
    const char* path;
};

inline const Program MUDDLE = {"muddle", MUDDLE_PATH};
inline const Program MUDDLE_SMALL = {"muddle-small", MUDDLE_SMALL_PATH};
inline const Program GLEANER = {"gleaner", GLEANER_PATH};

// What a finished program left behind.
struct RunResult {
    std::string out; // everything it wrote to standard output
    std::string err; // everything it wrote to standard error
    int status;      // its exit status, or minus the signal that ended it
    double seconds;  // wall-clock time from start to end
};

struct RunOptions {
    // When set, standard output goes to this file (such as "/dev/full")
    // instead of being captured; `out` is then empty.
    std::string stdout_path;
    // A program still running after this many seconds is ended by SIGALRM.
    unsigned time_limit_seconds = 20;
    // When not 0, the largest file size in bytes that the program may
    // write (RLIMIT_FSIZE), its captured outputs included.
    unsigned long file_size_limit = 0;
};

// Runs `program` with exactly `args` after its name, no shell involved, in
// the working directory `dir`, with standard input from /dev/null, and
// waits for it to end. Throws std::runtime_error if it cannot be started.
RunResult run_program(const std::string& program, const std::vector<std::string>& args,
                      const std::string& dir, const RunOptions& options = {});

// A command-line case: one run in a fresh directory that holds a dictionary
// for every length from 2 to LONGEST_DICTIONARY, with the words of `words`
// of that length in their order; longer than any build reads, so that a
// file a program must not open holds words that would show if it did.
constexpr int LONGEST_DICTIONARY = 12;

// What a run must leave behind, compared byte for byte.
struct Outcome {
    std::string out;
    std::string err;
    int status;
};

// How a case spoils one of its dictionaries.
enum class Spoil { None, Remove, MakeDirectory };

struct CliCase {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::string> words;
    Outcome expected;
    Spoil spoil = Spoil::None;
    const char* spoiled = nullptr;     // the dictionary file spoiled
    const char* stdout_path = nullptr; // where standard output goes instead of being captured
};

// Prepares the directory of `c` and runs `program` there with its arguments.
RunResult run_case(const std::string& program, const CliCase& c);

// Checks the output, the messages and the status of `result` against
// `expected` (GoogleTest assertions); long texts are reported by their first
// difference instead of whole.
void expect_outcome(const Outcome& expected, const RunResult& result);

// The progress lines of a two-word search with `leaves` leaves.
std::string passes(int leaves);

// The line that closes the first phase of a two-word search.
std::string found(int first_words);
