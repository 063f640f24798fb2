#include "memory_store.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "dictionary.h"
#include "dictionary_files.h"
#include "errors.h"
#include "records.h"
#include "store.h"

MemoryStore memory_store;

static_assert(DICTIONARY_MAX_WORD_LENGTH <= SignatureIndex::LONGEST_RECORD, "the index takes every length");

void release_dictionary()
{
    for (unsigned char* block : memory_store.blocks)
        std::free(block);
    memory_store = MemoryStore();
}

constexpr std::uint32_t NOT_A_LETTER = std::uint32_t{1} << ALPHABET_SIZE;

// Per byte: the bit of its letter, or NOT_A_LETTER.
static const std::array<std::uint32_t, 256> LETTER_BITS = [] {
    std::array<std::uint32_t, 256> bits;
    bits.fill(NOT_A_LETTER);
    for (int letter = 0; letter < ALPHABET_SIZE; ++letter)
        bits['a' + letter] = std::uint32_t{1} << letter;
    return bits;
}();

// Starts a block after the last one; ends the run when memory runs out.
static void start_block()
{
    MemoryStore& s = memory_store;
    const std::size_t block_bytes = static_cast<std::size_t>(s.record_size) * s.records_per_block;
    auto* block = static_cast<unsigned char*>(std::malloc(block_bytes));
    if (block == nullptr)
        fail("Insufficient memory");
    s.blocks.push_back(block);
    s.last_block_records = 0;
}

// Appends copies of records of LENGTH letters to the blocks, starting a
// block when there is none or the last is full. The place of the next copy
// is held here rather than looked up in memory_store for every record.
template <int LENGTH> class RecordKeeper {
  public:
    RecordKeeper()
    {
        MemoryStore& s = memory_store;
        if (!s.blocks.empty()) {
            next_ = s.blocks.back() + static_cast<std::size_t>(s.last_block_records) * RECORD_SIZE;
            room_ = s.records_per_block - s.last_block_records;
        }
    }

    ~RecordKeeper()
    {
        if (next_ != nullptr)
            memory_store.last_block_records = memory_store.records_per_block - room_;
    }

    void keep(const unsigned char* record)
    {
        if (room_ == 0) {
            start_block();
            next_ = memory_store.blocks.back();
            room_ = memory_store.records_per_block;
        }
        std::memcpy(next_, record, RECORD_SIZE);
        next_ += RECORD_SIZE;
        --room_;
    }

  private:
    static constexpr std::size_t RECORD_SIZE = LENGTH + RECORD_HEADER_BYTES;
    unsigned char* next_ = nullptr; // where the next copy goes in the last block
    int room_ = 0;                  // records the last block still has room for
};

// A single target is cheaper scanned than indexed; the index is built when
// a second target of the length, or a narrowing search, asks for it.
static void index_records()
{
    MemoryStore& s = memory_store;
    if (s.indexed)
        return;
    const std::size_t blocks = s.blocks.size();
    s.index.start(s.loaded_length,
                  blocks == 0 ? 0 : (blocks - 1) * s.records_per_block + s.last_block_records);
    for (std::size_t block = 0; block < blocks; ++block)
        s.index.add(s.blocks[block], block + 1 == blocks ? s.last_block_records : s.records_per_block);
    s.index.finish();
    s.indexed = true;
}

// Keeps the records that some target within target_bound can match: only
// letters, none more often than the bound allows, and the stored letter sum
// of those letters. The store keeps no other record.
class RecordFilter {
  public:
    explicit RecordFilter(int length) : length_(length)
    {
        for (int letter = 0; letter < ALPHABET_SIZE; ++letter) {
            if (target_bound[letter] > 0)
                bound_letters_ |= std::uint32_t{1} << letter;
            if (target_bound[letter] == 1)
                single_letters_ |= std::uint32_t{1} << letter;
            bound_[letter] = static_cast<std::uint8_t>(std::min(target_bound[letter], MAX_WORD_LENGTH));
        }
    }

    // Keeps those of the whole records among the `size` bytes at `records`
    // that may match.
    void keep_matching(const unsigned char* records, std::size_t size) const
    {
        // With the length known to the compiler, the tests of the letters
        // are unrolled: this loop is most of the cost of a load. Only the
        // lengths 2 to MAX_WORD_LENGTH have files.
        static_assert(DICTIONARY_MAX_WORD_LENGTH == 10, "a case for every length that has a file");
        switch (length_) {
        case 2:
            return keep_matching_of<2>(records, size);
        case 3:
            return keep_matching_of<3>(records, size);
        case 4:
            return keep_matching_of<4>(records, size);
        case 5:
            return keep_matching_of<5>(records, size);
        case 6:
            return keep_matching_of<6>(records, size);
        case 7:
            return keep_matching_of<7>(records, size);
        case 8:
            return keep_matching_of<8>(records, size);
        case 9:
            return keep_matching_of<9>(records, size);
        default:
            return keep_matching_of<10>(records, size);
        }
    }

  private:
    template <int LENGTH> void keep_matching_of(const unsigned char* records, std::size_t size) const
    {
        RecordKeeper<LENGTH> keeper;
        for_each_record(records, size, LENGTH, [this, &keeper](const unsigned char* record) {
            if (may_match(record, LENGTH))
                keeper.keep(record);
        });
    }

    // Most records hold some letter that the bound lacks: an OR over the
    // letters, without branches, rules them out. Testing the first letter
    // on its own comes first: in a sorted list it rules out whole runs of
    // records, and the branch is then rarely mispredicted. The same pass
    // adds up the letters' bits and bytes for the tests that follow.
    bool may_match(const unsigned char* record, int length) const
    {
        const unsigned char* letters = record + RECORD_HEADER_BYTES;
        if ((LETTER_BITS[letters[0]] & ~bound_letters_) != 0)
            return false;
        std::uint32_t seen = 0;
        std::uint32_t added = 0; // no carry out: NOT_A_LETTER times a length
        unsigned sum = 0;
        for (int i = 0; i < length; ++i) {
            const std::uint32_t bit = LETTER_BITS[letters[i]];
            seen |= bit;
            added += bit;
            sum += letters[i];
        }
        if ((seen & ~bound_letters_) != 0)
            return false;
        // Of the others, a record that repeats a letter is ruled out if the
        // bound holds each of its letters once, and otherwise has its
        // letters counted; one whose letters all differ needs nothing
        // counted. The sum of the letters' bits tells: a repeated bit
        // carries.
        if (added != seen && ((seen & ~single_letters_) == 0 || !within_bound(letters, length)))
            return false;
        return record_letter_sum(record) ==
               static_cast<std::uint16_t>(sum - 'a' * static_cast<unsigned>(length));
    }

    // True when none of `letters`, all of them letters of the bound, comes
    // more often than the bound allows.
    bool within_bound(const unsigned char* letters, int length) const
    {
        std::uint8_t counts[ALPHABET_SIZE] = {}; // cheaper to clear than LetterCounts
        for (int i = 0; i < length; ++i) {
            const int letter = letters[i] - 'a';
            if (++counts[letter] > bound_[letter])
                return false;
        }
        return true;
    }

    int length_;
    std::uint32_t bound_letters_ = 0;        // bit i: the bound allows 'a' + i
    std::uint32_t single_letters_ = 0;       // bit i: the bound allows one 'a' + i
    std::uint8_t bound_[ALPHABET_SIZE] = {}; // target_bound, at most the longest record
};

// Reads the file a chunk at a time through one buffer, which is used again
// for every file: only the records kept touch new memory. The length is
// held only once the whole file is.
static void load_dictionary(int length)
{
    // The blocks are held until the process ends; handing them back then
    // keeps leak checkers quiet.
    static const bool released_at_exit = std::atexit(release_dictionary) == 0;
    (void)released_at_exit;
    static unsigned char chunk[16384];
    // Closed however the load ends, also when a failure unwinds through it.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(open_dictionary(length), std::fclose);
    // Chunks are read straight into place; a stream buffer would only copy.
    std::setvbuf(file.get(), nullptr, _IONBF, 0);
    MemoryStore& s = memory_store;
    s.record_size = length + RECORD_HEADER_BYTES;
    s.records_per_block = BLOCK_BYTES / s.record_size;
    const RecordFilter filter(length);
    const std::size_t record_size = static_cast<std::size_t>(s.record_size);
    const std::size_t chunk_records = sizeof chunk / record_size;
    std::size_t got = chunk_records;
    while (got == chunk_records) {
        got = read_dictionary(file.get(), length, chunk, record_size, chunk_records);
        filter.keep_matching(chunk, got * record_size);
    }
    if (std::fclose(file.release()) != 0)
        fail_unreadable(length);
    s.loaded_length = length;
}

// Holds the dictionary of `length`: loads it unless it is held already.
static void hold_dictionary(int length)
{
    if (length == memory_store.loaded_length)
        return;
    release_dictionary();
    if (has_dictionary_file(length))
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
    if (s.indexed) {
        if (s.last_range_is_single && search_target.counts == s.last_counts)
            s.scan = {s.last_range.begin, s.last_range.end};
        else
            s.scan = s.index.find(search_target.counts, s.last_range);
    } else {
        s.block_index = 0;
        s.record_index = 0;
    }
}

// The next record of the block-by-block scan, or null past the last one.
static const unsigned char* next_record()
{
    MemoryStore& s = memory_store;
    if (s.block_index == s.blocks.size())
        return nullptr;
    const int block_limit = s.block_index + 1 == s.blocks.size() ? s.last_block_records : s.records_per_block;
    const unsigned char* record =
        s.blocks[s.block_index] + static_cast<std::size_t>(s.record_index) * s.record_size;
    if (++s.record_index == block_limit) {
        s.record_index = 0;
        ++s.block_index;
    }
    return record;
}

const char* next_match()
{
    MemoryStore& s = memory_store;
    if (s.indexed) {
        if (s.scan.begin == s.scan.end)
            return nullptr;
        return reinterpret_cast<const char*>(s.index.record(s.scan.begin++) + RECORD_HEADER_BYTES);
    }
    while (const unsigned char* record = next_record()) {
        if (record_matches(record))
            return reinterpret_cast<const char*>(record + RECORD_HEADER_BYTES);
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
    memory_store.last_range = memory_store.index.narrow(range, letter, count);
    memory_store.last_range_is_single = false;
    return memory_store.last_range;
}

WordRange first_signature(WordRange range, LetterCounts& counts)
{
    MemoryStore& s = memory_store;
    const WordRange run = s.index.first_signature(range, counts);
    if (!is_empty(run)) {
        s.last_range = run;
        s.last_range_is_single = true;
        s.last_counts = counts;
    }
    return run;
}

bool single_signature(WordRange range, LetterCounts& counts)
{
    MemoryStore& s = memory_store;
    if (!s.index.single_signature(range, counts))
        return false;
    s.last_range = range;
    s.last_range_is_single = true;
    s.last_counts = counts;
    return true;
}
