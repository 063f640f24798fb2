// The letter-removal enumeration.

#include "dict/removal.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "dict/store.h"
#include "tests/fixture.h"

namespace {

LetterCounts counts_of(const std::string& word)
{
    LetterCounts counts{};
    for (unsigned char c : word)
        ++counts[c - 'a'];
    return counts;
}

// The letters that `remaining` lacks against `whole`, in alphabetical order.
std::string removed_letters(const LetterCounts& whole, const LetterCounts& remaining)
{
    std::string letters;
    for (int i = 0; i < ALPHABET_SIZE; ++i)
        letters.append(static_cast<std::size_t>(whole[i] - remaining[i]), static_cast<char>('a' + i));
    return letters;
}

// The letters that `counts` holds, in alphabetical order.
std::string kept_of(const LetterCounts& counts)
{
    return removed_letters(counts, LetterCounts{});
}

// The letters taken away at each leaf, in the order of the visit. Checks at
// every leaf that only letters of the word were taken, and after the visit
// that the counts are whole again.
std::vector<std::string> leaves_of(const std::string& word, int to_remove)
{
    LetterCounts remaining = counts_of(word);
    const LetterCounts whole = remaining;
    std::vector<std::string> leaves;
    LetterRemoval(remaining, to_remove).visit([&] {
        for (int i = 0; i < ALPHABET_SIZE; ++i) {
            EXPECT_GE(remaining[i], 0);
            EXPECT_LE(remaining[i], whole[i]);
        }
        leaves.push_back(removed_letters(whole, remaining));
    });
    EXPECT_EQ(whole, remaining);
    return leaves;
}

// Every choice of `to_remove` positions of the word, its letters sorted;
// each multiset once, in lexicographic order.
std::vector<std::string> reference_leaves(const std::string& word, int to_remove)
{
    const unsigned positions = static_cast<unsigned>(word.size());
    std::set<std::string> removed;
    for (unsigned mask = 0; mask < 1u << positions; ++mask) {
        if (__builtin_popcount(mask) != to_remove)
            continue;
        std::string letters;
        for (unsigned i = 0; i < positions; ++i) {
            if (mask >> i & 1)
                letters += word[i];
        }
        std::sort(letters.begin(), letters.end());
        removed.insert(letters);
    }
    return {removed.begin(), removed.end()};
}

TEST(LetterRemoval, VisitsTheWorkedExamplesInOrder)
{
    EXPECT_EQ((std::vector<std::string>{"ab", "ac", "bb", "bc"}), leaves_of("abbc", 2));
    EXPECT_EQ((std::vector<std::string>{"ei", "el", "en", "es", "et", "il", "in", "is", "it", "ln", "ls",
                                        "lt", "ns", "nt", "st"}),
              leaves_of("listen", 2));
}

struct RemovalCase {
    const char* word;
    int to_remove;
};

const RemovalCase REMOVAL_CASES[] = {
    {"abbc", 1},                 // one letter: each distinct letter once
    {"abbc", 3},                 // all but one
    {"abbc", 4},                 // everything: one leaf that keeps nothing
    {"aaaa", 2},                 // one letter repeated: one leaf
    {"zyxwvu", 2},               // the order of the word does not matter
    {"listen", 3},               // distinct letters: every subset once
    {"banana", 3},               // several copies of several letters
    {"mississippi", 4},          // four kinds of letter, up to four copies
    {"mississippi", 7},          // ... most of them taken
    {"aabbccdd", 4},             // pairs throughout
    {"zzzzyyyxxw", 5},           // counts falling towards the end
    {"qwertyuiopasdfghjklz", 3}, // many letters
};

TEST(LetterRemoval, VisitsEveryMultisetOnceInLexicographicOrder)
{
    for (const RemovalCase& c : REMOVAL_CASES) {
        SCOPED_TRACE(std::string(c.word) + " less " + std::to_string(c.to_remove));
        EXPECT_EQ(reference_leaves(c.word, c.to_remove), leaves_of(c.word, c.to_remove));
    }
}

// The letters of `word` less `removed`, sorted.
std::string kept_letters(std::string word, const std::string& removed)
{
    for (char c : removed)
        word.erase(word.find(c), 1);
    std::sort(word.begin(), word.end());
    return word;
}

// Sets target_bound for the scope, as the modes do for a run.
class BoundTo {
  public:
    explicit BoundTo(const LetterCounts& bound) : saved_(target_bound) { target_bound = bound; }
    ~BoundTo() { target_bound = saved_; }

  private:
    LetterCounts saved_;
};

struct MarkingCase {
    const char* name;
    std::string word;
    int to_remove;
    std::vector<std::string> words; // the dictionary of the kept length
    // The letters kept at each leaf in order; when empty, from the reference.
    std::vector<std::string> kept;
};

const MarkingCase MARKING_CASES[] = {
    {"some leaves find words", "listen", 3, {"ten", "net", "sit", "lit", "tie", "its", "zzz"}, {}},
    {"none does", "listen", 3, {"abc"}, {}},
    {"every leaf does", "aab", 1, {"ab", "aa"}, {}},
    {"the first and the last leaf", "abcde", 3, {"de", "ab"}, {}},
    {"repeated letters", "mississippi", 7, {"sips", "miss", "ssss", "pips"}, {}},
    // More letters to remove than the leaf counts are tabled for.
    {"a long word",
     std::string(1999, 'a') + "bcd",
     2000,
     {"ab", "cd", "bb"},
     {"cd", "bd", "bc", "ad", "ac", "ab", "aa"}},
};

// In the marking visit every leaf is either visited or one of a run of
// leaves reported idle, in its place in the order; the leaves visited are
// exactly those whose kept letters spell a word of the dictionary.
TEST(LetterRemoval, MarkingVisitTellsTheLeavesThatFindWordsFromTheRest)
{
    for (const MarkingCase& c : MARKING_CASES) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        ChangeDirectory in_dir(dir.path());
        const int kept_length = static_cast<int>(c.word.size()) - c.to_remove;
        write_dictionary_file(dir.path(), DICT_NAMES[kept_length], c.words);
        release_dictionary();
        LetterCounts remaining = counts_of(c.word);
        const LetterCounts whole = remaining;
        const BoundTo bound(whole);

        std::vector<std::string> leaves; // kept letters, or "" for an idle leaf
        LetterRemoval(remaining, c.to_remove)
            .visit(
                words_of_length(kept_length), [&] { leaves.push_back(kept_of(remaining)); },
                [&](std::int64_t idle) { leaves.insert(leaves.end(), static_cast<std::size_t>(idle), ""); });
        EXPECT_EQ(whole, remaining);

        std::vector<std::string> kept = c.kept;
        if (kept.empty()) {
            for (const std::string& removed : reference_leaves(c.word, c.to_remove))
                kept.push_back(kept_letters(c.word, removed));
        }
        std::set<std::string> spelled;
        for (const std::string& word : c.words)
            spelled.insert(kept_letters(word, ""));
        ASSERT_EQ(kept.size(), leaves.size());
        for (std::size_t i = 0; i < kept.size(); ++i)
            EXPECT_EQ(spelled.count(kept[i]) == 1 ? kept[i] : "", leaves[i]) << "leaf " << i;
    }
}

// The letters kept at each leaf of a 100000-letter word over a, b and c
// with five letters kept, as counts of a, b and c.
using Kept = std::tuple<int, int, int>;

std::vector<Kept> kept_of_long_word()
{
    LetterCounts remaining{};
    remaining[0] = 50000;
    remaining[1] = 30000;
    remaining[2] = 20000;
    std::vector<Kept> kept;
    LetterRemoval(remaining, 100000 - 5).visit([&] {
        kept.emplace_back(remaining[0], remaining[1], remaining[2]);
    });
    return kept;
}

TEST(LetterRemovalDeathTest, LongWordNeedsNeitherDeepRecursionNorWandering)
{
    // In a child first, on a stack of 1 MiB that one level per removed
    // letter would overflow, and with an alarm that ends a search that
    // wanders through dead branches.
    ASSERT_EXIT(
        {
            rlimit stack;
            getrlimit(RLIMIT_STACK, &stack);
            stack.rlim_cur = 1 << 20;
            setrlimit(RLIMIT_STACK, &stack);
            alarm(10);
            std::_Exit(kept_of_long_word().size() == 21 ? 0 : 2);
        },
        testing::ExitedWithCode(0), "");

    // Taking away more copies first means keeping fewer: the kept counts
    // of a rise, and of b within the same a. C(7, 2) = 21 leaves.
    std::vector<Kept> expected;
    for (int a = 0; a <= 5; ++a) {
        for (int b = 0; a + b <= 5; ++b)
            expected.emplace_back(a, b, 5 - a - b);
    }
    ASSERT_EQ(21u, expected.size());
    EXPECT_EQ(expected, kept_of_long_word());
}

// The skipping visit, which the count mode and the sub-word finder use,
// against a plain enumeration: it visits, in order, exactly the leaves
// whose kept letters spell a word of the dictionary, with the word's
// letters as the bound, and each leaf's target then finds those words, as
// in the modes.
void expect_skipping_visit(const std::string& word, int to_remove, const std::vector<std::string>& words)
{
    TempDir dir;
    ChangeDirectory in_dir(dir.path());
    const int kept_length = static_cast<int>(word.size()) - to_remove;
    write_dictionary_file(dir.path(), DICT_NAMES[kept_length], words);
    release_dictionary();
    LetterCounts remaining = counts_of(word);
    const LetterCounts whole = remaining;
    const BoundTo bound(whole);

    std::vector<std::string> visited;
    LetterRemoval(remaining, to_remove).visit(words_of_length(kept_length), [&] {
        for (int i = 0; i < ALPHABET_SIZE; ++i) {
            EXPECT_GE(remaining[i], 0);
            EXPECT_LE(remaining[i], whole[i]);
        }
        std::string leaf = kept_of(remaining) + ":";
        target_from_counts(remaining, kept_length);
        while (const char* match = next_match())
            leaf += " " + std::string(match, static_cast<std::size_t>(kept_length));
        visited.push_back(leaf);
    });
    EXPECT_EQ(whole, remaining);

    std::map<std::string, std::string> spelling; // kept letters: the words, in file order
    for (const std::string& w : words)
        spelling[kept_letters(w, "")] += " " + w;
    std::vector<std::string> expected;
    for (const std::string& removed : reference_leaves(word, to_remove)) {
        const std::string kept = kept_letters(word, removed);
        if (spelling.count(kept) == 1)
            expected.push_back(kept + ":" + spelling[kept]);
    }
    EXPECT_EQ(expected, visited);
}

struct SkippingCase {
    const char* name;
    const char* word;
    int to_remove;
    std::vector<std::string> words; // the dictionary of the kept length
};

const SkippingCase SKIPPING_CASES[] = {
    {"some leaves find words", "listen", 3, {"ten", "net", "sit", "lit", "tie", "its", "zzz"}},
    {"none does", "listen", 3, {"abc"}},
    {"no words at all", "listen", 3, {}},
    {"every leaf does", "aab", 1, {"ab", "aa"}},
    {"the first and the last leaf", "abcde", 3, {"de", "ab"}},
    {"a single signature, stored twice", "mississippi", 7, {"miss", "smis"}},
    {"repeated letters", "mississippi", 7, {"sips", "miss", "ssss", "pips", "ippp"}},
    {"letters of the key's second half", "quartzyxwv", 4, {"zyxwvu", "quartz", "tzyxwv", "rqzyxw", "aqrtuv"}},
    {"nothing removed but one", "abcdefghijk", 1, {"abcdefghij", "bcdefghijk", "abcdefghiz"}},
};

TEST(LetterRemoval, SkippingVisitFindsTheLeavesThatSpellWords)
{
    for (const SkippingCase& c : SKIPPING_CASES) {
        SCOPED_TRACE(c.name);
        expect_skipping_visit(c.word, c.to_remove, c.words);
    }
}

// Random words and dictionaries, from a few words to a few hundred, so that
// the store narrows both short ranges and long ones.
TEST(LetterRemoval, SkippingVisitMatchesAPlainEnumerationOnRandomCases)
{
    std::mt19937 random(1313);
    const auto below = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    for (int round = 0; round < 60; ++round) {
        std::string alphabet = "abcdefghijklmnopqrstuvwxyz";
        std::shuffle(alphabet.begin(), alphabet.end(), random);
        alphabet.resize(static_cast<std::size_t>(1 + below(below(3) == 0 ? 26 : 5)));
        std::string word;
        for (int i = 3 + below(11); i > 0; --i)
            word += alphabet[static_cast<std::size_t>(below(static_cast<int>(alphabet.size())))];
        const int length = static_cast<int>(word.size());
        const int kept_length = 2 + below(std::min(length - 2, MAX_WORD_LENGTH - 1));
        std::vector<std::string> words;
        for (int n = below(2) == 0 ? below(9) : below(400); n > 0; --n) {
            std::string w = word;
            std::shuffle(w.begin(), w.end(), random);
            w.resize(static_cast<std::size_t>(kept_length));
            if (below(4) == 0)
                w[0] = static_cast<char>('a' + below(26));
            words.push_back(w);
        }
        SCOPED_TRACE("round " + std::to_string(round) + ": " + word + " keeping " +
                     std::to_string(kept_length));
        expect_skipping_visit(word, length - kept_length, words);
        if (HasFailure())
            break;
    }
}

// Beside words of the word's own letters, a dictionary that no bound has
// narrowed holds words with letters the word lacks or has too few of:
// none of those is a leaf, wherever it lies among the signatures.
TEST(LetterRemoval, SkippingVisitPassesOverWordsTheLettersCannotMake)
{
    TempDir dir;
    ChangeDirectory in_dir(dir.path());
    write_dictionary_file(dir.path(), DICT_NAMES[3], {"aab", "abc", "ace", "bcd", "bdd", "zzz", "cab"});
    release_dictionary();
    LetterCounts remaining = counts_of("abcd");
    const LetterCounts whole = remaining;
    std::vector<std::string> visited;
    LetterRemoval(remaining, 1).visit(words_of_length(3), [&] { visited.push_back(kept_of(remaining)); });
    EXPECT_EQ((std::vector<std::string>{"bcd", "abc"}), visited);
    EXPECT_EQ(whole, remaining);
}

} // namespace
