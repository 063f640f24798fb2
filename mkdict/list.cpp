/*
 * Prints the words in dictionary files by stepping through fixed-size records and writing the
 * letters that follow each header. For each file in turn the word length is settled first, from
 * the option or the file's name, and then the whole file is read. With levels, the levels file
 * beside it is parsed and its counts compared before that file's first word goes out.
 */
#include "list.h"

#include <cinttypes>
#include <cstdio>

#include "dict/dictionary_names.h"
#include "dict/errors.h"
#include "dict/records.h"
#include "dict/word_levels.h"
#include "files.h"

static int length_of(const std::string& path, const ListOptions& options)
{
    if (options.length != 0)
        return options.length;
    const int length = length_from_name(path);
    if (length == 0)
        fail("mkdict: %s: not named size1.dic to size%d.dic; give the word length with --length\n",
             path.c_str(), MAX_DICTIONARY_LENGTH);
    return length;
}

// The levels file in the directory of the dictionary file `path`.
static std::string levels_path_beside(const std::string& path)
{
    const std::string::size_type slash = path.rfind('/');
    // The slash is kept: d/size6.dic gives d/mkdict.levels, while a bare name gives the bare
    // levels name.
    return slash == std::string::npos ? LEVELS_NAME : path.substr(0, slash + 1) + LEVELS_NAME;
}

// The levels beside `path`, which holds `records` records of `length`.
static WordLevels levels_beside(const std::string& path, int length, std::uint64_t records)
{
    if (path == "-")
        fail("mkdict: standard input: --levels reads the mkdict.levels beside a dictionary file\n");
    const std::string levels_path = levels_path_beside(path);
    WordLevels levels;
    if (!levels.parse(read_input(levels_path)))
        fail("mkdict: %s: not a levels file that mkdict wrote\n", levels_path.c_str());
    if (!levels.has_length(length))
        fail("mkdict: %s: no levels for %s\n", levels_path.c_str(), dictionary_name(length).c_str());
    // Levels are looked up by record number, so the counts must agree first: 40 bytes read as
    // length 3 are 40 / 5 = 8 records.
    if (levels.records(length) != records)
        fail("mkdict: %s: levels for %" PRIu64 " records of %s, which holds %" PRIu64 "\n",
             levels_path.c_str(), levels.records(length), path.c_str(), records);
    return levels;
}

static void print_words(const std::string& path, const std::string& bytes, int length, bool with_levels)
{
    const auto* first = reinterpret_cast<const unsigned char*>(bytes.data());
    // Whole records only: 13 bytes of length 3 give 13 / 5 = 2.
    const std::uint64_t records = bytes.size() / static_cast<std::size_t>(length + RECORD_HEADER_BYTES);
    const WordLevels levels = with_levels ? levels_beside(path, length, records) : WordLevels();
    std::uint64_t index = 0;
    for_each_record(first, bytes.size(), length, [&](const unsigned char* record) {
        // The letters have no terminator, so the length bounds the write.
        std::fwrite(record + RECORD_HEADER_BYTES, 1, static_cast<std::size_t>(length), stdout);
        if (with_levels)
            std::printf(" %" PRIu32, levels.level_of(length, index++));
        std::putchar('\n');
    });
}

void run_list(const ListOptions& options)
{
    for (const std::string& path : options.files) {
        const int length = length_of(path, options);
        print_words(path, read_input(path), length, options.levels);
    }
}
