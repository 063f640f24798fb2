#include "word_collector.h"

#include <gtest/gtest.h>

namespace {

using Words = std::vector<std::string>;

struct CollectCase {
    const char* name;
    const char* text;
    bool fold_case;
    bool keep_duplicates;
    Words length2, length3, length4; // the words kept, per length
    long upper_case, other_byte, wrong_length, duplicate;
};

const CollectCase COLLECT_CASES[] = {
    // Each length keeps the input order, whatever the lengths between.
    {"order",
     "tide\nit\ndie\nat\nedit\nid\n",
     false,
     false,
     {"it", "at", "id"},
     {"die"},
     {"tide", "edit"},
     0,
     0,
     0,
     0},
    // A word listed twice is kept once, at its first place ...
    {"duplicate", "ten\nnet\nten\nten\n", false, false, {}, {"ten", "net"}, {}, 0, 0, 0, 2},
    // ... or every time when duplicates are asked for.
    {"duplicates kept", "ten\nnet\nten\n", false, true, {}, {"ten", "net", "ten"}, {}, 0, 0, 0, 0},
    // Anagrams are different words.
    {"anagrams", "ten\nnet\n", false, false, {}, {"ten", "net"}, {}, 0, 0, 0, 0},
    // A folded proper noun duplicates the common word.
    {"folded duplicate", "bill\nBill\nBILL\n", true, false, {}, {}, {"bill"}, 0, 0, 0, 2},
    // Without folding the proper noun is skipped, and is no duplicate.
    {"unfolded", "bill\nBill\n", false, false, {}, {}, {"bill"}, 1, 0, 0, 0},
    // CRLF line ends and blank lines, which count as nothing.
    {"crlf", "on\r\n\r\n\r\nno\r\n", false, false, {"on", "no"}, {}, {}, 0, 0, 0, 0},
    // The last line counts without a line end.
    {"no last line end", "on\nnot", false, false, {"on"}, {"not"}, {}, 0, 0, 0, 0},
    // A UTF-8 byte-order mark is passed over at the start of a list ...
    {"byte-order mark", "\xef\xbb\xbfon\nno\n", false, false, {"on", "no"}, {}, {}, 0, 0, 0, 0},
    // ... and nowhere else.
    {"mark inside", "on\n\xef\xbb\xbfno\n", false, false, {"on"}, {}, {}, 0, 1, 0, 0},
    // A lone CR ends a line, as CRLF and LF do, and blank ones count as nothing.
    {"cr line ends", "on\rno\r\rnot\r", false, false, {"on", "no"}, {"not"}, {}, 0, 0, 0, 0},
    {"mixed line ends", "on\r\nno\rnot\n\r\nten", false, false, {"on", "no"}, {"not", "ten"}, {}, 0, 0, 0, 0},
    // Each skipped line counts once, under its reason.
    {"skips", "Ann\ndon't\na\nabcde\n3d\n", false, false, {}, {}, {}, 1, 2, 2, 0},
};

TEST(WordCollector, KeepsWordsPerLengthInInputOrder)
{
    for (const CollectCase& c : COLLECT_CASES) {
        SCOPED_TRACE(c.name);
        WordCollector words({4, c.fold_case}, c.keep_duplicates);
        words.add_text(c.text);
        ASSERT_EQ(5u, words.words_by_length().size());
        EXPECT_EQ(Words{}, words.words_by_length()[0]);
        EXPECT_EQ(Words{}, words.words_by_length()[1]);
        EXPECT_EQ(c.length2, words.words_by_length()[2]);
        EXPECT_EQ(c.length3, words.words_by_length()[3]);
        EXPECT_EQ(c.length4, words.words_by_length()[4]);
        EXPECT_EQ(c.upper_case, words.skipped().upper_case);
        EXPECT_EQ(c.other_byte, words.skipped().other_byte);
        EXPECT_EQ(c.wrong_length, words.skipped().wrong_length);
        EXPECT_EQ(c.duplicate, words.skipped().duplicate);
    }
}

TEST(WordCollector, FindsDuplicatesAcrossWordLists)
{
    WordCollector words({4, false}, false);
    words.add_text("ten\nnet");
    words.add_text("\xef\xbb\xbften\n"); // each list may start with its own mark
    words.add_text("ten\n");
    EXPECT_EQ((Words{"ten", "net"}), words.words_by_length()[3]);
    EXPECT_EQ(2, words.skipped().duplicate);
    EXPECT_EQ(0, words.skipped().other_byte);
}

} // namespace
