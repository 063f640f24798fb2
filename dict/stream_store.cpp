#include <cstdio>

#include "dictionary.h"
#include "errors.h"
#include "store.h"

// Fixed memory whatever the size of the files: one stream buffer of this
// size, allocated by the stream, and the record buffer below.
constexpr std::size_t STREAM_BUFFER_BYTES = 28672;
constexpr int RECORD_LETTERS = 100;

static std::FILE* dict_file;  // stream of the current dictionary, if any
static int loaded_length = 0; // length dict_file holds; 0 for none

// The record read last; letters[length] holds a NUL, so a match is also a
// terminated string.
static struct {
    unsigned char bytes[RECORD_HEADER_BYTES + RECORD_LETTERS + 1];
} record_buffer;

void release_dictionary()
{
    if (dict_file != nullptr)
        std::fclose(dict_file);
    dict_file = nullptr;
    loaded_length = 0;
}

static void open_dictionary(int length)
{
    const char* name = DICT_NAMES[length];
    dict_file = std::fopen(name, "rb");
    if (dict_file == nullptr)
        fail("ERROR: file %s not found", name);
    if (std::setvbuf(dict_file, nullptr, _IOFBF, STREAM_BUFFER_BYTES) != 0)
        std::fputs("Buffering failed, continuing\n", stderr);
}

void select_dictionary(int length)
{
    if (length <= RECORD_LETTERS)
        record_buffer.bytes[RECORD_HEADER_BYTES + length] = '\0';
    if (dict_file != nullptr && length == loaded_length) {
        std::rewind(dict_file);
        return;
    }
    release_dictionary();
    loaded_length = length;
    if (length <= MAX_WORD_LENGTH)
        open_dictionary(length);
}

const char* next_match()
{
    if (dict_file == nullptr)
        return nullptr;
    const std::size_t record_size = static_cast<std::size_t>(search_target.record_size);
    while (std::fread(record_buffer.bytes, record_size, 1, dict_file) == 1) {
        if (record_matches(record_buffer.bytes))
            return reinterpret_cast<const char*>(record_buffer.bytes + RECORD_HEADER_BYTES);
    }
    if (std::ferror(dict_file))
        fail("ERROR: file %s could not be read", DICT_NAMES[loaded_length]);
    return nullptr;
}
