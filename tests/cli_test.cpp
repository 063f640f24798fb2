// Command-line cases of the anagram solver, run against both builds.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run_program.h"

namespace {

const Program BOTH_BUILDS[] = {MUDDLE, MUDDLE_SMALL};

const char USAGE[] = "Muddle program\nUsage: muddle word\n or muddle word count";
const Outcome USAGE_TEXT = {"", USAGE, 1};
const Outcome OUT_OF_RANGE = {"", "count value out of range", 1};

std::string repeated(const std::string& text, int times)
{
    std::string all;
    for (int i = 0; i < times; ++i)
        all += text;
    return all;
}

// noon -2 over the two-letter words "no" and "on": leaves keep oo, no, nn;
// the leaf keeping n and o stores "no" then "on", paired newest first.
const Outcome NOON_PAIRS = {"on no\non on\nno no\nno on\n",
                            "Pass 1\rPass 2\rPass 3\r\n2 matches found\nNow searching for second words...\n",
                            0};

// The dictionaries of the count cases on "listen", out of order on purpose.
const std::vector<std::string> LISTEN_WORDS = {"tine", "lens", "slit", "line", "nest", "list",  "silt",
                                               "lien", "tens", "sent", "lone", "sill", "inlet", "islet"};

const CliCase SHARED_CASES[] = {
    // Anything but one or two arguments gets the usage text.
    {"NoArgument", {}, {"ab"}, USAGE_TEXT},
    {"ThreeArguments", {"noon", "2", "x"}, {"no"}, USAGE_TEXT},

    // One word: its anagrams in file order, the word itself among them.
    {"AnagramsInFileOrder",
     {"silt"},
     {"slit", "lint", "list", "silts", "silt"},
     {"slit\nlist\nsilt\n", "", 0}},
    // "bb" has the letter sum of "ac" but other letters.
    {"LetterSumAloneIsNoMatch", {"ac"}, {"bb", "ca", "ac"}, {"ca\nac\n", "", 0}},
    // Two letters and eight letters are the shortest and longest both builds take.
    {"ShortestWord", {"ab"}, {"ba", "ab"}, {"ba\nab\n", "", 0}},
    {"EightLetterWord", {"abcdefgh"}, {"hgfedcba"}, {"hgfedcba\n", "", 0}},
    // No anagram is a completed run.
    {"NoAnagram", {"zzzz"}, {"list"}, {"", "", 0}},
    // Invalid words, found before any dictionary is opened: the word's own
    // file is missing in the rows that could reach it.
    {"OneLetter", {"a"}, {}, {"", "a is an invalid string for Muddle", 1}},
    {"ElevenLetters", {"abcdefghijk"}, {}, {"", "abcdefghijk is an invalid string for Muddle", 1}},
    {"UpperCase", {"liSt"}, {}, {"", "liSt is an invalid string for Muddle", 1}, Spoil::Remove, "size4.dic"},
    {"Digit", {"li5t"}, {}, {"", "li5t is an invalid string for Muddle", 1}, Spoil::Remove, "size4.dic"},
    {"Blank", {"li t"}, {}, {"", "li t is an invalid string for Muddle", 1}, Spoil::Remove, "size4.dic"},
    {"ByteAbove127",
     {"li\xe9t"},
     {},
     {"", "li\xe9t is an invalid string for Muddle", 1},
     Spoil::Remove,
     "size4.dic"},
    // Dictionary failures of the one-word mode.
    {"WordDictionaryMissing",
     {"abcdef"},
     {},
     {"", "ERROR: file size6.dic not found", 1},
     Spoil::Remove,
     "size6.dic"},
    {"WordDictionaryIsDirectory",
     {"list"},
     {},
     {"", "ERROR: file size4.dic could not be read", 1},
     Spoil::MakeDirectory,
     "size4.dic"},
    {"WordOutputUnwritable",
     {"silt"},
     {"slit"},
     {"", "ERROR: cannot write output", 1},
     Spoil::None,
     nullptr,
     "/dev/full"},

    // A positive count: leaves in order ei el en es et il in is it ln ls lt
    // ns nt st; each line lists the left-over letters, a blank after each.
    {"ListenFour",
     {"listen", "4"},
     LISTEN_WORDS,
     {"slit with:e n \nlist with:e n \nsilt with:e n \n"
      "nest with:i l \ntens with:i l \nsent with:i l \n"
      "lens with:i t \n"
      "tine with:l s \n"
      "line with:s t \nlien with:s t \n",
      "", 0}},
    // Repeated letters: the leaves keep bc, bb, ac, ab, each once.
    {"AbbcTwo",
     {"abbc", "2"},
     {"ab", "ca", "bb", "cb", "ba", "ac", "aa"},
     {"cb with:a b \nbb with:a c \nca with:b b \nac with:b b \nab with:b c \nba with:b c \n", "", 0}},
    // One letter less than the word: one left-over letter per line.
    {"CountOneBelowLength",
     {"tide", "3"},
     {"die", "ted", "tie", "dit"},
     {"tie with:d \ndit with:e \nted with:i \ndie with:t \n", "", 0}},
    // The count is read up to its first non-digit ...
    {"CountWithTrailingText", {"listen", "5x"}, LISTEN_WORDS, {"islet with:n \ninlet with:s \n", "", 0}},
    // ... and reduced into 16 bits: 65541 is 5, 65534 is -2.
    {"CountReducedPositive", {"listen", "65541"}, LISTEN_WORDS, {"islet with:n \ninlet with:s \n", "", 0}},
    {"CountReducedNegative", {"noon", "65534"}, {"no", "on"}, NOON_PAIRS},
    // The word may be longer than any dictionary when the count is in range.
    {"TwelveLettersCountFive",
     {"abcdefghijkl", "5"},
     {"abcde", "fghij", "lkjih"},
     {"lkjih with:a b c d e f g \nfghij with:a b c d e k l \nabcde with:f g h i j k l \n", "", 0}},
    // No word of the count's length is a completed run.
    {"CountNoWord", {"listen", "4"}, {}, {"", "", 0}},
    // Counts out of range, whatever the word.
    {"CountEqualsLength", {"tide", "4"}, {}, OUT_OF_RANGE},
    {"CountAboveLength", {"tide", "5"}, {}, OUT_OF_RANGE},
    {"CountOne", {"tide", "1"}, {}, OUT_OF_RANGE},
    {"CountZero", {"tide", "0"}, {}, OUT_OF_RANGE},
    {"CountWithoutDigits", {"tide", "x5"}, {}, OUT_OF_RANGE},
    {"CountEleven", {"abcdefghijkl", "11"}, {}, OUT_OF_RANGE},
    // The count is checked before the word.
    {"BadCountAndBadWord", {"LISTEN", "1"}, {}, OUT_OF_RANGE},
    // The count modes name a bad word in their own words, before opening
    // any dictionary.
    {"CountWithBadWord",
     {"Listen", "4"},
     {},
     {"", "Listen is invalid string for muddle", 1},
     Spoil::Remove,
     "size4.dic"},
    // Dictionary failures of the count mode.
    {"CountDictionaryMissing",
     {"listen", "4"},
     {},
     {"", "ERROR: file size4.dic not found", 1},
     Spoil::Remove,
     "size4.dic"},
    {"CountDictionaryIsDirectory",
     {"listen", "4"},
     {},
     {"", "ERROR: file size4.dic could not be read", 1},
     Spoil::MakeDirectory,
     "size4.dic"},
    {"CountOutputUnwritable",
     {"listen", "4"},
     LISTEN_WORDS,
     {"", "ERROR: cannot write output", 1},
     Spoil::None,
     nullptr,
     "/dev/full"},

    // A negative count: the pairs of words that use every letter.
    {"NoonPairs", {"noon", "-2"}, {"no", "on"}, NOON_PAIRS},
    // First words newest first (the last leaf's, in reverse file order),
    // each with its second words in file order.
    {"PairsNewestFirst",
     {"abcde", "-2"},
     {"ab", "de", "ba", "cde", "abc", "edc", "bca"},
     {"ba cde\nba edc\nab cde\nab edc\nde abc\nde bca\n", passes(10) + found(3), 0}},
    // No first word: every leaf's progress line, then the notice.
    {"NoFirstWord", {"noon", "-2"}, {"ab"}, {"", "Pass 1\rPass 2\rPass 3\r\nNo matches found\n", 0}},
    // A first word without a second word prints no pair.
    {"FirstWordWithoutSecond", {"abcd", "-2"}, {"ab"}, {"", passes(6) + found(1), 0}},
    // Three letters: a first word leaves one letter, which has no file.
    {"SecondLengthOne", {"abc", "-2"}, {"ab"}, {"", passes(3) + found(1) + "ERROR: file  not found", 1}},
    {"SecondLengthOneNoFirstWord", {"abc", "-2"}, {}, {"", passes(3) + "\nNo matches found\n", 0}},
    // The sign removed, the count has the same bounds.
    {"CountMinusOne", {"noon", "-1"}, {"no", "on"}, OUT_OF_RANGE},
    {"MostNegativeCount", {"noon", "-32768"}, {"no", "on"}, OUT_OF_RANGE},
    // A second length above the longest dictionary opens no file: size11.dic
    // holds the second word but no pair shows.
    {"SecondLengthAboveLongest",
     {"abcdefghijklmn", "-3"},
     {"abc", "defghijklmn"},
     {"", passes(364) + found(1), 0}},
    // Dictionary failures: the first length at the first leaf, the second
    // after the count line.
    {"FirstDictionaryMissing",
     {"abcde", "-2"},
     {},
     {"", "ERROR: file size2.dic not found", 1},
     Spoil::Remove,
     "size2.dic"},
    {"SecondDictionaryMissing",
     {"abcde", "-2"},
     {"ab"},
     {"", passes(10) + found(1) + "ERROR: file size3.dic not found", 1},
     Spoil::Remove,
     "size3.dic"},
    {"SecondDictionaryIsDirectory",
     {"abcde", "-2"},
     {"ab"},
     {"", passes(10) + found(1) + "ERROR: file size3.dic could not be read", 1},
     Spoil::MakeDirectory,
     "size3.dic"},
    {"PairsOutputUnwritable",
     {"noon", "-2"},
     {"no", "on"},
     {"", NOON_PAIRS.err + "ERROR: cannot write output", 1},
     Spoil::None,
     nullptr,
     "/dev/full"},
};

TEST(MuddleCommandLine, SharedCasesInBothBuilds)
{
    for (const Program& build : BOTH_BUILDS) {
        SCOPED_TRACE(build.name);
        for (const CliCase& c : SHARED_CASES) {
            SCOPED_TRACE(c.name);
            expect_outcome(c.expected, run_case(build.path, c));
        }
    }
}

// A case whose outcome depends on the longest word of the build.
struct SplitCase {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::string> words;
    Outcome muddle;
    Outcome muddle_small;
};

const SplitCase SPLIT_CASES[] = {
    // Words of 9 and 10 letters: muddle's dictionaries hold them, muddle-small's do not.
    {"NineLetterWord",
     {"abcdefghi"},
     {"ihgfedcba", "abcdefghi"},
     {"ihgfedcba\nabcdefghi\n", "", 0},
     {"", "abcdefghi is an invalid string for Muddle", 1}},
    {"TenLetterWord",
     {"abcdefghij"},
     {"jihgfedcba"},
     {"jihgfedcba\n", "", 0},
     {"", "abcdefghij is an invalid string for Muddle", 1}},
    // The count has the same bound as the word.
    {"CountNine",
     {"abcdefghij", "9"},
     {"abcdefghi", "bcdefghij"},
     {"bcdefghij with:a \nabcdefghi with:j \n", "", 0},
     OUT_OF_RANGE},
    // A second length of 9: muddle pairs from size9.dic; muddle-small opens
    // no file for it.
    {"SecondLengthNine",
     {"abcdefghijkl", "-3"},
     {"abc", "defghijkl"},
     {"abc defghijkl\n", passes(220) + found(1), 0},
     {"", passes(220) + found(1), 0}},
};

TEST(MuddleCommandLine, LongestWordDiffersBetweenBuilds)
{
    for (const SplitCase& split : SPLIT_CASES) {
        SCOPED_TRACE(split.name);
        const CliCase c = {split.name, split.args, split.words, {}};
        {
            SCOPED_TRACE(MUDDLE.name);
            expect_outcome(split.muddle, run_case(MUDDLE.path, c));
        }
        {
            SCOPED_TRACE(MUDDLE_SMALL.name);
            expect_outcome(split.muddle_small, run_case(MUDDLE_SMALL.path, c));
        }
    }
}

// 69999 a and one b.
std::string seventy_thousand_letters()
{
    return std::string(69999, 'a') + "b";
}

std::vector<std::string> copies(const std::string& word, int times)
{
    return std::vector<std::string>(static_cast<std::size_t>(times), word);
}

// Counts, lengths and pass numbers that outgrow 16 bits.
const CliCase WIDE_CASES[] = {
    // Keeping ab leaves 69998 a; keeping aa leaves 69997 a and the b.
    {"LeftOverLettersPastSixteenBits",
     {seventy_thousand_letters(), "2"},
     {"ab", "aa", "ba", "bb"},
     {"ab with:" + repeated("a ", 69998) + "\n" + "ba with:" + repeated("a ", 69998) + "\n" +
          "aa with:" + repeated("a ", 69997) + "b \n",
      "", 0}},
    // 26 different letters keeping 5: C(26, 5) = 65780 leaves; the second
    // length 21 has no file.
    {"PassNumbersPastSixteenBits",
     {"abcdefghijklmnopqrstuvwxyz", "-5"},
     {"vwxyz", "abcde", "edcba"},
     {"", passes(65780) + found(3), 0}},
    // 40000 first words, all stored at the leaf keeping abcde.
    {"FirstWordsPastSixteenBits",
     {"abcdefg", "-5"},
     [] {
         std::vector<std::string> words = copies("abcde", 40000);
         words.push_back("gf");
         return words;
     }(),
     {repeated("abcde gf\n", 40000), passes(21) + found(40000), 0}},
};

TEST(MuddleCommandLine, CountsPastSixteenBits)
{
    for (const Program& build : BOTH_BUILDS) {
        SCOPED_TRACE(build.name);
        for (const CliCase& c : WIDE_CASES) {
            SCOPED_TRACE(c.name);
            expect_outcome(c.expected, run_case(build.path, c));
        }
    }
}

// 33334 a, 33333 b and 33333 c.
const std::string HUNDRED_THOUSAND_LETTERS =
    std::string(33334, 'a') + std::string(33333, 'b') + std::string(33333, 'c');

// The left-over letters of HUNDRED_THOUSAND_LETTERS after keeping a word of
// `a` a, `b` b and `c` c.
std::string left_over(int a, int b, int c)
{
    return repeated("a ", 33334 - a) + repeated("b ", 33333 - b) + repeated("c ", 33333 - c);
}

// Three letters keep 21 multisets of five; the leaves come in the order of
// the letters taken away, so the fewest kept a come first, then the fewest b.
const std::vector<std::string> FIVE_OF_THREE_LETTERS = {"aaaaa", "abcab", "bbbbb", "ccccc", "abcde"};

const CliCase LONG_CASES[] = {
    {"CountFive",
     {HUNDRED_THOUSAND_LETTERS, "5"},
     FIVE_OF_THREE_LETTERS,
     {"ccccc with:" + left_over(0, 0, 5) + "\n" + "bbbbb with:" + left_over(0, 5, 0) + "\n" +
          "abcab with:" + left_over(2, 2, 1) + "\n" + "aaaaa with:" + left_over(5, 0, 0) + "\n",
      "", 0}},
    // The second length, 99995, has no file.
    {"CountMinusFive",
     {HUNDRED_THOUSAND_LETTERS, "-5"},
     FIVE_OF_THREE_LETTERS,
     {"", passes(21) + found(4), 0}},
};

// A search that took the letters away one copy at a time would not end:
// run_program's time limit, a thousand times a normal run, ends it and the
// status shows it.
TEST(MuddleCommandLine, HundredThousandLettersEndWithoutWandering)
{
    for (const Program& build : BOTH_BUILDS) {
        SCOPED_TRACE(build.name);
        for (const CliCase& c : LONG_CASES) {
            SCOPED_TRACE(c.name);
            expect_outcome(c.expected, run_case(build.path, c));
        }
    }
}

} // namespace
