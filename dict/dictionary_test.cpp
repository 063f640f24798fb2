// Letter signatures, the target setters and the match test.

#include "dict/dictionary.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "dict/memory_store.h"
#include "dict/store.h"
#include "dict/store_test_fixture.h"
#include "tests/fixture.h"

namespace {

// Counts written out by hand: {{'e', 1}, {'z', 2}}.
LetterCounts counts_from(std::initializer_list<std::pair<char, int>> letters)
{
    LetterCounts counts{};
    for (const auto& [letter, count] : letters)
        counts[letter - 'a'] = count;
    return counts;
}

// `text` as a POSIX extended regular expression that matches just it.
std::string literal(const std::string& text)
{
    std::string pattern;
    for (char c : text) {
        if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos)
            pattern += '\\';
        pattern += c;
    }
    return pattern;
}

const unsigned char* bytes_of(const std::string& record)
{
    return reinterpret_cast<const unsigned char*>(record.data());
}

// Each test runs in a fresh directory with no dictionary held.
class DictionaryTest : public StoreTest {};

struct SumCase {
    const char* name;
    std::string letters;
    std::uint16_t expected;
};

const SumCase SUM_CASES[] = {
    {"none", "", 0},                                 // no letter, no sum
    {"a", "aaaa", 0},                                // 'a' adds nothing
    {"z", "z", 25},                                  // 'z' adds 25
    {"ad", "ad", 3},                                 // different letters ...
    {"bc", "bc", 3},                                 // ... may share a sum
    {"listen", "listen", 11 + 8 + 18 + 19 + 4 + 13}, // one of each
    {"2622 z", std::string(2622, 'z'), 14},          // 65550 kept in 16 bits
    {"65536 b", std::string(65536, 'b'), 0},         // exactly 2^16 wraps to 0
};

TEST(LetterSumOf, WeighsEachLetterByItsIndexInSixteenBits)
{
    for (const SumCase& c : SUM_CASES) {
        SCOPED_TRACE(c.name);
        LetterCounts counts{};
        for (unsigned char letter : c.letters)
            ++counts[letter - 'a'];
        EXPECT_EQ(c.expected, letter_sum_of(counts));
    }
}

struct SumFieldCase {
    unsigned char low;
    unsigned char high;
    std::uint16_t value;
};

const SumFieldCase SUM_FIELD_CASES[] = {
    {0x03, 0x00, 3},      // "cab" in the worked example of the format
    {0x00, 0x01, 256},    // the second byte is the high one
    {0x34, 0x12, 0x1234}, // both bytes count
    {0xff, 0x00, 255},    // bytes are unsigned: no sign extension of the low byte
    {0x80, 0x7f, 0x7f80}, // ... nor of a low byte with only its top bit set
    {0xff, 0xff, 65535},  // the largest field
};

TEST(LetterSumField, IsSixteenBitsLowByteFirst)
{
    for (const SumFieldCase& c : SUM_FIELD_CASES) {
        SCOPED_TRACE(c.value);
        const unsigned char stored[] = {c.low, c.high, 'c', 'a', 'b'};
        EXPECT_EQ(c.value, record_letter_sum(stored));

        unsigned char written[] = {0xaa, 0xaa, 'c', 'a', 'b'};
        encode_letter_sum(c.value, written);
        EXPECT_EQ(c.low, written[0]);
        EXPECT_EQ(c.high, written[1]);
        EXPECT_EQ('c', written[2]); // the letters after the field are left alone
        EXPECT_EQ('a', written[3]);
    }
}

TEST(CountLetters, CountsTheLettersOfAWordOfAnyLength)
{
    EXPECT_EQ(LetterCounts{}, count_letters(""));
    EXPECT_EQ(counts_from({{'e', 1}, {'i', 1}, {'l', 1}, {'n', 1}, {'s', 1}, {'t', 1}}),
              count_letters("listen"));
    EXPECT_EQ(counts_from({{'a', 1}, {'b', 2}, {'c', 1}}), count_letters("abbc"));
    // Far longer than any dictionary word: only the letters matter.
    std::string long_word;
    for (int i = 0; i < 500; ++i)
        long_word += "zya";
    EXPECT_EQ(counts_from({{'a', 500}, {'y', 500}, {'z', 500}}), count_letters(long_word.c_str()));
}

TEST(CountLettersDeathTest, EndsTheRunOnAnyOtherByte)
{
    const char* const invalid[] = {
        "Listen",  // upper case, first
        "lis ten", // a blank
        "list3n",  // a digit
        "listen-", // a hyphen, last
        "caf\xe9", // a byte of 128 or above
        "ab`",     // just below 'a'
        "ab{",     // just above 'z'
    };
    for (const char* word : invalid) {
        SCOPED_TRACE(word);
        EXPECT_EXIT(count_letters(word), testing::ExitedWithCode(1),
                    "^" + literal(word) + " is invalid string for muddle$");
    }
}

// Lengths 2 to MAX_WORD_LENGTH (10 in this build) of lower-case letters.
struct AcceptedCase {
    const char* name;
    std::string word;
    LetterCounts counts;
    std::uint16_t letter_sum;
};

const AcceptedCase ACCEPTED_CASES[] = {
    {"shortest", "ba", counts_from({{'a', 1}, {'b', 1}}), 1}, // 2 letters
    {"repeated", "zz", counts_from({{'z', 2}}), 50},          // a letter twice
    // MAX_WORD_LENGTH letters, and one letter MAX_WORD_LENGTH times
    {"longest", "zzyyxxwwaa", counts_from({{'a', 2}, {'w', 2}, {'x', 2}, {'y', 2}, {'z', 2}}), 188},
    {"longest, one letter", "yyyyyyyyyy", counts_from({{'y', 10}}), 240},
};

TEST_F(DictionaryTest, TargetFromWordAcceptsLowerCaseWordsAndSelectsTheirLength)
{
    ASSERT_EQ(10, MAX_WORD_LENGTH);
    std::vector<std::string> words;
    for (const AcceptedCase& c : ACCEPTED_CASES)
        words.push_back(c.word);
    write_dictionaries(dir_.path(), words, MAX_WORD_LENGTH);

    for (const AcceptedCase& c : ACCEPTED_CASES) {
        SCOPED_TRACE(c.name);
        const int length = static_cast<int>(c.word.size());
        ASSERT_EQ(0, target_from_word(c.word.c_str()));
        EXPECT_EQ(c.counts, search_target.counts);
        EXPECT_EQ(c.letter_sum, search_target.letter_sum);
        EXPECT_EQ(length, search_target.length);
        EXPECT_EQ(length + 2, search_target.record_size);
        EXPECT_EQ(length, memory_store.loaded_length);
        // The word's own dictionary is the one scanned: it holds the word.
        const char* match = next_match();
        ASSERT_NE(nullptr, match);
        EXPECT_EQ(c.word, std::string(match, static_cast<std::size_t>(length)));
        EXPECT_EQ(nullptr, next_match());
    }
}

struct RejectedCase {
    const char* name;
    std::string word;
};

const RejectedCase REJECTED_CASES[] = {
    {"empty", ""},                                           // no letter
    {"one letter", "a"},                                     // below the shortest length
    {"one too long", std::string(MAX_WORD_LENGTH + 1, 'a')}, // one above the longest
    {"far too long", std::string(100, 'a')},                 // any length above
    {"upper case first", "Abcd"},                            // upper case, wherever it stands
    {"upper case inside", "abCd"},                           // ... inside
    {"upper case last", "abcD"},                             // ... last
    {"digit", "ab3d"},                                       // a digit
    {"hyphen", "ab-d"},                                      // a hyphen
    {"blank", "ab d"},                                       // a blank
    {"below a", "ab`d"},                                     // the byte just below 'a'
    {"above z", "ab{d"},                                     // the byte just above 'z'
    {"high byte first", "\200bcd"},                          // a byte of 128 or above, wherever
    {"high byte inside", "ab\341d"},                         // ('a' + 128)
    {"high byte last", "abc\xff"},                           // (255, last)
    {"high byte ends longest", "aaaaaaaaa\xfa"},             // even in a word of the longest length
};

TEST_F(DictionaryTest, TargetFromWordRejectsOtherWordsSelectingAndWritingNothing)
{
    write_dictionaries(dir_.path(), {}, MAX_WORD_LENGTH);
    for (const RejectedCase& c : REJECTED_CASES) {
        SCOPED_TRACE(c.name);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const int result = target_from_word(c.word.c_str());
        const std::string out = testing::internal::GetCapturedStdout();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(1, result);
        EXPECT_EQ("", out);
        EXPECT_EQ("", err);
        EXPECT_EQ(0, memory_store.loaded_length);
    }
}

TEST_F(DictionaryTest, TargetFromCountsCopiesTheCountsAndSelectsTheLength)
{
    write_dictionary_file(dir_.path(), "size3.dic", {"dog", "cab", "abd", "bca"});
    LetterCounts counts = counts_from({{'a', 1}, {'b', 1}, {'c', 1}});
    target_from_counts(counts, 3);
    counts[0] = 3; // the target holds a copy

    EXPECT_EQ(counts_from({{'a', 1}, {'b', 1}, {'c', 1}}), search_target.counts);
    EXPECT_EQ(3, search_target.letter_sum);
    EXPECT_EQ(3, search_target.length);
    EXPECT_EQ(5, search_target.record_size);
    EXPECT_EQ(3, memory_store.loaded_length);
    std::vector<std::string> found;
    while (const char* match = next_match())
        found.emplace_back(match, 3);
    EXPECT_EQ((std::vector<std::string>{"cab", "bca"}), found);
}

struct MatchCase {
    const char* name;
    const char* target;
    std::string record;
    bool matches;
};

const MatchCase MATCH_CASES[] = {
    {"itself", "ac", record_with_sum(2, "ac"), true},                   // the word itself matches
    {"other order", "ac", record_with_sum(2, "ca"), true},              // so does any other order
    {"repeated letters", "aab", record_with_sum(1, "aba"), true},       // letters counted, not just present
    {"same sum, other letters", "ac", record_with_sum(2, "bb"), false}, // the sum is only a filter
    {"letter used too often", "abc", record_with_sum(3, "aad"), false}, // a count must not go below 0
    {"missing letter", "aacc", record_with_sum(4, "abbc"), false},      // ... nor a letter it lacks
    {"sum differs", "ac", record_with_sum(3, "ac"), false},           // a different stored sum fails at once
    {"upper case", "ab", record_with_sum(1, "Ab"), false},            // no case folding
    {"a + 26", "ab", record_with_sum(1, "{b"), false},                // no wrapping round the alphabet
    {"a + 128", "ab", record_with_sum(1, "\341b"), false},            // no dropping of the top bit
    {"below a", "ab", record_with_sum(1, "b`"), false},               // a byte below 'a' is no letter
    {"then more bytes", "ab", record_with_sum(1, "ba") + "zz", true}, // only `length` letters are examined
};

TEST_F(DictionaryTest, RecordMatchesExactlyTheAnagramsOfTheTarget)
{
    write_dictionaries(dir_.path(), {}, MAX_WORD_LENGTH);
    for (const MatchCase& c : MATCH_CASES) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(0, target_from_word(c.target));
        const LetterCounts before = search_target.counts;
        EXPECT_EQ(c.matches, record_matches(bytes_of(c.record)));
        EXPECT_EQ(before, search_target.counts); // the test works on a copy
    }
}

} // namespace
