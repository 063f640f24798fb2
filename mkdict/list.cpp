#include "list.h"

#include <cstdio>

#include "dict/dictionary.h"
#include "dict/errors.h"
#include "files.h"
#include "records.h"

static int length_of(const std::string& path, const ListOptions& options)
{
    if (options.length != 0)
        return options.length;
    const int length = length_from_name(path);
    if (length == 0)
        fail("mkdict: %s: not named size2.dic to size%d.dic; give the word length with --length\n",
             path.c_str(), MAX_DICTIONARY_LENGTH);
    return length;
}

static void print_words(const std::string& bytes, int length)
{
    const std::size_t record_size = static_cast<std::size_t>(length) + RECORD_HEADER_BYTES;
    for (std::size_t offset = 0; offset + record_size <= bytes.size(); offset += record_size) {
        std::fwrite(bytes.data() + offset + RECORD_HEADER_BYTES, 1, static_cast<std::size_t>(length), stdout);
        std::putchar('\n');
    }
}

void run_list(const ListOptions& options)
{
    for (const std::string& path : options.files) {
        const int length = length_of(path, options);
        print_words(read_input(path), length);
    }
}
