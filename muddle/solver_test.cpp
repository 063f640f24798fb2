// The conversion of the count argument.

#include "muddle/solver.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

struct CountCase {
    const char* name;
    std::string text;
    std::int16_t expected;
};

const CountCase COUNT_CASES[] = {
    {"digits then text", "12abc", 12},                        // digits stop at the first non-digit
    {"trailing letter", "5x", 5},                             // ... whatever follows
    {"no digit", "abc", 0},                                   // no digit at all gives 0
    {"leading letter", "x5", 0},                              // nothing is skipped but blanks and tabs
    {"empty", "", 0},                                         // an empty text gives 0 too
    {"sign alone", "-", 0},                                   // ... and a sign without digits
    {"two signs", "--3", 0},                                  // at most one sign
    {"plus then minus", "+-3", 0},                            // ... of either kind
    {"blank after sign", "- 3", 0},                           // blanks only before the sign
    {"blank and tab", " \t-4", -4},                           // blanks and tabs are skipped ...
    {"line end", "\n5", 0},                                   // ... a line end is not
    {"carriage return", "\r5", 0},                            // ... nor other white space that atoi skips
    {"vertical tab", "\v5", 0},                               // ...
    {"plus", "+7", 7},                                        // a plus sign is taken
    {"leading zeros", "007", 7},                              // zeros in front change nothing
    {"largest", "32767", 32767},                              // the 16-bit range ...
    {"smallest", "-32768", -32768},                           // ... taken as it is
    {"one above", "32768", -32768},                           // ... and beyond it, modulo 65536
    {"one below", "-32769", 32767},                           // ... both ways
    {"65535", "65535", -1},                                   // 2^16 - 1
    {"65536", "65536", 0},                                    // 2^16
    {"65538", "65538", 2},                                    // 2^16 + 2
    {"long", "1" + std::string(40, '0') + "5", 5},            // 10^41 + 5: no clamping, no overflow
    {"long negative", "-1" + std::string(40, '0') + "5", -5}, // ... and negated
};

TEST(ParseCount, ReadsLikeAtoiIntoSixteenBits)
{
    for (const CountCase& c : COUNT_CASES) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.expected, parse_count(c.text.c_str()));
    }
}

} // namespace
