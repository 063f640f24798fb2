// The memory-resident store: how a dictionary is cut into blocks, and that
// every record of every block is scanned.

#include "dict/memory_store.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "dict/dictionary.h"
#include "dict/store.h"
#include "dict/store_test_fixture.h"
#include "tests/fixture.h"

namespace {

std::string rotated(std::string letters, int by)
{
    std::rotate(letters.begin(), letters.begin() + by % letters.size(), letters.end());
    return letters;
}

// The first `length` letters from 'a' ("abcd" for 4), spelling the words
// that fill a test dictionary.
std::string filler_letters(int length)
{
    return std::string("abcdefghijk").substr(0, static_cast<std::size_t>(length));
}

// The last `length` letters, ending at 'z' ("wxyz" for 4), spelling the
// words that mark the edges of blocks.
std::string marker_letters(int length)
{
    return std::string("qrstuvwxyz").substr(static_cast<std::size_t>(10 - length));
}

// `records` words of `length` letters: a marker at the first and the last
// record of every block of `per_block` records, otherwise anagrams of the
// filler letters, with every seventh word made of other letters. Rotations
// vary the spelling, so that the order of the matches shows.
std::vector<std::string> block_words(int length, int records, int per_block)
{
    std::vector<std::string> words;
    for (int i = 0; i < records; ++i) {
        if (i % per_block == 0 || i % per_block == per_block - 1)
            words.push_back(rotated(marker_letters(length), i / per_block));
        else if (i % 7 == 3)
            words.push_back(rotated(filler_letters(length + 1).substr(1), i));
        else
            words.push_back(rotated(filler_letters(length), i));
    }
    return words;
}

// Reference model: the words of `words` spelled with exactly the letters of
// `target`, in order.
std::vector<std::string> anagrams_in(const std::vector<std::string>& words, std::string target)
{
    std::sort(target.begin(), target.end());
    std::vector<std::string> found;
    for (const std::string& word : words) {
        std::string letters = word;
        std::sort(letters.begin(), letters.end());
        if (letters == target)
            found.push_back(word);
    }
    return found;
}

// Checks the matches of the filler, other and marker letters against the
// reference model.
void expect_every_record_found(const std::vector<std::string>& words, int length)
{
    const std::string targets[] = {filler_letters(length), filler_letters(length + 1).substr(1),
                                   marker_letters(length)};
    for (const std::string& target : targets) {
        SCOPED_TRACE(target);
        EXPECT_EQ(anagrams_in(words, target), matches_of(target));
    }
}

// Each test runs in a fresh directory with no dictionary held.
class MemoryStoreTest : public StoreTest {};

using MemoryStoreDeathTest = MemoryStoreTest;

// 4-letter records take 6 bytes; 32767 / 6 = 5461 of them fill a block.
constexpr int PER_BLOCK_4 = 5461;

struct BlockCase {
    const char* name;
    int records;       // whole records in the file
    int partial_bytes; // bytes of one more record, cut short
    std::size_t blocks;
    int last_block_records;
};

const BlockCase BLOCK_CASES[] = {
    {"one record", 1, 0, 1, 1},                                       // fewer than a block: one block
    {"one short of a block", PER_BLOCK_4 - 1, 0, 1, PER_BLOCK_4 - 1}, // ... however nearly full
    {"one full block", PER_BLOCK_4, 0, 1, PER_BLOCK_4},               // k full blocks: k blocks,
    {"three full blocks", 3 * PER_BLOCK_4, 0, 3, PER_BLOCK_4},        // ... and no block after them
    {"a block and one", PER_BLOCK_4 + 1, 0, 2, 1},                    // a second block of one record
    {"partial in the first block", 3, 5, 1, 3},                       // a partial record is not counted ...
    {"partial after a full block", PER_BLOCK_4, 5, 1, PER_BLOCK_4},   // ... nor given a block of its own
    {"partial in the second block", PER_BLOCK_4 + 1, 1, 2, 1},        // ... in whichever block it falls
    {"empty", 0, 0, 0, 0},                                            // no whole record: no block
    {"shorter than a record", 0, 5, 0, 0},                            // ... even with bytes in the file
};

TEST_F(MemoryStoreTest, CutsFourLetterDictionariesIntoBlocksAndScansThemAll)
{
    for (const BlockCase& c : BLOCK_CASES) {
        SCOPED_TRACE(c.name);
        release_dictionary();
        const std::vector<std::string> words = block_words(4, c.records, PER_BLOCK_4);
        // The cut record is a marker, which a scan of the markers would find.
        const std::string partial =
            dictionary_record("zwxy").substr(0, static_cast<std::size_t>(c.partial_bytes));
        write_file(dir_.file("size4.dic"), records_of(words) + partial);

        ASSERT_EQ(0, target_from_word("abcd"));
        EXPECT_EQ(4, memory_store.loaded_length);
        EXPECT_EQ(6, memory_store.record_size);
        EXPECT_EQ(PER_BLOCK_4, memory_store.records_per_block);
        EXPECT_EQ(c.blocks, memory_store.blocks.size());
        if (c.blocks > 0) {
            EXPECT_EQ(c.last_block_records, memory_store.last_block_records);
        }
        expect_every_record_found(words, 4);
    }
}

struct LengthCase {
    int length;
    int records_per_block; // 32767 / (length + 2)
    int full_block_bytes;  // records_per_block * (length + 2)
};

const LengthCase LENGTH_CASES[] = {
    {2, 8191, 32764},  // 3 bytes short of the budget
    {3, 6553, 32765},  // 2 short
    {4, 5461, 32766},  // 1 short
    {5, 4681, 32767},  // 7 divides 32767: the block takes the whole budget
    {6, 4095, 32760},  // 7 short
    {7, 3640, 32760},  // 7 short
    {8, 3276, 32760},  // 7 short
    {9, 2978, 32758},  // 9 short
    {10, 2730, 32760}, // 7 short
};

TEST_F(MemoryStoreTest, FillsBlocksWithWholeRecordsWithinTheBudget)
{
    for (const LengthCase& c : LENGTH_CASES) {
        SCOPED_TRACE(c.length);
        // One full block and one record more, both markers at the edge.
        const std::vector<std::string> words =
            block_words(c.length, c.records_per_block + 1, c.records_per_block);
        write_dictionary_file(dir_.path(), DICT_NAMES[c.length], words);

        ASSERT_EQ(0, target_from_word(filler_letters(c.length).c_str()));
        EXPECT_EQ(c.records_per_block, memory_store.records_per_block);
        EXPECT_EQ(c.full_block_bytes, memory_store.records_per_block * memory_store.record_size);
        EXPECT_EQ(2u, memory_store.blocks.size());
        EXPECT_EQ(1, memory_store.last_block_records);
        expect_every_record_found(words, c.length);
    }
}

TEST_F(MemoryStoreTest, GrowsTheBlockTableFarBeyondTwentyBlocks)
{
    // 2-letter records take 4 bytes, 8191 to a block: 25 full blocks and 17.
    const int per_block = 8191;
    const std::vector<std::string> words = block_words(2, 25 * per_block + 17, per_block);
    write_dictionary_file(dir_.path(), "size2.dic", words);

    ASSERT_EQ(0, target_from_word("ab"));
    EXPECT_EQ(26u, memory_store.blocks.size());
    EXPECT_EQ(17, memory_store.last_block_records);
    expect_every_record_found(words, 2);
}

TEST_F(MemoryStoreTest, SameLengthAgainScansTheHeldRecordsWithoutTheFile)
{
    const std::vector<std::string> words = block_words(4, 2 * PER_BLOCK_4 + 9, PER_BLOCK_4);
    write_dictionary_file(dir_.path(), "size4.dic", words);
    EXPECT_EQ(anagrams_in(words, "abcd"), matches_of("abcd"));
    const std::vector<unsigned char*> blocks = memory_store.blocks;

    // Opening the file again would now end the run.
    std::filesystem::remove(dir_.file("size4.dic"));
    expect_every_record_found(words, 4);
    EXPECT_EQ(blocks, memory_store.blocks);
}

// Bytes handed out from the heap, by glibc's count; dictionary blocks are
// small enough to come from the heap rather than from mappings of their own.
std::size_t heap_in_use()
{
    return mallinfo2().uordblks;
}

TEST_F(MemoryStoreTest, AnotherLengthFreesTheOldBlocks)
{
#ifdef MUDDLE_SANITIZE
    GTEST_SKIP() << "the sanitizer's allocator does not count the heap for mallinfo2()";
#endif
    write_dictionary_file(dir_.path(), "size4.dic", block_words(4, 20 * PER_BLOCK_4, PER_BLOCK_4));
    write_dictionary_file(dir_.path(), "size3.dic", {"cab"});
    const std::size_t before = heap_in_use();

    ASSERT_EQ(0, target_from_word("abcd"));
    ASSERT_EQ(20u, memory_store.blocks.size());
    const std::size_t loaded = heap_in_use();
    ASSERT_GE(loaded, before + 20 * 32766); // the blocks are on the heap

    ASSERT_EQ(0, target_from_word("abc"));
    EXPECT_EQ(1u, memory_store.blocks.size());
    // What is left is one block of 3-letter records and its small index;
    // the twenty blocks of the 4-letter records are gone.
    EXPECT_LT(heap_in_use(), before + 2 * 32767);
}

TEST_F(MemoryStoreTest, LengthAboveTheLongestHoldsNothing)
{
    ASSERT_EQ(10, MAX_WORD_LENGTH);
    write_dictionary_file(dir_.path(), "size4.dic", {"abcd"});
    // A plausible name for the length; it must not be read.
    write_dictionary_file(dir_.path(), "size11.dic", {std::string(11, 'a')});
    ASSERT_EQ(0, target_from_word("abcd"));
    ASSERT_EQ(1u, memory_store.blocks.size());

    LetterCounts counts{};
    counts[0] = 11;
    target_from_counts(counts, 11);
    EXPECT_TRUE(memory_store.blocks.empty());
    EXPECT_EQ(nullptr, next_match());
    EXPECT_EQ(nullptr, next_match());
}

TEST_F(MemoryStoreDeathTest, UnreadableFileEndsTheRunWhenSelected)
{
    std::filesystem::create_directory(dir_.file("size4.dic"));
    EXPECT_EXIT(target_from_word("abcd"), testing::ExitedWithCode(1),
                "^ERROR: file size4\\.dic could not be read$");
}

TEST_F(MemoryStoreDeathTest, MissingFileEndsTheRunWhenSelected)
{
    EXPECT_EXIT(target_from_word("abcd"), testing::ExitedWithCode(1), "^ERROR: file size4\\.dic not found$");
}

} // namespace
