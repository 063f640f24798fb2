#include "list.h"

#include <cstdio>

#include "dict/dictionary_names.h"
#include "dict/errors.h"
#include "dict/records.h"
#include "files.h"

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
    for_each_record(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), length,
                    [length](const unsigned char* record) {
                        std::fwrite(record + RECORD_HEADER_BYTES, 1, static_cast<std::size_t>(length),
                                    stdout);
                        std::putchar('\n');
                    });
}

void run_list(const ListOptions& options)
{
    for (const std::string& path : options.files) {
        const int length = length_of(path, options);
        print_words(read_input(path), length);
    }
}
