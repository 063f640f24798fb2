// Fuzz target: the programs' entry on arbitrary arguments, over a small
// dictionary. Built with the memory store (muddle and gleaner) and with the
// streamed store (muddle-small). Every run must end through finish_run()
// or fail(): with status 0, or with status 1 and one of the programs' own
// messages. The sanitizers catch what goes wrong on the way.
//
// The input: byte 0 picks the program ('m' for muddle, 'g' for gleaner,
// any other byte by its lowest bit), then the arguments, each ended by a
// NUL byte or by the end of the input.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "dict/dictionary.h"
#include "dict/store.h"
#include "harness.h"
#include "muddle/solver.h"
#include "run_ended.h"

// The programs' main functions, renamed by the build.
int muddle_main(int argc, char** argv);
#ifdef ENTRY_WITH_GLEANER
int gleaner_main(int argc, char** argv);
#endif

namespace {

const char* const DICTIONARY_WORDS[] = {
    "ab",     "ba",      "no",       "on",        "it",         "ti",         "zz",     "abc",
    "cab",    "tie",     "die",      "eel",       "lee",        "abcd",       "list",   "silt",
    "slit",   "noon",    "abcde",    "inlet",     "islet",      "listen",     "silent", "enlist",
    "tinsel", "abcdefg", "abcdefgh", "abcdefghi", "abcdefghij", "zyxwvutsrq",
};

// Runs whose search tries every combination of letters, one dictionary
// search each, grow as fast as the combinations; longer ones would only be
// reported as timeouts.
constexpr std::int64_t MOST_COMBINATIONS = 20000;

enum class Program { Muddle, Gleaner };

struct Input {
    Program program = Program::Muddle;
    std::vector<std::string> args;
};

Input read_input(const std::uint8_t* data, std::size_t size)
{
    Input input;
    if (size == 0)
        return input;
#ifdef ENTRY_WITH_GLEANER
    if (data[0] == 'g' || (data[0] != 'm' && (data[0] & 1) != 0))
        input.program = Program::Gleaner;
#endif
    const char* text = reinterpret_cast<const char*>(data) + 1;
    const char* end = reinterpret_cast<const char*>(data) + size;
    while (text < end) {
        const char* stop =
            static_cast<const char*>(std::memchr(text, '\0', static_cast<std::size_t>(end - text)));
        if (stop == nullptr)
            stop = end;
        input.args.emplace_back(text, stop);
        text = stop + 1;
    }
    return input;
}

// The number of multisets of `kept` letters that `word`'s letters hold, up
// to MOST_COMBINATIONS + 1; -1 when the word holds a byte other than 'a'
// to 'z'.
std::int64_t combinations(const std::string& word, int kept)
{
    LetterCounts counts{};
    for (unsigned char c : word) {
        if (!is_lower_letter(c))
            return -1;
        ++counts[c - 'a'];
    }
    std::vector<std::int64_t> ways(static_cast<std::size_t>(kept) + 1, 0);
    ways[0] = 1;
    for (std::int32_t count : counts) {
        for (int total = kept; total > 0; --total) {
            for (int taken = 1; taken <= count && taken <= total; ++taken)
                ways[total] = std::min(ways[total] + ways[total - taken], MOST_COMBINATIONS + 1);
        }
    }
    return ways[kept];
}

// Whether the run would try too many combinations: the two-word search
// always tries them all; the count mode does with the streamed store,
// which cannot skip any.
bool too_many_combinations(const Input& input)
{
    if (input.program != Program::Muddle || input.args.size() != 2)
        return false;
    const std::int16_t count = parse_count(input.args[1].c_str());
    const int kept = count < 0 ? -count : count;
    if (kept < 2 || kept > MAX_WORD_LENGTH || static_cast<std::size_t>(kept) >= input.args[0].size())
        return false;
#ifdef ENTRY_WITH_GLEANER
    if (count > 0)
        return false;
#endif
    return combinations(input.args[0], kept) > MOST_COMBINATIONS;
}

bool is_known_message(const std::string& message, const Input& input)
{
    const std::string word = input.args.empty() ? "" : input.args[0];
    if (input.program == Program::Gleaner)
        return message == "Gleaner program\nUsage: gleaner word\n" ||
               message == "word must be at least three characters long" ||
               message == word + " is invalid string for muddle";
    return message == "Muddle program\nUsage: muddle word\n or muddle word count" ||
           message == word + " is an invalid string for Muddle" ||
           message == word + " is invalid string for muddle" || message == "count value out of range" ||
           message == "ERROR: file  not found"; // second words of one letter
}

LetterCounts unbounded()
{
    LetterCounts bound;
    bound.fill(std::numeric_limits<std::int32_t>::max());
    return bound;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    end_runs_by_throwing();
    make_scratch_directory();
    for (int length = SHORTEST_WORD_LENGTH; length <= MAX_WORD_LENGTH; ++length) {
        std::string bytes;
        for (const char* word : DICTIONARY_WORDS) {
            if (static_cast<int>(std::strlen(word)) == length)
                bytes += record_of(word);
        }
        write_scratch_file(DICT_NAMES[length], bytes);
    }
    // libFuzzer passes over what this function returns.
    if (std::freopen("/dev/null", "w", stdout) == nullptr)
        fuzz_harness_failed("cannot send standard output to /dev/null");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Input input = read_input(data, size);
    if (too_many_combinations(input))
        return 0;

    // A new process would start with nothing loaded, no bound and a clean
    // standard output.
    release_dictionary();
    target_bound = unbounded();
    std::clearerr(stdout);
    std::clearerr(stderr);

    std::string program_name = input.program == Program::Muddle ? "muddle" : "gleaner";
    std::vector<char*> argv = {program_name.data()};
    for (std::string& arg : input.args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    const int argc = static_cast<int>(argv.size()) - 1;

    try {
#ifdef ENTRY_WITH_GLEANER
        if (input.program == Program::Gleaner)
            gleaner_main(argc, argv.data());
        else
#endif
            muddle_main(argc, argv.data());
        FUZZ_CHECK(!"the entry returned instead of ending the run");
    } catch (const RunEnded& ended) {
        FUZZ_CHECK(ended.status == 0 || ended.status == 1);
        FUZZ_CHECK(ended.status == 0 ? ended.message.empty() : is_known_message(ended.message, input));
    }
    return 0;
}
