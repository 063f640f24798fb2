#include "memory_store.h"

#include <cstdio>
#include <cstdlib>

#include "dictionary.h"
#include "errors.h"
#include "store.h"

MemoryStore memory_store;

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

// Reads the next block of whole records; returns how many it holds. Each
// block is allocated before its read, so a file that ends at a block's end
// costs one more block, freed at once.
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

static void list_records()
{
    MemoryStore& s = memory_store;
    for (int block = 0; block <= s.last_block; ++block) {
        const int count = block == s.last_block ? s.last_block_records : s.records_per_block;
        for (int i = 0; i < count; ++i)
            s.records.push_back(s.blocks[block] + static_cast<std::size_t>(i) * s.record_size);
    }
}

// A single target is cheaper scanned than indexed; the index is built when
// a second target of the length, or a narrowing search, asks for it.
static void index_records()
{
    MemoryStore& s = memory_store;
    if (!s.indexed)
        s.index.build(s.records, s.loaded_length, target_bound);
    s.indexed = true;
}

static void load_dictionary(int length)
{
    // The blocks are held until the process ends; handing them back then
    // keeps leak checkers quiet.
    static const bool released_at_exit = std::atexit(release_dictionary) == 0;
    (void)released_at_exit;
    MemoryStore& s = memory_store;
    s.loaded_length = length;
    s.record_size = length + RECORD_HEADER_BYTES;
    s.records_per_block = BLOCK_BYTES / s.record_size;
    s.last_block_records = s.records_per_block;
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
    list_records();
}

// Holds the dictionary of `length`: loads it unless it is held already.
// A length above MAX_WORD_LENGTH has no file and holds no record.
static void hold_dictionary(int length)
{
    if (length == memory_store.loaded_length)
        return;
    release_dictionary();
    if (length <= MAX_WORD_LENGTH)
        load_dictionary(length);
    else
        memory_store.loaded_length = length;
}

void select_dictionary(int length)
{
    MemoryStore& s = memory_store;
    if (length == s.loaded_length)
        index_records();
    else
        hold_dictionary(length);
    if (s.indexed)
        s.scan = s.index.find(search_target.counts, s.last_signature);
    else
        s.scan = {0, static_cast<std::int32_t>(s.records.size())};
}

const char* next_match()
{
    MemoryStore& s = memory_store;
    while (s.scan.begin < s.scan.end) {
        if (s.indexed) {
            s.current_record = s.index.record(s.scan.begin++);
            return reinterpret_cast<const char*>(s.current_record + RECORD_HEADER_BYTES);
        }
        s.current_record = s.records[static_cast<std::size_t>(s.scan.begin++)];
        if (record_matches(s.current_record))
            return reinterpret_cast<const char*>(s.current_record + RECORD_HEADER_BYTES);
    }
    return nullptr;
}

WordRange words_of_length(int length)
{
    hold_dictionary(length);
    index_records();
    return memory_store.index.all();
}

WordRange narrow_words(WordRange range, int letter, std::int32_t count)
{
    return memory_store.index.narrow(range, letter, count);
}

bool single_signature(WordRange range, LetterCounts& counts)
{
    if (range.end - range.begin != 1)
        return false;
    counts = memory_store.index.counts_of(range.begin);
    memory_store.last_signature = range.begin;
    return true;
}
