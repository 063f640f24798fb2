// Command-line cases of the sub-word finder.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run_program.h"

namespace {

const Outcome USAGE_TEXT = {"", "Gleaner program\nUsage: gleaner word\n", 1};
const Outcome TOO_SHORT = {"", "word must be at least three characters long", 1};

// The dictionaries of the cases on "tide", out of order on purpose; the
// word itself and its anagrams are in size4.dic.
const std::vector<std::string> TIDE_WORDS = {"tide", "edit", "diet", "die", "ted", "tie", "dit", "eid", "de",
                                             "id",   "te",   "it",   "ed",  "ei",  "di",  "et",  "ti"};
// Length 3 searches {e,i,t} {d,i,t} {d,e,t} {d,e,i}; length 2 searches
// {i,t} {e,t} {e,i} {d,t} {d,i} {d,e}; file order within each.
const std::string TIDE_THREES = "tie\ndit\nted\ndie\neid\n";
const std::string TIDE_TWOS = "it\nti\nte\net\nei\nid\ndi\nde\ned\n";

const std::string ALPHABET = "abcdefghijklmn";

// The beginnings of the alphabet from 2 to 12 letters, one per dictionary.
std::vector<std::string> beginnings()
{
    std::vector<std::string> words;
    for (std::size_t length = 2; length <= 12; ++length)
        words.push_back(ALPHABET.substr(0, length));
    return words;
}

// The beginnings from `longest` letters down to `shortest`, one a line.
std::string beginnings_from(std::size_t longest, std::size_t shortest = 2)
{
    std::string lines;
    for (std::size_t length = longest; length >= shortest; --length)
        lines += ALPHABET.substr(0, length) + "\n";
    return lines;
}

const CliCase GLEANER_CASES[] = {
    // Anything but one argument gets the usage text.
    {"NoArgument", {}, {}, USAGE_TEXT},
    {"TwoArguments", {"tide", "tide"}, TIDE_WORDS, USAGE_TEXT},

    // Longest first; groups in the order of the letters taken away; never
    // the word itself or its anagrams.
    {"TideOrder", {"tide"}, TIDE_WORDS, {TIDE_THREES + TIDE_TWOS, "", 0}},
    // A doubled letter: two searches, {e,l} then {e,e}.
    {"DoubledLetter", {"eel"}, {"le", "ee", "el", "ll", "eel", "lee"}, {"le\nel\nee\n", "", 0}},
    // Each multiset once, so each word at most once.
    {"TwoDoubledLetters",
     {"noon"},
     {"non", "noo", "oon", "noon", "oo", "on", "no", "nn"},
     {"noo\noon\nnon\noo\non\nno\nnn\n", "", 0}},
    // Lengths searched: 9 to 2 for 10 letters, 10 to 2 for 11 and for 14.
    {"TenLetters", {ALPHABET.substr(0, 10)}, beginnings(), {beginnings_from(9), "", 0}},
    {"ElevenLetters", {ALPHABET.substr(0, 11)}, beginnings(), {beginnings_from(10), "", 0}},
    {"FourteenLetters", {ALPHABET}, beginnings(), {beginnings_from(10), "", 0}},
    // Nothing found is a completed run.
    {"NothingMatches", {"xyz"}, {"ab"}, {"", "", 0}},
    // The length is checked before the letters.
    {"TwoLetters", {"ab"}, {}, TOO_SHORT},
    {"TwoCapitals", {"AB"}, {}, TOO_SHORT},
    // A bad letter, found before any dictionary is opened.
    {"Capital", {"Tea"}, {}, {"", "Tea is invalid string for muddle", 1}, Spoil::Remove, "size2.dic"},
    {"Digit", {"te4"}, {}, {"", "te4 is invalid string for muddle", 1}, Spoil::Remove, "size2.dic"},
    {"ByteAbove127",
     {"t\xe9t"},
     {},
     {"", "t\xe9t is invalid string for muddle", 1},
     Spoil::Remove,
     "size2.dic"},
    // Every length searched needs its file, even when nothing matches;
    // what the longer lengths printed stays.
    {"ShortestDictionaryMissing",
     {"tide"},
     TIDE_WORDS,
     {TIDE_THREES, "ERROR: file size2.dic not found", 1},
     Spoil::Remove,
     "size2.dic"},
    {"MissingWhereNothingMatches",
     {"xyz"},
     {},
     {"", "ERROR: file size2.dic not found", 1},
     Spoil::Remove,
     "size2.dic"},
    {"LongestDictionaryMissing",
     {ALPHABET},
     beginnings(),
     {"", "ERROR: file size10.dic not found", 1},
     Spoil::Remove,
     "size10.dic"},
    {"MiddleDictionaryMissing",
     {ALPHABET},
     beginnings(),
     {beginnings_from(10, 6), "ERROR: file size5.dic not found", 1},
     Spoil::Remove,
     "size5.dic"},
    {"DictionaryIsDirectory",
     {"tide"},
     TIDE_WORDS,
     {TIDE_THREES, "ERROR: file size2.dic could not be read", 1},
     Spoil::MakeDirectory,
     "size2.dic"},
    {"OutputUnwritable",
     {"tide"},
     TIDE_WORDS,
     {"", "ERROR: cannot write output", 1},
     Spoil::None,
     nullptr,
     "/dev/full"},
};

TEST(GleanerCommandLine, Cases)
{
    for (const CliCase& c : GLEANER_CASES) {
        SCOPED_TRACE(c.name);
        expect_outcome(c.expected, run_case(GLEANER_PATH, c));
    }
}

// 33334 a, 33333 b and 33333 c. Within a pass the groups come in the order
// of the letters taken away: the fewest kept a first, then the fewest b.
TEST(GleanerCommandLine, HundredThousandLetters)
{
    const CliCase c = {
        "HundredThousandLetters",
        {std::string(33334, 'a') + std::string(33333, 'b') + std::string(33333, 'c')},
        {"aabbccaabb", "cccccccccc", "abcd", "aaa", "cab", "abc", "cc", "ab"},
        {"cccccccccc\naabbccaabb\ncab\nabc\naaa\ncc\nab\n", "", 0},
    };
    expect_outcome(c.expected, run_case(GLEANER_PATH, c));
}

} // namespace
