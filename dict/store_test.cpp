// The store contract of store.h, run against the store that the binary
// links: the memory store (MAX_WORD_LENGTH 10), or the streamed store
// (MAX_WORD_LENGTH 8, built with STORE_TEST_STREAMED).

#include "dict/store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <cstddef>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "dict/dictionary.h"
#include "dict/errors.h"
#include "dict/store_test_fixture.h"
#include "tests/fixture.h"

namespace {

// The suites are named after the store, so that the results of the two
// binaries tell them apart.
#ifdef STORE_TEST_STREAMED
#define STORE_TEST StreamedStoreContract
#define STORE_DEATH_TEST StreamedStoreContractDeathTest
#else
#define STORE_TEST MemoryStoreContract
#define STORE_DEATH_TEST MemoryStoreContractDeathTest
#endif

std::string next_word()
{
    const char* match = next_match();
    return match == nullptr ? "(end)" : std::string(match, static_cast<std::size_t>(search_target.length));
}

// The target abcd has the letter sum 0 + 1 + 2 + 3 = 6.
const std::string FOUR_LETTER_RECORDS = dictionary_record("wxyz")    // first record
                                        + dictionary_record("abcd")  // the target itself
                                        + dictionary_record("dcba")  // another order
                                        + dictionary_record("bbcc")  // the sum of abcd, other letters
                                        + dictionary_record("abcd")  // stored twice
                                        + record_with_sum(6, "Abcd") // the sum of abcd, a byte not a to z
                                        + record_with_sum(6, "ab{c") // ... or the byte after z
                                        + record_with_sum(7, "abcd") // the letters of abcd, a wrong sum
                                        + dictionary_record("abce")  // one letter off
                                        + dictionary_record("cadb"); // last record

const std::vector<std::string> ANAGRAMS_OF_ABCD = {"abcd", "dcba", "abcd", "cadb"};

// Each test runs in a fresh directory with no dictionary held.
class STORE_TEST : public StoreTest {};

using STORE_DEATH_TEST = STORE_TEST;

struct ScanCase {
    const char* target;
    std::vector<std::string> expected;
};

const ScanCase FOUR_LETTER_CASES[] = {
    {"abcd", ANAGRAMS_OF_ABCD}, // file order, a duplicate twice, every impostor passed over
    {"bcda", ANAGRAMS_OF_ABCD}, // the target's own spelling does not matter
    {"cbcb", {"bbcc"}},         // a record passed over by one target matches its own
    {"zyxw", {"wxyz"}},         // the first record
    {"ecba", {"abce"}},         // one letter apart, nothing shared
    {"dddd", {}},               // no match
};

TEST_F(STORE_TEST, ReturnsTheAnagramsInFileOrder)
{
    write_file(dir_.file("size4.dic"), FOUR_LETTER_RECORDS);
    for (const ScanCase& c : FOUR_LETTER_CASES) {
        SCOPED_TRACE(c.target);
        EXPECT_EQ(c.expected, matches_of(c.target));
    }
}

TEST_F(STORE_TEST, SameLengthAgainRescansWithoutOpeningTheFile)
{
    write_file(dir_.file("size4.dic"), FOUR_LETTER_RECORDS);
    EXPECT_EQ(ANAGRAMS_OF_ABCD, matches_of("abcd"));
    // Opening the file again would now end the run.
    std::filesystem::remove(dir_.file("size4.dic"));
    EXPECT_EQ(ANAGRAMS_OF_ABCD, matches_of("abcd"));
    EXPECT_EQ((std::vector<std::string>{"wxyz"}), matches_of("zyxw"));
    EXPECT_EQ(ANAGRAMS_OF_ABCD, matches_of("dcba"));
}

TEST_F(STORE_TEST, AbandonedScanRestartsAtTheFirstRecord)
{
    write_file(dir_.file("size4.dic"), FOUR_LETTER_RECORDS);
    ASSERT_EQ(0, target_from_word("abcd"));
    EXPECT_EQ("abcd", next_word());
    EXPECT_EQ("dcba", next_word());
    // wxyz lies before the point where the scan was left.
    EXPECT_EQ((std::vector<std::string>{"wxyz"}), matches_of("zyxw"));
    ASSERT_EQ(0, target_from_word("abcd"));
    EXPECT_EQ("abcd", next_word());
    EXPECT_EQ(ANAGRAMS_OF_ABCD, matches_of("abcd"));
}

TEST_F(STORE_TEST, AlternatingLengthsEachFindTheirWords)
{
    const std::string longest =
        std::string("jihgfedcba").substr(0, static_cast<std::size_t>(MAX_WORD_LENGTH));
    std::string longest_reversed = longest;
    std::reverse(longest_reversed.begin(), longest_reversed.end());
    write_file(dir_.file("size4.dic"), FOUR_LETTER_RECORDS);
    write_dictionary_file(dir_.path(), "size3.dic", {"act", "dog", "cat", "tac"});
    write_dictionary_file(dir_.path(), DICT_NAMES[MAX_WORD_LENGTH], {longest_reversed, longest});

    const ScanCase sequence[] = {
        {"tca", {"act", "cat", "tac"}},                 // the first length
        {"abcd", ANAGRAMS_OF_ABCD},                     // a longer length after a shorter one
        {"god", {"dog"}},                               // and back
        {"dcba", ANAGRAMS_OF_ABCD},                     // the second again, reopened
        {longest.c_str(), {longest_reversed, longest}}, // the longest length
        {"cat", {"act", "cat", "tac"}},                 // the shorter words end where they should
    };
    for (const ScanCase& c : sequence) {
        SCOPED_TRACE(c.target);
        EXPECT_EQ(c.expected, matches_of(c.target));
    }
}

TEST_F(STORE_TEST, TrailingPartialRecordIsNeverReturned)
{
    const std::string cut_record = dictionary_record("bacd");
    for (int whole : {0, 2}) {
        for (std::size_t cut = 1; cut < cut_record.size(); ++cut) {
            SCOPED_TRACE(std::to_string(whole) + " records and " + std::to_string(cut) + " bytes");
            release_dictionary();
            const std::vector<std::string> words =
                whole == 0 ? std::vector<std::string>{} : std::vector<std::string>{"abcd", "dcba"};
            std::string bytes;
            for (const std::string& word : words)
                bytes += dictionary_record(word);
            write_file(dir_.file("size4.dic"), bytes + cut_record.substr(0, cut));
            EXPECT_EQ(words, matches_of("abcd"));
        }
    }
}

TEST_F(STORE_TEST, LongFileIsScannedWholeInFileOrder)
{
    // Enough 3-letter records to span several blocks and stream buffers,
    // with records across their edges, and a partial record at the end.
    std::vector<std::string> words;
    unsigned seed = 12345;
    for (int i = 0; i < 20011; ++i) {
        std::string word;
        for (int j = 0; j < 3; ++j) {
            seed = seed * 1103515245u + 12345u;
            word += static_cast<char>('a' + (seed >> 16) % 6);
        }
        words.push_back(word);
    }
    std::string bytes;
    for (const std::string& word : words)
        bytes += dictionary_record(word);
    write_file(dir_.file("size3.dic"), bytes + dictionary_record("abc").substr(0, 3));

    for (const char* target : {"abc", "aaa", "fed", "bbf", "cce", "ffa"}) {
        SCOPED_TRACE(target);
        // Reference model: the words whose sorted letters equal the target's.
        std::string sorted_target = target;
        std::sort(sorted_target.begin(), sorted_target.end());
        std::vector<std::string> expected;
        for (const std::string& word : words) {
            std::string letters = word;
            std::sort(letters.begin(), letters.end());
            if (letters == sorted_target)
                expected.push_back(word);
        }
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(expected, matches_of(target));
    }
}

TEST_F(STORE_TEST, ScanStaysEndedUntilTheNextTarget)
{
    for (int records : {0, 1}) {
        SCOPED_TRACE(std::to_string(records) + " records");
        release_dictionary();
        const std::vector<std::string> words(static_cast<std::size_t>(records), "abcd");
        write_dictionary_file(dir_.path(), "size4.dic", words);
        for (int target = 0; target < 2; ++target) {
            EXPECT_EQ(words, matches_of("abcd"));
            EXPECT_EQ(nullptr, next_match());
            EXPECT_EQ(nullptr, next_match());
        }
    }
}

TEST_F(STORE_TEST, LengthsAboveTheLongestOpenNothingAndFindNothing)
{
    write_file(dir_.file("size4.dic"), FOUR_LETTER_RECORDS);
    const int lengths[] = {MAX_WORD_LENGTH + 1, MAX_WORD_LENGTH + 2, 100, 101};
    for (int length : lengths) {
        SCOPED_TRACE(length);
        // A plausible file for the length, which must not be read.
        const std::string word(static_cast<std::size_t>(length), 'a');
        write_dictionary_file(dir_.path(), "size" + std::to_string(length) + ".dic", {word});
        EXPECT_EQ(1, target_from_word(word.c_str()));

        LetterCounts counts{};
        counts[0] = length;
        target_from_counts(counts, length);
        EXPECT_EQ(nullptr, next_match());
        EXPECT_EQ(nullptr, next_match());
        // A dictionary length works as before.
        EXPECT_EQ(ANAGRAMS_OF_ABCD, matches_of("abcd"));
    }
}

// Ends runs by throwing their status while it lives, as a harness that
// runs the stores many times in one process does.
class ThrowingRunEnding {
  public:
    ThrowingRunEnding()
        : previous_(set_run_ending([](int status, const char*, std::va_list) { throw status; }))
    {
    }
    ~ThrowingRunEnding() { set_run_ending(previous_); }

  private:
    RunEnding previous_;
};

// The process's open file descriptors.
std::size_t open_descriptors()
{
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        (void)entry;
        ++count;
    }
    return count;
}

TEST_F(STORE_TEST, FailureThatUnwindsLeavesTheStoreConsistent)
{
    const ThrowingRunEnding throwing;
    const std::size_t descriptors = open_descriptors();
    // A file that could not be opened is not held: once it is there, it is read.
    EXPECT_THROW(target_from_word("abcd"), int);
    write_file(dir_.file("size4.dic"), FOUR_LETTER_RECORDS);
    EXPECT_EQ(ANAGRAMS_OF_ABCD, matches_of("abcd"));
    // A file that could not be read fails again, rather than scanning as
    // empty or half read.
    std::filesystem::create_directory(dir_.file("size3.dic"));
    for (const char* word : {"abc", "cab"}) {
        SCOPED_TRACE(word);
        EXPECT_THROW(
            {
                target_from_word(word);
                next_match();
            },
            int);
    }
    // Nothing is left open but what the store holds.
    release_dictionary();
    EXPECT_EQ(descriptors, open_descriptors());
}

TEST_F(STORE_DEATH_TEST, MissingFileEndsTheRunNamingIt)
{
    EXPECT_EXIT(target_from_word("abcd"), testing::ExitedWithCode(1), "^ERROR: file size4\\.dic not found$");

    write_dictionary_file(dir_.path(), "size3.dic", {"cat"});
    EXPECT_EXIT(
        {
            matches_of("act");
            target_from_word("abcde");
        },
        testing::ExitedWithCode(1), "^ERROR: file size5\\.dic not found$");
}

TEST_F(STORE_DEATH_TEST, UnreadableFileEndsTheRun)
{
    // A directory opens like a file in some systems, but cannot be read.
    std::filesystem::create_directory(dir_.file("size4.dic"));
    EXPECT_EXIT(
        {
            target_from_word("abcd");
            next_match();
        },
        testing::ExitedWithCode(1), "^ERROR: file size4\\.dic could not be read$");
}

TEST_F(STORE_DEATH_TEST, LengthOneHasNoFileName)
{
    LetterCounts counts{};
    counts[0] = 1;
    EXPECT_EXIT(target_from_counts(counts, 1), testing::ExitedWithCode(1), "^ERROR: file  not found$");
}

// Narrowing a letter-removal search. The memory store tells exactly which
// words agree; the streamed store cannot tell, so it never answers that no
// word agrees and never names a single signature.
#ifdef STORE_TEST_STREAMED
constexpr bool STORE_TELLS = false;
#else
constexpr bool STORE_TELLS = true;
#endif

// Sets target_bound for the scope, as the modes do for a run.
class BoundTo {
  public:
    explicit BoundTo(const std::string& word) : saved_(target_bound)
    {
        target_bound = LetterCounts{};
        for (unsigned char c : word)
            ++target_bound[c - 'a'];
    }
    ~BoundTo() { target_bound = saved_; }

  private:
    LetterCounts saved_;
};

LetterCounts letter_counts(const std::string& word)
{
    LetterCounts counts{};
    for (unsigned char c : word)
        ++counts[c - 'a'];
    return counts;
}

// Goes down every count of every letter, as the letter removal does, and
// checks each answer against `words`: the letters of the words that agree
// with the counts fixed so far.
void check_narrowing(WordRange range, int letter, const std::vector<LetterCounts>& words, int length)
{
    if (letter == ALPHABET_SIZE)
        return;
    for (std::int32_t count = 0; count <= length + 1; ++count) {
        SCOPED_TRACE(std::string(1, static_cast<char>('a' + letter)) + " " + std::to_string(count) +
                     " times");
        std::vector<LetterCounts> agreeing;
        for (const LetterCounts& word : words) {
            if (word[letter] == count)
                agreeing.push_back(word);
        }
        const WordRange narrowed = narrow_words(range, letter, count);
        LetterCounts single{};
        const bool one_signature = single_signature(narrowed, single);
        if (STORE_TELLS) {
            ASSERT_EQ(agreeing.size(), static_cast<std::size_t>(narrowed.end - narrowed.begin));
            const bool alike = !agreeing.empty() && std::all_of(agreeing.begin(), agreeing.end(),
                                                                [&](auto& w) { return w == agreeing[0]; });
            ASSERT_EQ(alike, one_signature);
            if (alike) {
                EXPECT_EQ(agreeing[0], single);
            }
        } else {
            ASSERT_FALSE(is_empty(narrowed));
            ASSERT_FALSE(one_signature);
        }
        if (!agreeing.empty())
            check_narrowing(narrowed, letter + 1, agreeing, length);
    }
}

TEST_F(STORE_TEST, NarrowingFindsTheWordsWithinTheBound)
{
    // abcd and its anagrams, stored three times, are the only words of
    // FOUR_LETTER_RECORDS within the bound, bbcc having one b too many.
    struct NarrowingCase {
        const char* bound;
        std::vector<std::string> extra; // more records, after FOUR_LETTER_RECORDS
        std::vector<std::string> kept;  // the words of the records within the bound
    };
    const NarrowingCase cases[] = {
        {"abcd", {}, {"abcd", "dcba", "abcd", "cadb"}},
        {"aabbccdd",
         {"aabb", "ddcc", "abdd", "aaab"},
         {"abcd", "dcba", "bbcc", "abcd", "cadb", "aabb", "ddcc", "abdd"}},
        {"abcdewxyz", {"zzxy", "qrst"}, {"wxyz", "abcd", "dcba", "abcd", "abce", "cadb"}},
        // A bound of every letter: bytes other than a to z, stored with
        // their own sums, are still ruled out by the bytes alone.
        {"abcdefghijklmnopqrstuvwxyz",
         {"ab{c", "Abcd", "`bcd"},
         {"wxyz", "abcd", "dcba", "abcd", "abce", "cadb"}},
        {"efgh", {}, {}},
    };
    for (const NarrowingCase& c : cases) {
        SCOPED_TRACE(c.bound);
        release_dictionary();
        std::string bytes = FOUR_LETTER_RECORDS;
        for (const std::string& word : c.extra)
            bytes += dictionary_record(word);
        write_file(dir_.file("size4.dic"), bytes);
        const BoundTo bound(c.bound);
        std::vector<LetterCounts> kept;
        for (const std::string& word : c.kept)
            kept.push_back(letter_counts(word));

        const WordRange words = words_of_length(4);
        if (STORE_TELLS) {
            EXPECT_EQ(kept.size(), static_cast<std::size_t>(words.end - words.begin));
        } else {
            EXPECT_FALSE(is_empty(words));
        }
        check_narrowing(words, 0, kept, 4);

        // The signatures come in the order of the leaves, fewer a's first,
        // then fewer b's, each with all its words; and a target of one's
        // letters, asked for after it was handed out, finds its words.
        std::map<LetterCounts, std::int32_t> signatures;
        for (const LetterCounts& word : kept)
            ++signatures[word];
        WordRange rest = words;
        for (const auto& [letters, words_of_letters] : signatures) {
            LetterCounts counts{};
            const WordRange run = first_signature(rest, counts);
            if (!STORE_TELLS) {
                EXPECT_TRUE(is_empty(run));
                break;
            }
            ASSERT_EQ(rest.begin, run.begin);
            ASSERT_EQ(words_of_letters, run.end - run.begin);
            ASSERT_EQ(letters, counts);
            std::vector<std::string> expected;
            for (const std::string& word : c.kept) {
                if (letter_counts(word) == letters)
                    expected.push_back(word);
            }
            EXPECT_EQ(expected, matches_of(expected[0]));
            rest.begin = run.end;
        }
        if (STORE_TELLS) {
            EXPECT_TRUE(is_empty(rest));
        }

        // Targets within the bound find their words as before, whatever
        // the store handed out last, which it may take as the place to look:
        // the single signature of their letters, that of other letters, or a
        // narrowing after their own.
        const auto hand_out_signature = [&](const std::string& word) {
            WordRange own = words;
            const LetterCounts counts = letter_counts(word);
            for (int letter = 0; letter < ALPHABET_SIZE; ++letter)
                own = narrow_words(own, letter, counts[letter]);
            LetterCounts single{};
            EXPECT_EQ(STORE_TELLS, single_signature(own, single));
        };
        for (const std::string& target : c.kept) {
            std::vector<std::string> expected;
            for (const std::string& word : c.kept) {
                if (letter_counts(word) == letter_counts(target))
                    expected.push_back(word);
            }
            for (const std::string& before : c.kept) {
                SCOPED_TRACE(target + " after " + before);
                hand_out_signature(before);
                EXPECT_EQ(expected, matches_of(target));
                hand_out_signature(target);
                narrow_words(words, 0, letter_counts(target)[0] + 1);
                EXPECT_EQ(expected, matches_of(target));
            }
        }
    }
}

TEST_F(STORE_TEST, LengthsAboveTheLongestHaveNoWordsToNarrow)
{
    const BoundTo bound(std::string(MAX_WORD_LENGTH + 1, 'a'));
    write_dictionary_file(dir_.path(), "size" + std::to_string(MAX_WORD_LENGTH + 1) + ".dic",
                          {std::string(MAX_WORD_LENGTH + 1, 'a')});
    const WordRange words = words_of_length(MAX_WORD_LENGTH + 1);
    EXPECT_EQ(STORE_TELLS, is_empty(words));
    LetterCounts counts{};
    EXPECT_FALSE(single_signature(words, counts));
}

TEST_F(STORE_DEATH_TEST, WordsOfALengthFailAsItsSelectionWould)
{
    const BoundTo bound("abcd");
    if (!STORE_TELLS) {
        // Nothing is opened before a target asks.
        EXPECT_FALSE(is_empty(words_of_length(4)));
        EXPECT_EXIT(target_from_word("abcd"), testing::ExitedWithCode(1),
                    "^ERROR: file size4\\.dic not found$");
        return;
    }
    EXPECT_EXIT(words_of_length(4), testing::ExitedWithCode(1), "^ERROR: file size4\\.dic not found$");
    std::filesystem::create_directory(dir_.file("size4.dic"));
    EXPECT_EXIT(words_of_length(4), testing::ExitedWithCode(1),
                "^ERROR: file size4\\.dic could not be read$");
}

} // namespace
