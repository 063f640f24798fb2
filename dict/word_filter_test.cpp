#include "word_filter.h"

#include <cctype>
#include <clocale>
#include <cwctype>
#include <iconv.h>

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

// `ascii` in lower case.
std::string folded_reference(std::string ascii)
{
    for (char& c : ascii)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ascii;
}

struct AccentCase {
    const char* name;
    std::string_view line;
    bool fold_case;
    LineVerdict verdict;
    const char* word;
};

// With accents folded: UTF-8 Latin letters of U+00C0 to U+017F as their
// base letters, worked out by hand.
const AccentCase ACCENT_CASES[] = {
    {"acute", "caf\xc3\xa9", false, KEPT, "cafe"}, // é U+00E9
    {"sharp s",
     "stra\xc3\x9f"
     "e",
     false, KEPT, "strasse"}, // ß U+00DF, two letters
    {"ligature",
     "encyclop\xc3\xa6"
     "dia",
     false, KEPT, "encyclopaedia"}, // æ U+00E6
    {"stroke o",
     "sm\xc3\xb8rrebr\xc3\xb8"
     "d",
     false, KEPT, "smorrebrod"}, // ø U+00F8
    {"extended a",
     "\xc5\x82\xc3\xb3"
     "d\xc5\xba",
     false, KEPT, "lodz"},                         // ł U+0142, ó, ź U+017A
    {"oe", "\xc5\x93uvre", false, KEPT, "oeuvre"}, // œ U+0153
    {"first letter",
     "\xc3\x80"
     "a",
     true, KEPT, "aa"}, // À U+00C0, the first
    {"last letter",
     "\xc5\xbf"
     "un",
     false, KEPT, "sun"}, // ſ U+017F, the last
    {"below the range",
     "\xc2\xbf"
     "a",
     false, OTHER, ""}, // ¿ U+00BF is no letter
    {"above the range",
     "\xc6\x80"
     "a",
     false, OTHER, ""}, // ƀ U+0180 is not folded
    {"times sign",
     "a\xc3\x97"
     "b",
     false, OTHER, ""}, // × U+00D7 is a sign ...
    {"division sign",
     "a\xc3\xb7"
     "b",
     false, OTHER, ""}, // ... and so is ÷ U+00F7
    {"capital",
     "\xc3\x89"
     "cole",
     false, UPPER, ""}, // É folds to a capital ...
    {"capital folded",
     "\xc3\x89"
     "cole",
     true, KEPT, "ecole"}, // ... which folds with -f
    {"capital ligature",
     "\xc3\x86"
     "SOP",
     true, KEPT, "aesop"},                                    // Æ U+00C6
    {"combining mark", "cafe\xcc\x81", false, KEPT, "cafe"},  // U+0301 after its letter
    {"last combining mark", "ab\xcd\xaf", false, KEPT, "ab"}, // U+036F
    {"after the marks", "ab\xcd\xb0", false, OTHER, ""},      // U+0370 is Greek
    {"before the marks", "ab\xcb\xbf", false, OTHER, ""},     // U+02FF
    {"latin-1 byte", "caf\xe9", false, OTHER, ""},            // not UTF-8
    {"cut sequence", "caf\xc3", false, OTHER, ""},            // a lead byte at the end
    {"no continuation",
     "caf\xc3"
     "e",
     false, OTHER, ""}, // a lead byte before a letter
    {"overlong a",
     "\xc1\xa1"
     "b",
     false, OTHER, ""},                                  // 'a' in two bytes
    {"three bytes", "a\xe2\x80\x99s", false, OTHER, ""}, // ’ U+2019
    {"apostrophe", "caf\xc3\xa9's", false, OTHER, ""},   // the other rules still hold
    {"folded length",
     "stra\xc3\x9f"
     "en",
     false, KEPT, "strassen"}, // 8 letters once folded
};

TEST(FilterLine, FoldsLatinLettersWithDiacriticsWhenAsked)
{
    for (const AccentCase& c : ACCENT_CASES) {
        SCOPED_TRACE(c.name);
        FilterRules rules;
        rules.fold_case = c.fold_case;
        rules.fold_accents = true;
        const FilteredLine got = filter_line(c.line, rules);
        EXPECT_EQ(c.verdict, got.verdict);
        EXPECT_EQ(c.word, got.word);
    }
    // The length is that of the word folded: neither its bytes nor its characters.
    FilterRules short_words;
    short_words.fold_accents = true;
    short_words.max_length = 4;
    EXPECT_EQ(KEPT, filter_line("caf\xc3\xa9", short_words).verdict); // 5 bytes, 4 letters
    short_words.max_length = 6;
    EXPECT_EQ(LENGTH, filter_line("stra\xc3\x9f"
                                  "e",
                                  short_words)
                          .verdict);                                     // 6 characters, 7 letters
    EXPECT_EQ(OTHER, filter_line("caf\xc3\xa9", FilterRules{}).verdict); // off by default
}

// The spelling of one character in ASCII letters by the C library's
// transliteration, or "" when it has none.
std::string transliterated(iconv_t to_ascii, const std::string& utf8)
{
    std::string in = utf8;
    char out[16];
    char* in_at = in.data();
    char* out_at = out;
    std::size_t in_left = in.size();
    std::size_t out_left = sizeof out;
    if (iconv(to_ascii, &in_at, &in_left, &out_at, &out_left) == static_cast<std::size_t>(-1))
        return "";
    return std::string(out, out_at);
}

// The C library, in its UTF-8 locale, is the independent reference for the
// whole table: its transliteration for the letters, its classes for the case.
TEST(FilterLine, FoldsEveryLatinLetterAsTheCLibraryTransliteratesIt)
{
    if (std::setlocale(LC_ALL, "C.UTF-8") == nullptr)
        GTEST_SKIP() << "no C.UTF-8 locale";
    const iconv_t to_ascii = iconv_open("ASCII//TRANSLIT", "UTF-8");
    ASSERT_NE(reinterpret_cast<iconv_t>(-1), to_ascii);
    FilterRules rules;
    rules.fold_case = true;
    rules.fold_accents = true;
    for (char32_t code = 0xc0; code <= 0x17f; ++code) {
        const std::string letter = {static_cast<char>(0xc0 | code >> 6),
                                    static_cast<char>(0x80 | (code & 0x3f))};
        SCOPED_TRACE(letter);
        std::string expected = folded_reference(transliterated(to_ascii, letter));
        if (code == 0xd7 || code == 0xf7)
            expected = ""; // × and ÷ are signs, not letters
        if (code == 0x149)
            expected = "n"; // ŉ, which the C library spells 'n
        const FilteredLine got = filter_line("a" + letter, rules);
        EXPECT_EQ(expected.empty() ? OTHER : KEPT, got.verdict);
        EXPECT_EQ(expected.empty() ? "" : "a" + expected, got.word);
        // A capital folds to capitals, which only --fold-case keeps.
        FilterRules keep_case = rules;
        keep_case.fold_case = false;
        if (!expected.empty()) {
            EXPECT_EQ(std::iswupper(static_cast<wint_t>(code)) ? UPPER : KEPT,
                      filter_line("a" + letter, keep_case).verdict);
        }
    }
    iconv_close(to_ascii);
    std::setlocale(LC_ALL, "C");
}

TEST(FilterRules, DefaultToEveryLengthAndNoFolding)
{
    const FilterRules rules;
    EXPECT_EQ(64, rules.max_length);
    EXPECT_FALSE(rules.fold_case);
    EXPECT_FALSE(rules.fold_accents);
    EXPECT_EQ(LineVerdict::KEPT, filter_line(std::string(64, 'a'), rules).verdict);
    EXPECT_EQ(LENGTH, filter_line(std::string(65, 'a'), rules).verdict);
}

} // namespace
