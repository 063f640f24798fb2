#include "memory_store.h"

#include <cstdio>
#include <cstdlib>

#include "dictionary.h"
#include "errors.h"
#include "store.h"

MemoryStore memory_store;

static void restart_scan()
{
    MemoryStore& s = memory_store;
    s.block_index = 0;
    s.record_index = 0;
    s.block_limit = s.last_block == 0 ? s.last_block_records : s.records_per_block;
}

void release_dictionary()
{
    for (unsigned char* block : memory_store.blocks)
        std::free(block);
    memory_store = MemoryStore();
}

static std::FILE* open_dictionary(const char* name)
{
    std::FILE* file = std::fopen(name, "rb");
    if (file == nullptr)
        fail("ERROR: file %s not found", name);
    // Blocks are read straight into place; a stream buffer would only copy.
    std::setvbuf(file, nullptr, _IONBF, 0);
    return file;
}

// Reads the next block of whole records; returns how many it holds.
static int read_block(std::FILE* file, const char* name)
{
    MemoryStore& s = memory_store;
    const std::size_t block_bytes = static_cast<std::size_t>(s.record_size) * s.records_per_block;
    auto* block = static_cast<unsigned char*>(std::malloc(block_bytes));
    if (block == nullptr)
        fail("Insufficient memory");
    const std::size_t got = std::fread(block, 1, block_bytes, file);
    if (std::ferror(file))
        fail("ERROR: file %s could not be read", name);
    const int records = static_cast<int>(got / s.record_size);
    if (records == 0)
        std::free(block);
    else
        s.blocks.push_back(block);
    return records;
}

static void load_dictionary(int length)
{
    MemoryStore& s = memory_store;
    s.loaded_length = length;
    s.record_size = length + RECORD_HEADER_BYTES;
    s.records_per_block = BLOCK_BYTES / s.record_size;
    const char* name = DICT_NAMES[length];
    std::FILE* file = open_dictionary(name);
    int records = s.records_per_block;
    while (records == s.records_per_block) {
        records = read_block(file, name);
        if (records > 0)
            s.last_block_records = records;
    }
    std::fclose(file);
    s.last_block = static_cast<int>(s.blocks.size()) - 1;
}

void select_dictionary(int length)
{
    if (length != memory_store.loaded_length) {
        release_dictionary();
        if (length <= MAX_WORD_LENGTH)
            load_dictionary(length);
        else
            memory_store.loaded_length = length;
    }
    restart_scan();
}

const char* next_match()
{
    MemoryStore& s = memory_store;
    if (s.block_index > s.last_block)
        return nullptr; // nothing held, or the scan is over
    for (;;) {
        if (s.record_index == s.block_limit) {
            s.record_index = 0;
            if (++s.block_index > s.last_block)
                return nullptr;
            if (s.block_index == s.last_block)
                s.block_limit = s.last_block_records;
        }
        s.current_record = s.blocks[s.block_index] + static_cast<std::size_t>(s.record_index) * s.record_size;
        ++s.record_index;
        if (record_matches(s.current_record))
            return reinterpret_cast<const char*>(s.current_record + RECORD_HEADER_BYTES);
    }
}
