#include "word_filter.h"

#include <gtest/gtest.h>

namespace {

struct FilterCase {
    const char* name;
    std::string_view line;
    int max_length;
    bool fold_case;
    LineVerdict verdict;
    const char* word; // what is stored when kept
};

constexpr LineVerdict KEPT = LineVerdict::KEPT;
constexpr LineVerdict BLANK = LineVerdict::BLANK;
constexpr LineVerdict UPPER = LineVerdict::UPPER_CASE;
constexpr LineVerdict OTHER = LineVerdict::OTHER_BYTE;
constexpr LineVerdict LENGTH = LineVerdict::WRONG_LENGTH;

using namespace std::string_view_literals;

const FilterCase FILTER_CASES[] = {
    {"plain", "listen", 10, false, KEPT, "listen"},            // lower-case letters are kept as they are
    {"capital", "Listen", 10, false, UPPER, ""},               // upper case is skipped without folding ...
    {"capital folded", "Listen", 10, true, KEPT, "listen"},    // ... and folded with it
    {"all capitals", "NASA", 10, false, UPPER, ""},            // any capital counts, not just the first
    {"all capitals folded", "AZURE", 10, true, KEPT, "azure"}, // 'A' and 'Z', the ends of the range, fold
    {"around A to Z", "@[", 10, true, OTHER, ""},         // the bytes just outside 'A' to 'Z' do not fold
    {"around a to z", "`{", 10, false, OTHER, ""},        // the bytes just outside 'a' to 'z' are not letters
    {"apostrophe", "don't", 10, false, OTHER, ""},        // apostrophes are skipped ...
    {"apostrophe folded", "Don't", 10, true, OTHER, ""},  // ... folding or not
    {"possessive capital", "AA's", 10, false, OTHER, ""}, // another byte counts before upper case
    {"digits", "r2d2", 10, false, OTHER, ""},             // digits are skipped
    {"utf-8 accent", "caf\xc3\xa9", 10, true, OTHER, ""}, // an accented letter in UTF-8 ...
    {"latin-1 accent", "caf\xe9", 10, true, OTHER, ""},   // ... or in Latin-1 is skipped
    {"hyphen", "x-ray", 10, false, OTHER, ""},            // punctuation is skipped
    {"inner blank", "ice cream", 10, false, OTHER, ""},   // only surrounding blanks are trimmed
    {"nul", "ab\0cd"sv, 10, false, OTHER, ""},            // a NUL does not end the word
    {"one letter", "a", 10, false, LENGTH, ""},           // one letter is too short
    {"one capital folded", "I", 10, true, LENGTH, ""},    // folding does not rescue a short word
    {"two letters", "an", 10, false, KEPT, "an"},         // two letters is the shortest kept
    {"ten letters", "abcdefghij", 10, false, KEPT, "abcdefghij"},  // the longest kept is the maximum ...
    {"eleven letters", "abcdefghijk", 10, false, LENGTH, ""},      // ... and one more is too long
    {"nine over eight", "abcdefghi", 8, false, LENGTH, ""},        // the maximum is the one given
    {"eight of eight", "abcdefgh", 8, false, KEPT, "abcdefgh"},    // ... and includes that length
    {"crlf", "word\r", 10, false, KEPT, "word"},                   // a CR before the line end is dropped ...
    {"two crs", "word\r\r", 10, false, OTHER, ""},                 // ... one only
    {"cr inside", "wo\rrd", 10, false, OTHER, ""},                 // ... at the end only
    {"empty", "", 10, false, BLANK, ""},                           // an empty line is blank
    {"crlf empty", "\r", 10, false, BLANK, ""},                    // so is a bare CR
    {"blanks only", " \t \r", 10, false, BLANK, ""},               // and a line of blanks
    {"surrounding blanks", " \tword\t ", 10, false, KEPT, "word"}, // spaces and tabs around are trimmed
    {"blank before cr", "word \r", 10, false, KEPT, "word"},       // blanks before the CR are trimmed too
    {"trimmed length", "  abcdefghij  ", 10, false, KEPT, "abcdefghij"}, // length counts after trimming
    {"vertical tab", "\vword", 10, false, OTHER, ""},                    // only spaces and tabs are blanks
};

TEST(FilterLine, KeepsLowerCaseWordsOfTheLengthsGiven)
{
    for (const FilterCase& c : FILTER_CASES) {
        SCOPED_TRACE(c.name);
        const FilteredLine got = filter_line(c.line, {c.max_length, c.fold_case});
        EXPECT_EQ(c.verdict, got.verdict);
        EXPECT_EQ(c.word, got.word);
    }
}

} // namespace
