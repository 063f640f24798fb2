/*
 * Checks that parsing and formatting of the levels text agree, and that malformed texts are
 * refused. The first test parses a whole example, asks for record counts and levels, then formats
 * it back to the same text. The second fills the object through set_runs() in place of parse(),
 * and the third feeds the table of bad texts to one object.
 */
#include "word_levels.h"

#include <gtest/gtest.h>

namespace {

// In the size11.dic line the second run has the highest 32-bit level, and its count of 2^64 - 2
// plus the 1 before it makes exactly UINT64_MAX records, the largest total that fits.
const char EXAMPLE[] = "mkdict levels 1\n"
                       "size1.dic 10:2\n"
                       "size2.dic 10:3 20:1 35:2\n"
                       "size3.dic\n"
                       "size11.dic 0:1 4294967295:18446744073709551614\n"
                       "end\n";

TEST(WordLevels, GivesTheLevelOfEveryRecord)
{
    WordLevels levels;
    ASSERT_TRUE(levels.parse(EXAMPLE));
    EXPECT_EQ((std::vector<int>{1, 2, 3, 11}), levels.lengths());
    // A length that was never listed has no records, and so does size3.dic; only has_length()
    // tells the two apart.
    EXPECT_FALSE(levels.has_length(4));
    EXPECT_EQ(0u, levels.records(4));
    EXPECT_EQ(2u, levels.records(1));
    EXPECT_EQ(6u, levels.records(2));
    EXPECT_TRUE(levels.has_length(3)); // a file without records
    EXPECT_EQ(0u, levels.records(3));
    EXPECT_EQ(UINT64_MAX, levels.records(11));
    // Record by record, the runs of size2.dic: 10 10 10 20 35 35.
    const std::uint32_t size2[] = {10, 10, 10, 20, 35, 35};
    for (std::uint64_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(size2[i], levels.level_of(2, i));
    }
    EXPECT_EQ(10u, levels.level_of(1, 1));
    EXPECT_EQ(0u, levels.level_of(11, 0));
    EXPECT_EQ(UINT32_MAX, levels.level_of(11, 1));
    // Records count from 0, so UINT64_MAX - 1 is the last of the UINT64_MAX records.
    EXPECT_EQ(UINT32_MAX, levels.level_of(11, UINT64_MAX - 1));
    // The text comes back byte for byte, with size11.dic after size3.dic: names are ordered by
    // length as a number.
    EXPECT_EQ(EXAMPLE, levels.format());
}

TEST(WordLevels, AreWrittenAsRunsInLengthOrder)
{
    WordLevels levels;
    // The lengths are set as 5, 2, 1 on purpose, so that insertion order cannot pass for length
    // order.
    levels.set_runs(5, runs_of({20, 20, 35}));
    levels.set_runs(2, runs_of({}));
    levels.set_runs(1, runs_of({10, 20, 20, 20}));
    EXPECT_EQ("mkdict levels 1\n"
              "size1.dic 10:1 20:3\n"
              "size2.dic\n"
              "size5.dic 20:2 35:1\n"
              "end\n",
              levels.format());
}

struct BadCase {
    const char* name;
    const char* text;
};

// Each text breaks one rule of the format; the first is whole.
const BadCase BAD_CASES[] = {
    {"empty", ""},
    {"no end", "mkdict levels 1\nsize2.dic 10:1\n"},
    {"end without line feed", "mkdict levels 1\nend"},
    {"after the end", "mkdict levels 1\nend\nsize2.dic 1:1\n"},
    {"other version", "mkdict levels 2\nend\n"},
    {"not a dictionary name", "mkdict levels 1\nsize0.dic\nend\n"},
    {"a path", "mkdict levels 1\nd/size2.dic 1:1\nend\n"},
    {"name twice", "mkdict levels 1\nsize2.dic 1:1\nsize2.dic 2:1\nend\n"},
    {"trailing space", "mkdict levels 1\nsize2.dic 1:1 \nend\n"},
    {"two spaces", "mkdict levels 1\nsize2.dic  1:1\nend\n"},
    {"no colon", "mkdict levels 1\nsize2.dic 11\nend\n"},
    {"count of 0", "mkdict levels 1\nsize2.dic 1:0\nend\n"},
    {"leading zero", "mkdict levels 1\nsize2.dic 01:1\nend\n"},
    {"no level", "mkdict levels 1\nsize2.dic :1\nend\n"},
    {"sign", "mkdict levels 1\nsize2.dic +1:1\nend\n"},
    {"level past 32 bits", "mkdict levels 1\nsize2.dic 4294967296:1\nend\n"},
    {"counts past 64 bits", "mkdict levels 1\nsize2.dic 1:18446744073709551615 2:1\nend\n"},
    {"levels going down", "mkdict levels 1\nsize2.dic 20:1 10:1\nend\n"},
    {"a level twice", "mkdict levels 1\nsize2.dic 10:1 10:1\nend\n"},
    {"carriage return", "mkdict levels 1\r\nend\r\n"},
};

TEST(WordLevels, RefuseTextsOutOfTheFormat)
{
    WordLevels levels;
    // Starting from a good text shows that a refusal also drops what an earlier parse() left
    // behind.
    ASSERT_TRUE(levels.parse("mkdict levels 1\nsize2.dic 1:1\nend\n"));
    for (const BadCase& c : BAD_CASES) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(levels.parse(c.text));
        EXPECT_TRUE(levels.lengths().empty()); // nothing of a text refused is kept
    }
}

} // namespace
