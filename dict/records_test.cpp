/*
 * Pins the byte layout of dictionary records and the rules for reading them back. The encoder and
 * the fault check are each tested against bytes spelled out by hand, so a mistake shared by both
 * would still show. The scan test builds part of its input with encode_records, and so leans on
 * the encoding tests before it.
 */
#include "records.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using namespace std::string_literals;

struct RecordCase {
    const char* word;
    std::string record;
};

// The s suffix keeps the zero bytes, where a plain literal would end at the first one. Header and
// letters are separate literals because a hex escape takes every hex digit after it: joined, \x00
// would swallow the "ca" of "cab".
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
    // The sums are 0 + 1, 2 + 3 and 1 + 0: the first and last records differ only in their
    // letters.
    EXPECT_EQ("\x01\x00"s
              "ab"
              "\x05\x00"s
              "cd"
              "\x01\x00"s
              "ba",
              encode_records({"ab", "cd", "ba"}));
    EXPECT_EQ("", encode_records({}));
}

struct FaultCase {
    const char* name;
    std::string record; // of three letters
    RecordFault fault;
};

// In the case off by 256, the bytes 03 01 read as 0x103 = 259 against a sum of 3, which a
// comparison of low bytes alone would accept.
const FaultCase FAULT_CASES[] = {
    {"sound",
     "\x03\x00"s
     "cab",
     RecordFault::NONE}, // 2 + 0 + 1
    {"sum one too many",
     "\x04\x00"s
     "cab",
     RecordFault::BAD_SUM}, // the low byte counts ...
    {"sum off by 256",
     "\x03\x01"s
     "cab",
     RecordFault::BAD_SUM}, // ... and so does the high byte
    {"upper case",
     "\x03\x00"s
     "Cab",
     RecordFault::BAD_BYTE}, // only 'a' to 'z' ...
    {"a NUL",
     "\x00\x00"s
     "a\0a",
     RecordFault::BAD_BYTE}, // ... whatever the sum says
    {"a byte past 'z'",
     "\x03\x00"s
     "ca{",
     RecordFault::BAD_BYTE}, // '{' follows 'z'
    {"high byte",
     "\x03\x00"s
     "ca\xe2",
     RecordFault::BAD_BYTE}, // no byte from 128 up
    {"both wrong",
     "\x09\x00"s
     "c0b",
     RecordFault::BAD_BYTE}, // a bad byte is named first
};

TEST(RecordFault, WholeLettersAndTheirSumMakeAWord)
{
    for (const FaultCase& c : FAULT_CASES) {
        SCOPED_TRACE(c.name);
        // The check is given no size, so the 3 must fit the record: 2 header bytes and 3 letters.
        EXPECT_EQ(c.fault, record_fault(reinterpret_cast<const unsigned char*>(c.record.data()), 3));
    }
}

TEST(ForEachRecord, VisitsWholeRecordsAndReturnsTheBytesLeft)
{
    const std::string two = encode_records({"ab", "cd"});
    struct ScanCase {
        const char* name;
        std::string bytes;
        std::vector<std::string> words; // the letters of each record visited
        std::size_t left;
    };
    // A record of two letters takes 4 bytes. Two records and 3 bytes more make 11: 11 / 4 = 2
    // visits, with 11 % 4 = 3 left.
    const ScanCase cases[] = {
        {"empty", "", {}, 0},
        {"less than a record",
         "\x01\x00"s
         "a",
         {},
         3},
        {"whole records", two, {"ab", "cd"}, 0},
        {"a trailing partial record",
         two + "\x01\x00"s
               "x",
         {"ab", "cd"},
         3}, // never looked at
        {"bad records are records",
         "\xff\xff"
         "A!" +
             two,
         {"A!", "ab", "cd"},
         0},
    };
    for (const ScanCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> seen;
        const std::size_t left = for_each_record(
            reinterpret_cast<const unsigned char*>(c.bytes.data()), c.bytes.size(), 2,
            [&](const unsigned char* record) {
                // No terminator follows a record's letters, so the length is passed explicitly.
                seen.emplace_back(reinterpret_cast<const char*>(record) + RECORD_HEADER_BYTES, 2);
            });
        EXPECT_EQ(c.words, seen);
        EXPECT_EQ(c.left, left);
    }
}

} // namespace
