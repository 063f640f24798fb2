// The signature index, against plain scans of the records it is given.

#include "dict/signature_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "tests/fixture.h"

namespace {

LetterCounts counts_of(const std::string& word)
{
    LetterCounts counts{};
    for (unsigned char c : word)
        ++counts[c - 'a'];
    return counts;
}

// An index over the records of `words`, all of one length, in their order,
// added a few at a time.
class Indexed {
  public:
    explicit Indexed(const std::vector<std::string>& words) : words_(words)
    {
        const int length = words.empty() ? 2 : static_cast<int>(words[0].size());
        for (const std::string& word : words)
            bytes_ += dictionary_record(word);
        record_size_ = static_cast<std::size_t>(length) + RECORD_HEADER_BYTES;
        index_.start(length, words.size());
        const auto* records = reinterpret_cast<const unsigned char*>(bytes_.data());
        for (std::size_t added = 0; added < words.size();) {
            const std::size_t count = std::min<std::size_t>(3, words.size() - added);
            index_.add(records + added * record_size_, static_cast<int>(count));
            added += count;
        }
        index_.finish();
    }

    const SignatureIndex& index() const { return index_; }

    // The place in file order of the record at `position`.
    std::size_t file_place(std::int32_t position) const
    {
        const auto* records = reinterpret_cast<const unsigned char*>(bytes_.data());
        return static_cast<std::size_t>(index_.record(position) - records) / record_size_;
    }

    // The file places of the records at [begin, end), in the index's order.
    std::vector<std::size_t> places(std::int32_t begin, std::int32_t end) const
    {
        std::vector<std::size_t> found;
        for (std::int32_t p = begin; p < end; ++p)
            found.push_back(file_place(p));
        return found;
    }

    // The file places of the words that `keep` accepts, in file order.
    template <typename Keep> std::vector<std::size_t> places_where(Keep keep) const
    {
        std::vector<std::size_t> found;
        for (std::size_t i = 0; i < words_.size(); ++i) {
            if (keep(counts_of(words_[i])))
                found.push_back(i);
        }
        return found;
    }

  private:
    std::vector<std::string> words_;
    std::string bytes_; // the records; the index points into them
    std::size_t record_size_ = 0;
    SignatureIndex index_;
};

// Letters from both halves of the key, 'a' to 'p' and 'q' to 'z', with
// anagrams and a word stored twice.
const std::vector<std::string> FIVE_LETTER_WORDS = {
    "quart", "abcde", "trauq", "zzzzz", "edcba", "aaaaz",
    "quart", "zaaaa", "pqpqp", "qpqpp", "abcdf", "ppppp",
};

TEST(SignatureIndex, FindsTheRecordsOfALetterSetInFileOrder)
{
    const Indexed indexed(FIVE_LETTER_WORDS);
    ASSERT_EQ(static_cast<std::int32_t>(FIVE_LETTER_WORDS.size()), indexed.index().all().end);
    ASSERT_EQ(0, indexed.index().all().begin);
    const char* queries[] = {"quart", "abcde", "zzzzz", "azaaa", "ppqqp", "abcdf", "ppppp",
                             "pppqq", "zzzza", "abcdz", "aaaaa", "ttttt", "qqqqq", "abcdd"};
    for (const char* query : queries) {
        SCOPED_TRACE(query);
        const LetterCounts counts = counts_of(query);
        const SignatureIndex::Span span = indexed.index().find(counts);
        EXPECT_EQ(indexed.places_where([&](const LetterCounts& c) { return c == counts; }),
                  indexed.places(span.begin, span.end));
    }
}

TEST(SignatureIndex, CountsUpToFifteenAreFoundAndMoreFindNothing)
{
    const Indexed indexed({std::string(15, 'a'), std::string(15, 'z'), std::string(15, 'p'),
                           std::string(15, 'q'), "abcdefghijklmno"});
    for (const std::string& word : {std::string(15, 'a'), std::string(15, 'z'), std::string(15, 'p'),
                                    std::string(15, 'q'), std::string("onmlkjihgfedcba")}) {
        SCOPED_TRACE(word);
        const SignatureIndex::Span span = indexed.index().find(counts_of(word));
        EXPECT_EQ(1, span.end - span.begin);
    }
    for (int letter : {0, 15, 16, 25}) {
        SCOPED_TRACE(letter);
        LetterCounts counts{};
        counts[letter] = 16; // one more than a key holds
        const SignatureIndex::Span too_many = indexed.index().find(counts);
        EXPECT_EQ(too_many.begin, too_many.end);
        counts[letter] = -1;
        counts[(letter + 1) % ALPHABET_SIZE] = 16;
        const SignatureIndex::Span below_none = indexed.index().find(counts);
        EXPECT_EQ(below_none.begin, below_none.end);
    }
    const Indexed empty({});
    const SignatureIndex::Span none = empty.index().find(counts_of("ab"));
    EXPECT_EQ(none.begin, none.end);
    EXPECT_TRUE(is_empty(empty.index().all()));
}

// The likely range only makes the search cheaper: any range of whole
// signatures gives the same answer as none.
TEST(SignatureIndex, LikelyRangeOfWholeSignaturesChangesNothing)
{
    const Indexed indexed(FIVE_LETTER_WORDS);
    const std::int32_t size = indexed.index().all().end;
    const auto letters_at = [&](std::int32_t position) {
        return counts_of(FIVE_LETTER_WORDS[indexed.file_place(position)]);
    };
    std::vector<std::string> queries = FIVE_LETTER_WORDS;
    queries.insert(queries.end(), {"aaaaa", "abcdd", "zzzzy", "bcdef", "aaazz"});
    int whole_ranges = 0;
    for (std::int32_t begin = -1; begin <= size; ++begin) {
        for (std::int32_t end = begin + 1; end <= size + 1; ++end) {
            SCOPED_TRACE("likely in [" + std::to_string(begin) + ", " + std::to_string(end) + ")");
            const bool whole = begin >= 0 && end <= size &&
                               (begin == 0 || letters_at(begin - 1) != letters_at(begin)) &&
                               (end == size || letters_at(end - 1) != letters_at(end));
            ASSERT_EQ(whole, indexed.index().holds_whole_signatures({begin, end}));
            if (!whole)
                continue;
            ++whole_ranges;
            for (const std::string& query : queries) {
                SCOPED_TRACE(query);
                const SignatureIndex::Span alone = indexed.index().find(counts_of(query));
                const SignatureIndex::Span hinted = indexed.index().find(counts_of(query), {begin, end});
                EXPECT_EQ(indexed.places(alone.begin, alone.end), indexed.places(hinted.begin, hinted.end));
            }
        }
    }
    EXPECT_GT(whole_ranges, size);
}

TEST(SignatureIndexDeathTest, LikelyRangeThatCutsASignatureIsCaught)
{
#ifndef MUDDLE_SANITIZE
    GTEST_SKIP() << "only the sanitized build checks the likely range";
#endif
    // Three anagrams: [1, 2) would give only the second.
    const Indexed three({"abc", "bca", "cab"});
    const SignatureIndex::Span whole = three.index().find(counts_of("abc"), {0, 3});
    EXPECT_EQ(0, whole.begin);
    EXPECT_EQ(3, whole.end);
    EXPECT_DEATH(three.index().find(counts_of("abc"), {1, 2}), "the likely range cuts a signature");
    EXPECT_DEATH(three.index().find(counts_of("abc"), {0, 4}), "the likely range cuts a signature");
    EXPECT_DEATH(three.index().find(counts_of("abc"), {-1, 3}), "the likely range cuts a signature");
}

// Random words over `letters`, some of them repeated.
std::vector<std::string> random_words(std::mt19937& random, const std::string& letters, int length, int count)
{
    std::vector<std::string> words;
    for (int i = 0; i < count; ++i) {
        if (!words.empty() && random() % 4 == 0) {
            words.push_back(words[random() % words.size()]);
            continue;
        }
        std::string word;
        for (int j = 0; j < length; ++j)
            word += letters[random() % letters.size()];
        words.push_back(word);
    }
    return words;
}

struct NarrowingWalk {
    const Indexed& indexed;
    std::vector<LetterCounts> counts; // of each word, in file order
    int length;
    int small_ranges = 0; // narrowed when they held at most 8 records
    int large_ranges = 0; // ... and more

    // Goes down every count of every letter from `letter` on, as the letter
    // removal does, from `range`, which must hold the words at the file
    // places `agreeing` (in file order).
    void down(WordRange range, int letter, const std::vector<std::size_t>& agreeing)
    {
        if (letter == ALPHABET_SIZE)
            return;
        for (std::int32_t count = 0; count <= length + 1; ++count) {
            std::vector<std::size_t> expected;
            for (std::size_t place : agreeing) {
                if (counts[place][letter] == count)
                    expected.push_back(place);
            }
            const WordRange narrowed = indexed.index().narrow(range, letter, count);
            ++(range.end - range.begin <= 8 ? small_ranges : large_ranges);
            std::vector<std::size_t> found = indexed.places(narrowed.begin, narrowed.end);
            std::sort(found.begin(), found.end());
            ASSERT_EQ(expected, found) << "letter " << letter << ", count " << count << ", from "
                                       << range.end - range.begin << " records";
            if (expected.empty())
                continue;
            ASSERT_TRUE(indexed.index().holds_whole_signatures(narrowed));
            LetterCounts single{};
            const bool alike = std::all_of(expected.begin(), expected.end(), [&](std::size_t place) {
                return counts[place] == counts[expected[0]];
            });
            ASSERT_EQ(alike, indexed.index().single_signature(narrowed, single))
                << "letter " << letter << ", count " << count;
            if (alike) {
                EXPECT_EQ(counts[expected[0]], single);
            }
            down(narrowed, letter + 1, expected);
        }
    }
};

struct NarrowingCase {
    const char* letters;
    int length;
    int words;
};

const NarrowingCase NARROWING_CASES[] = {
    {"ab", 3, 1},
    {"abc", 4, 8}, // the largest range that is scanned
    {"abc", 4, 9}, // the smallest that is searched
    {"aeiouy", 5, 60},
    {"qrstuvwxyz", 6, 300}, // only letters of the key's lower half
    {"abpqz", 10, 3000},    // counts up to 10, both halves
    {"abcdefghijklmnopqrstuvwxyz", 7, 2000},
};

// Every narrowing of the letter removal's search, from the whole index down
// to single signatures, holds exactly the words whose counts agree.
TEST(SignatureIndex, NarrowingKeepsExactlyTheAgreeingWords)
{
    std::mt19937 random(1313);
    for (const NarrowingCase& c : NARROWING_CASES) {
        SCOPED_TRACE(std::string(c.letters) + ", " + std::to_string(c.words) + " words");
        const std::vector<std::string> words = random_words(random, c.letters, c.length, c.words);
        const Indexed indexed(words);
        NarrowingWalk walk{indexed, {}, c.length};
        std::vector<std::size_t> all;
        for (const std::string& word : words) {
            all.push_back(walk.counts.size());
            walk.counts.push_back(counts_of(word));
        }
        walk.down(indexed.index().all(), 0, all);
        EXPECT_GT(walk.small_ranges, 0);
        if (c.words > 8) {
            EXPECT_GT(walk.large_ranges, 0);
        }

        // And the letters of each word find the records of those letters.
        std::map<LetterCounts, std::vector<std::size_t>> by_letters;
        for (std::size_t place = 0; place < words.size(); ++place)
            by_letters[walk.counts[place]].push_back(place);
        for (const auto& [letters, places] : by_letters) {
            const SignatureIndex::Span span = indexed.index().find(letters);
            EXPECT_EQ(places, indexed.places(span.begin, span.end)) << words[places[0]];
        }
    }
}

TEST(SignatureIndex, EmptyRangeHasNoSignature)
{
    const Indexed indexed({"ab", "ba"});
    LetterCounts counts{};
    EXPECT_FALSE(indexed.index().single_signature({1, 1}, counts));
    EXPECT_FALSE(indexed.index().single_signature({2, 0}, counts));
    EXPECT_TRUE(indexed.index().single_signature({0, 2}, counts));
    EXPECT_EQ(counts_of("ab"), counts);
}

} // namespace
