#include "build.h"

#include <algorithm>
#include <cstdio>

#include "dict/dictionary.h"
#include "dict/errors.h"
#include "dict/records.h"
#include "dict/word_collector.h"
#include "dictionary_writer.h"
#include "files.h"

static void print_skipped(const SkipCounts& skipped)
{
    std::fprintf(stderr,
                 "skipped: %ld with upper case, %ld with other characters, %ld too short or too long, "
                 "%ld duplicates\n",
                 skipped.upper_case, skipped.other_byte, skipped.wrong_length, skipped.duplicate);
}

static void print_summary(const WordCollector& words, int longest)
{
    long total = 0;
    for (int length = SHORTEST_WORD_LENGTH; length <= longest; ++length) {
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

void run_build(const BuildOptions& options)
{
    FilterRules rules;
    rules.max_length = options.max_length;
    rules.fold_case = options.fold_case;
    rules.fold_accents = options.fold_accents;
    WordCollector words(rules, options.keep_duplicates);
    if (options.inputs.empty())
        words.add_text(read_input("-"));
    for (const std::string& input : options.inputs)
        words.add_text(read_input(input));
    if (!kept_any(words)) {
        print_skipped(words.skipped());
        fail("mkdict: no word kept, nothing written to %s\n", options.output_dir.c_str());
    }

    const int longest = longest_written(words, options.max_length);
    make_output_directory(options.output_dir);
    std::vector<BuildFile> files;
    for (int length = SHORTEST_WORD_LENGTH; length <= longest; ++length)
        files.push_back({dictionary_name(length), encode_records(words.words_by_length()[length])});
    install_dictionary(options.output_dir, files);
    print_summary(words, longest);
    if (longest < PROGRAMS_MAX_LENGTH)
        std::fprintf(stderr,
                     "mkdict: note: muddle and gleaner need every length up to %d (muddle-small up "
                     "to 8); this dictionary stops at %d\n",
                     PROGRAMS_MAX_LENGTH, longest);
}
