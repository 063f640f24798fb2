#include "check.h"

#include <cerrno>

#include <gtest/gtest.h>

#include "tests/fixture.h"

namespace {

using namespace std::string_literals;

struct CheckCase {
    const char* name;
    std::string bytes; // a file of 3-letter records
    long records, partial_bytes, bad_sum, bad_byte, duplicates;
    bool problem;
};

const std::string CAB = dictionary_record("cab");
const std::string TEN = dictionary_record("ten");

const CheckCase CHECK_CASES[] = {
    {"empty", "", 0, 0, 0, 0, 0, false},        // an empty file is a whole one
    {"whole", CAB + TEN, 2, 0, 0, 0, 0, false}, // good records
    {"wrong sum",
     "\x04\x00"s
     "cab" +
         TEN,
     2, 0, 1, 0, 0, true}, // the sum is 3
    {"wrong high byte",
     "\x03\x01"s
     "cab",
     1, 0, 1, 0, 0, true}, // the high byte counts
    {"swapped bytes",
     "\x00\x03"s
     "cab",
     1, 0, 1, 0, 0, true}, // the sum is little-endian
    {"upper case",
     "\x03\x00"s
     "Cab",
     1, 0, 0, 1, 0, true}, // bytes outside 'a' to 'z' ...
    {"before a",
     "\x03\x00"s
     "`ab",
     1, 0, 0, 1, 0, true}, // ... just below 'a'
    {"after z",
     "\x03\x00"s
     "ca{",
     1, 0, 0, 1, 0, true}, // ... just above 'z'
    {"high byte",
     "\x03\x00"s
     "c\x80"
     "b",
     1, 0, 0, 1, 0, true}, // ... from 128 up
    {"nul",
     "\x03\x00"s
     "ca\0"s,
     1, 0, 0, 1, 0, true},                                                 // ... a NUL
    {"duplicates", CAB + TEN + CAB + CAB, 4, 0, 0, 0, 2, false},           // allowed, but counted
    {"anagram", CAB + dictionary_record("abc"), 2, 0, 0, 0, 0, false},     // other order, other word
    {"last letter", CAB + dictionary_record("cat"), 2, 0, 0, 0, 0, false}, // every letter counts
    {"duplicate wrong sum",
     CAB + "\x09\x00"s
           "cab",
     2, 0, 1, 0, 1, true}, // counted under both
};

TEST(CheckRecords, CountsEachKindOfDamage)
{
    for (const CheckCase& c : CHECK_CASES) {
        SCOPED_TRACE(c.name);
        const FileReport report = check_records(c.bytes, 3);
        EXPECT_FALSE(report.missing);
        EXPECT_EQ(c.records, report.records);
        EXPECT_EQ(c.partial_bytes, report.partial_bytes);
        EXPECT_EQ(c.bad_sum, report.bad_sum);
        EXPECT_EQ(c.bad_byte, report.bad_byte);
        EXPECT_EQ(c.duplicates, report.duplicates);
        EXPECT_EQ(c.problem, has_problem(report));
    }
}

TEST(CheckRecords, FindsATrailingPartialRecordCutAtEveryLength)
{
    const std::string file = dictionary_record("tinsel") + dictionary_record("silent");
    for (std::size_t cut = 1; cut < 8; ++cut) {
        SCOPED_TRACE(cut);
        const FileReport report = check_records(file.substr(0, 8 + cut), 6);
        EXPECT_EQ(1, report.records);
        EXPECT_EQ(static_cast<long>(cut), report.partial_bytes);
        EXPECT_EQ(0, report.bad_sum);
        EXPECT_TRUE(has_problem(report));
    }
}

TEST(CheckRecords, ReadsRecordsOfTheLengthGiven)
{
    const std::string file = dictionary_record("abcdefghij") + dictionary_record("jihgfedcba");
    const FileReport as_ten = check_records(file, 10);
    EXPECT_EQ(2, as_ten.records);
    EXPECT_FALSE(has_problem(as_ten));
    // The same 24 bytes as 4-byte records: none of the six holds its sum.
    const FileReport as_two = check_records(file, 2);
    EXPECT_EQ(6, as_two.records);
    EXPECT_EQ(0, as_two.partial_bytes);
    EXPECT_EQ(6, as_two.bad_sum);
}

TEST(HasProblem, MissingOrUnreadableFileIsAProblem)
{
    FileReport missing;
    missing.missing = true;
    EXPECT_TRUE(has_problem(missing));
    FileReport unreadable;
    unreadable.read_error = EISDIR;
    EXPECT_TRUE(has_problem(unreadable));
}

} // namespace
