#include <cstdio>
#include <cstring>

#include "dictionary.h"
#include "dictionary_files.h"
#include "errors.h"
#include "store.h"

// Fixed memory whatever the size of the files: the stream's buffer of
// STREAM_BUFFER_BYTES, allocated by the stream, a chunk of as many whole
// records as fit in CHUNK_BYTES, and the record buffer.
constexpr std::size_t STREAM_BUFFER_BYTES = 28672;
constexpr std::size_t CHUNK_BYTES = 28672;
constexpr int RECORD_LETTERS = 100;

static std::FILE* dict_file;  // stream of the current dictionary, if any
static int loaded_length = 0; // length dict_file holds; 0 for none

// Records are read from the stream a chunk at a time; a scan examines them
// in place and copies a match into record_buffer.
static unsigned char chunk[CHUNK_BYTES];
static std::size_t chunk_records; // whole records in chunk
static std::size_t chunk_next;    // next record of chunk to examine

// The match returned last; letters[length] holds a NUL, so a match is also
// a terminated string.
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

static void open_stream(int length)
{
    dict_file = open_dictionary(length);
    if (std::setvbuf(dict_file, nullptr, _IOFBF, STREAM_BUFFER_BYTES) != 0)
        warn("Buffering failed, continuing\n");
}

void select_dictionary(int length)
{
    if (length <= RECORD_LETTERS)
        record_buffer.bytes[RECORD_HEADER_BYTES + length] = '\0';
    chunk_records = chunk_next = 0;
    if (dict_file != nullptr && length == loaded_length) {
        // A pipe cannot go back: the new scan would miss what the last one read.
        if (std::fseek(dict_file, 0, SEEK_SET) != 0)
            fail_unreadable(length);
        return;
    }
    release_dictionary();
    if (has_dictionary_file(length))
        open_stream(length);
    loaded_length = length;
}

// Reads the next chunk of whole records; false at the end of the file. A
// trailing partial record is read but not counted, so it is never examined.
static bool read_chunk(std::size_t record_size)
{
    chunk_next = 0;
    chunk_records = read_dictionary(dict_file, loaded_length, chunk, record_size, CHUNK_BYTES / record_size);
    return chunk_records > 0;
}

const char* next_match()
{
    if (dict_file == nullptr)
        return nullptr;
    const std::size_t record_size = static_cast<std::size_t>(search_target.record_size);
    for (;;) {
        if (chunk_next == chunk_records && !read_chunk(record_size))
            return nullptr;
        const unsigned char* record = chunk + chunk_next++ * record_size;
        // The letter sum turns most records away; test it here, in line.
        if (record_letter_sum(record) == search_target.letter_sum && record_matches(record)) {
            std::memcpy(record_buffer.bytes, record, record_size);
            return reinterpret_cast<const char*>(record_buffer.bytes + RECORD_HEADER_BYTES);
        }
    }
}

WordRange words_of_length(int)
{
    return {0, 1};
}

WordRange narrow_words(WordRange range, int, std::int32_t)
{
    return range;
}

bool single_signature(WordRange, LetterCounts&)
{
    return false;
}

WordRange first_signature(WordRange range, LetterCounts&)
{
    return {range.begin, range.begin};
}
