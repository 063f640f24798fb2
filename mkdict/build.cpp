#include "build.h"

#include <cstdio>

#include "dict/dictionary.h"
#include "dictionary_writer.h"
#include "files.h"
#include "word_collector.h"

static void print_summary(const WordCollector& words, int max_length)
{
    long total = 0;
    for (int length = SHORTEST_WORD_LENGTH; length <= max_length; ++length) {
        const long count = static_cast<long>(words.words_by_length()[length].size());
        std::fprintf(stderr, "%-10s %8ld\n", DICT_NAMES[length], count);
        total += count;
    }
    std::fprintf(stderr, "%-10s %8ld\n", "total", total);
    const SkipCounts& skipped = words.skipped();
    std::fprintf(stderr,
                 "skipped: %ld with upper case, %ld with other characters, %ld too short or too long, "
                 "%ld duplicates\n",
                 skipped.upper_case, skipped.other_byte, skipped.wrong_length, skipped.duplicate);
}

void run_build(const BuildOptions& options)
{
    WordCollector words({options.max_length, options.fold_case}, options.keep_duplicates);
    if (options.inputs.empty())
        words.add_text(read_input("-"));
    for (const std::string& input : options.inputs)
        words.add_text(read_input(input));

    make_output_directory(options.output_dir);
    write_dictionary(options.output_dir, words.words_by_length(), options.max_length);
    print_summary(words, options.max_length);
}
