#include "dictionary_names.h"

#include <string>

#include <gtest/gtest.h>

namespace {

struct NameCase {
    const char* path;
    int length;
};

const NameCase NAME_CASES[] = {
    {"size2.dic", 2},                            // the shortest length
    {"size10.dic", 10},                          // the programs' longest
    {"size11.dic", 11},                          // longer lengths have files too ...
    {"size64.dic", 64},                          // ... up to the longest a build writes
    {"size65.dic", 0},                           // and no further
    {"dir/sub/size4.dic", 4},                    // the directory does not matter
    {"size1.dic", 1},                            // one letter has a file of mkdict's
    {"size0.dic", 0},         {"size.dic", 0},   // nor for none
    {"size4.dic.tmp", 0},                        // the whole name must match
    {"xsize4.dic", 0},        {"size4.dic/", 0}, // a directory is no file
    {"size04.dic", 0},                           // the number as the programs write it
};

TEST(LengthFromName, ReadsTheLengthOfDictionaryFileNames)
{
    for (const NameCase& c : NAME_CASES) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(c.length, length_from_name(c.path));
    }
}

// Every length the format allows has its name, written out here the plain
// way, and the name gives back its length. The programs' table has none
// for 0 and 1: they never read one-letter words.
TEST(DictionaryName, EveryLengthRoundTrips)
{
    EXPECT_STREQ("", DICT_NAMES[0]);
    EXPECT_STREQ("", DICT_NAMES[1]);
    EXPECT_EQ("", dictionary_name(0));
    for (int length = SHORTEST_FILE_LENGTH; length <= MAX_DICTIONARY_LENGTH; ++length) {
        SCOPED_TRACE(length);
        const std::string expected = "size" + std::to_string(length) + ".dic";
        EXPECT_EQ(expected, dictionary_name(length));
        if (length >= SHORTEST_WORD_LENGTH) {
            EXPECT_STREQ(expected.c_str(), DICT_NAMES[length]);
        }
        EXPECT_EQ(length, length_from_name(expected));
        EXPECT_EQ(length, length_from_name("dir/" + expected));
    }
}

TEST(DictionaryPath, NamesTheFileInTheDirectory)
{
    EXPECT_EQ("out/size2.dic", dictionary_path("out", 2));
    EXPECT_EQ("./size10.dic", dictionary_path(".", 10));
    EXPECT_EQ("d/size64.dic", dictionary_path("d", 64));
    EXPECT_EQ("size23.dic", dictionary_name(23));
}

} // namespace
