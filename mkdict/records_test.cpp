#include "records.h"

#include <gtest/gtest.h>

namespace {

using namespace std::string_literals;

struct RecordCase {
    const char* word;
    std::string record;
};

const RecordCase RECORD_CASES[] = {
    {"cab", "\x03\x00"s
            "cab"}, // the worked example: 2 + 0 + 1 = 3
    {"aa", "\x00\x00"s
           "aa"}, // 'a' adds nothing
    {"zz", "\x32\x00"s
           "zz"}, // 'z' adds 25
    {"zzzzzzzzzzz", "\x13\x01"s
                    "zzzzzzzzzzz"}, // 275 = 0x113: the low byte comes first
};

TEST(EncodeRecord, StoresTheLittleEndianLetterSumThenTheLetters)
{
    for (const RecordCase& c : RECORD_CASES) {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(c.record, encode_record(c.word));
    }
}

TEST(EncodeRecords, WritesRecordsInOrderWithNothingBetween)
{
    EXPECT_EQ("\x01\x00"s
              "ab"
              "\x05\x00"s
              "cd"
              "\x01\x00"s
              "ba",
              encode_records({"ab", "cd", "ba"}));
    EXPECT_EQ("", encode_records({}));
}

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
    {"size1.dic", 0},                            // no file for one letter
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

TEST(DictionaryPath, NamesTheFileInTheDirectory)
{
    EXPECT_EQ("out/size2.dic", dictionary_path("out", 2));
    EXPECT_EQ("./size10.dic", dictionary_path(".", 10));
    EXPECT_EQ("d/size64.dic", dictionary_path("d", 64));
    EXPECT_EQ("size23.dic", dictionary_name(23));
}

} // namespace
