/*
 * Turns word lists into a set of dictionary files. run_build() collects the words of all inputs,
 * encodes one file for each length, adds the levels file if levels are wanted, and derives the
 * signature file from those before it. The files are gathered in memory and handed to
 * install_dictionary() together. With levels, each file's words are sorted by level, so that the
 * runs in the levels file match the records by position.
 */
#include "build.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <numeric>

#include "dict/dictionary.h"
#include "dict/dictionary_names.h"
#include "dict/errors.h"
#include "dict/records.h"
#include "dict/signature_file.h"
#include "dict/word_collector.h"
#include "dict/word_levels.h"
#include "dictionary_writer.h"
#include "files.h"

static void print_skipped(const SkipCounts& skipped)
{
    std::fprintf(stderr,
                 "skipped: %ld with upper case, %ld with other characters, %ld too short or too long, "
                 "%ld duplicates\n",
                 skipped.upper_case, skipped.other_byte, skipped.wrong_length, skipped.duplicate);
}

// The first length written: 1 when a one-letter word is kept.
static int shortest_written(const WordCollector& words)
{
    return words.words_by_length()[SHORTEST_FILE_LENGTH].empty() ? SHORTEST_WORD_LENGTH
                                                                 : SHORTEST_FILE_LENGTH;
}

static void print_summary(const WordCollector& words, int longest)
{
    long total = 0;
    // Same bounds as the loop in run_build(), so each dictionary file written gets a line, empty
    // ones included.
    for (int length = shortest_written(words); length <= longest; ++length) {
        const long count = static_cast<long>(words.words_by_length()[length].size());
        std::fprintf(stderr, "%-10s %8ld\n", dictionary_name(length).c_str(), count);
        total += count;
    }
    std::fprintf(stderr, "%-10s %8ld\n", "total", total);
    print_skipped(words.skipped());
}

// The longest length written: every length the programs read, as far as
// the maximum allows, and every longer length up to the longest word kept.
static int longest_written(const WordCollector& words, int max_length)
{
    const std::vector<std::vector<std::string>>& by_length = words.words_by_length();
    int longest = std::min(max_length, PROGRAMS_MAX_LENGTH);
    // The last length with a word wins. Empty lengths below it are still written, because
    // run_build() goes through the lengths without gaps.
    for (int length = longest + 1; length <= max_length; ++length) {
        if (!by_length[length].empty())
            longest = length;
    }
    return longest;
}

static bool kept_any(const WordCollector& words)
{
    for (const std::vector<std::string>& kept : words.words_by_length()) {
        if (!kept.empty())
            return true;
    }
    return false;
}

// A level: decimal digits, within 32 bits.
static bool parse_level(std::string_view text, std::uint32_t& level)
{
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        // Checked after each digit, so `value` is at most 4294967295 before the next
        // multiplication and cannot overflow 64 bits. 4294967296 is refused at its last digit.
        if (value > UINT32_MAX)
            return false;
    }
    level = static_cast<std::uint32_t>(value);
    return !text.empty();
}

static bool is_blank(char c)
{
    return c == ' ' || c == '\t';
}

// Takes the lines of `text`, the list `input`, each "WORD LEVEL".
static void add_text_with_levels(WordCollector& words, const std::string& input, std::string_view text)
{
    for_each_line(text, [&](std::string_view line) {
        std::string_view rest = line;
        if (!rest.empty() && rest.back() == '\r')
            rest.remove_suffix(1);
        while (!rest.empty() && is_blank(rest.back()))
            rest.remove_suffix(1);
        if (rest.empty()) {
            // A blank line needs no level and goes to the collector as an empty line.
            words.add_line(rest);
            return;
        }
        // The level is what follows the last blank, so the word may hold blanks itself: in "ice
        // cream 35" `blank` stops at 10, the word is the first 9 characters and the level text is
        // "35".
        std::string_view::size_type blank = rest.size();
        while (blank > 0 && !is_blank(rest[blank - 1]))
            --blank;
        std::uint32_t level = 0;
        const std::string_view word = rest.substr(0, blank == 0 ? 0 : blank - 1);
        // A line with a single field leaves `blank` at 0 and the word empty, so it fails here. The
        // message prints `line` with a precision because a string_view need not end in a NUL byte.
        if (word.find_first_not_of(" \t") == std::string_view::npos ||
            !parse_level(rest.substr(blank), level))
            fail("mkdict: %s: not a word and its level: '%.*s'\n",
                 input == "-" ? "standard input" : input.c_str(), static_cast<int>(line.size()), line.data());
        words.add_line(word, level);
    });
}

// The words of `length` by level, lowest first and in input order within a
// level, and their levels.
static void order_by_level(const WordCollector& words, int length, std::vector<std::string>& ordered,
                           std::vector<std::uint32_t>& levels)
{
    const std::vector<std::string>& kept = words.words_by_length()[length];
    const std::vector<std::uint32_t>& kept_levels = words.levels_by_length()[length];
    // Sorts positions instead of words, so that words and levels move together. Levels 35, 10, 35,
    // 10 give the order 1, 3, 0, 2; the stable sort keeps input order among equals.
    std::vector<std::size_t> order(kept.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return kept_levels[a] < kept_levels[b]; });
    ordered.clear();
    levels.clear();
    for (const std::size_t i : order) {
        ordered.push_back(kept[i]);
        levels.push_back(kept_levels[i]);
    }
}

// The dictionary files and levels of `files`, as the signature file is
// made from them.
static std::vector<SignatureInput> signature_inputs(const std::vector<BuildFile>& files)
{
    // The entries point into `files`, which must stay alive and unchanged while they are in use.
    // Length 0 marks the levels file; a name that is neither that nor a dictionary's is passed
    // over.
    std::vector<SignatureInput> inputs;
    for (const BuildFile& file : files) {
        if (file.name == LEVELS_NAME)
            inputs.push_back({0, &file.bytes});
        else if (length_from_name(file.name) != 0)
            inputs.push_back({length_from_name(file.name), &file.bytes});
    }
    return inputs;
}

void run_build(const BuildOptions& options)
{
    FilterRules rules;
    rules.max_length = options.max_length;
    rules.fold_case = options.fold_case;
    rules.fold_accents = options.fold_accents;
    rules.min_length = SHORTEST_FILE_LENGTH;
    WordCollector words(rules, options.keep_duplicates);
    const std::vector<std::string> inputs =
        options.inputs.empty() ? std::vector<std::string>{"-"} : options.inputs;
    for (const std::string& input : inputs) {
        if (options.levels)
            add_text_with_levels(words, input, read_input(input));
        else
            words.add_text(read_input(input));
    }
    // Tested before the output directory is made, so a build without words leaves it alone. The
    // counts are printed first because fail() ends the run.
    if (!kept_any(words)) {
        print_skipped(words.skipped());
        fail("mkdict: no word kept, nothing written to %s\n", options.output_dir.c_str());
    }

    const int longest = longest_written(words, options.max_length);
    make_output_directory(options.output_dir);
    std::vector<BuildFile> files;
    WordLevels levels;
    for (int length = shortest_written(words); length <= longest; ++length) {
        if (!options.levels) {
            files.push_back({dictionary_name(length), encode_records(words.words_by_length()[length])});
            continue;
        }
        std::vector<std::string> ordered;
        std::vector<std::uint32_t> ordered_levels;
        order_by_level(words, length, ordered, ordered_levels);
        files.push_back({dictionary_name(length), encode_records(ordered)});
        // The runs come from the sorted levels, in the same order as the records just encoded; the
        // unsorted ones would give records the wrong levels.
        levels.set_runs(length, runs_of(ordered_levels));
    }
    if (options.levels)
        files.push_back({LEVELS_NAME, levels.format()});
    // Must follow the dictionary and levels files, since it is computed from them. The encoding is
    // finished before push_back() can move the elements that the inputs point to.
    files.push_back({SIGNATURES_NAME, encode_signature_file(signature_inputs(files))});
    install_dictionary(options.output_dir, files);
    print_summary(words, longest);
    // Only a maximum below PROGRAMS_MAX_LENGTH leads here, since longest_written() otherwise
    // reaches at least that length. It is a note, not a failure: the files are already installed.
    if (longest < PROGRAMS_MAX_LENGTH)
        std::fprintf(stderr,
                     "mkdict: note: muddle and gleaner need every length up to %d (muddle-small up "
                     "to 8); this dictionary stops at %d\n",
                     PROGRAMS_MAX_LENGTH, longest);
}
