// muddle-phrase run from outside: standard output, standard error and exit
// status compared byte for byte.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <gtest/gtest.h>

#include "tests/fixture.h"
#include "tests/run_program.h"

namespace {

const char TRY[] = "Try 'muddle-phrase --help'.\n";

// Every anagram of "dormitory" in these words, worked out by hand:
// dormitory; dirty room; dirty mo or.
const std::vector<std::string> DORM_WORDS = {"room", "or", "dirty", "mo", "dormitory", "ab", "ba"};

struct PhraseCase {
    const char* name;
    std::vector<std::string> args; // after "-d DIR" when `dict` is set
    std::string out;
    std::string err;
    int status;
    bool dict = true;
};

const PhraseCase CASES[] = {
    // fewer words first; longest word first, then alphabetical
    {"all", {"Dormitory"}, "dormitory\ndirty room\ndirty mo or\n", "", 0},
    {"phrase in pieces, punctuation passed over",
     {"dirty", "ro-om'", "(!)"},
     "dormitory\ndirty room\ndirty mo or\n",
     "",
     0},
    {"max words", {"-w", "2", "dormitory"}, "dormitory\ndirty room\n", "", 0},
    {"min length", {"--min-length=3", "dormitory"}, "dormitory\ndirty room\n", "", 0},
    {"max length", {"-m", "5", "dormitory"}, "dirty room\ndirty mo or\n", "", 0},
    {"limit", {"-l", "2", "dormitory"}, "dormitory\ndirty room\n", "", 0},
    {"count", {"--count", "dormitory"}, "3\n", "", 0},
    {"count with a limit", {"--count", "--limit", "2", "dormitory"}, "2\n", "", 0},
    {"contain, sorted into the line", {"-c", "MO", "dormitory"}, "dirty mo or\n", "", 0},
    {"contain twice", {"-c", "or", "-c", "mo", "dormitory"}, "dirty mo or\n", "", 0},
    {"contain counts as a word", {"-c", "mo", "-w", "2", "dormitory"}, "", "", 0},
    {"contain all the letters", {"-c", "dirtyroom", "dormitory"}, "dirtyroom\n", "", 0},
    // a word used more than once, each multiset of words once
    {"repeats", {"abab"}, "ab ab\nab ba\nba ba\n", "", 0},
    {"threads give the same bytes", {"-j", "3", "dormitory"}, "dormitory\ndirty room\ndirty mo or\n", "", 0},
    {"no anagram", {"xyz"}, "", "", 0},
    {"contain the phrase lacks",
     {"-c", "zoo", "dormitory"},
     "",
     "muddle-phrase: no anagram holds 'zoo': the phrase lacks its letters\n",
     0},
    {"contain the phrase lacks, counted",
     {"--count", "-c", "dormitory", "-c", "mo", "dormitory"},
     "0\n",
     "muddle-phrase: no anagram holds 'mo': the phrase lacks its letters\n",
     0},
    {"more contain words than words",
     {"-w", "1", "-c", "mo", "-c", "or", "dormitory"},
     "",
     "muddle-phrase: no anagram: more --contain words than --max-words\n",
     0},
    {"version", {"--version"}, "muddle-phrase 1.0\n", "", 0, false},
    {"no phrase", {}, "", std::string("muddle-phrase: no phrase given\n") + TRY, 1, false},
    {"no letters",
     {"--", "-'!"},
     "",
     std::string("muddle-phrase: the phrase has no letters\n") + TRY,
     1,
     false},
    {"a digit",
     {"dorm1"},
     "",
     std::string("muddle-phrase: invalid character '1' in the phrase 'dorm1'\n") + TRY,
     1,
     false},
    {"a byte that starts no UTF-8 character",
     {"caf\xff"},
     "",
     std::string("muddle-phrase: invalid character '\\xff' in the phrase 'caf\xff'\n") + TRY,
     1,
     false},
    {"a control byte",
     {"a\nb"},
     "",
     std::string("muddle-phrase: invalid character '\\x0a' in the phrase 'a\nb'\n") + TRY,
     1,
     false},
    {"too many of a letter",
     {std::string(128, 'e')},
     "",
     std::string("muddle-phrase: the phrase holds more than 127 of the letter 'e'\n") + TRY,
     1,
     false},
    {"zero words",
     {"-w", "0", "ab"},
     "",
     std::string("muddle-phrase: option '-w' wants a number from 1 to 2147483647, not '0'\n") + TRY,
     1,
     false},
    {"not a number",
     {"--threads=4x", "ab"},
     "",
     std::string("muddle-phrase: option '--threads' wants a number from 1 to 1024, not '4x'\n") + TRY,
     1,
     false},
    {"a sign",
     {"-l", "-3", "ab"},
     "",
     std::string("muddle-phrase: option '-l' wants a number from 1 to 9223372036854775807, not '-3'\n") + TRY,
     1,
     false},
    {"too large",
     {"-n", "99999999999", "ab"},
     "",
     std::string("muddle-phrase: option '-n' wants a number from 1 to 2147483647, not '99999999999'\n") + TRY,
     1,
     false},
    {"unknown short option",
     {"-q", "ab"},
     "",
     std::string("muddle-phrase: unknown option '-q'\n") + TRY,
     1,
     false},
    {"unknown long option",
     {"--bogus", "ab"},
     "",
     std::string("muddle-phrase: unknown option '--bogus'\n") + TRY,
     1,
     false},
    {"missing value",
     {"ab", "-w"},
     "",
     std::string("muddle-phrase: option '-w' needs a value\n") + TRY,
     1,
     false},
    {"contain not a word",
     {"-c", "a1", "ab"},
     "",
     std::string("muddle-phrase: invalid character '1' in the -c argument 'a1'\n") + TRY,
     1,
     false},
    {"dict and word list",
     {"-d", ".", "-f", "w", "ab"},
     "",
     std::string("muddle-phrase: --dict and --word-list cannot be used together\n") + TRY,
     1,
     false},
    {"missing word list",
     {"-f", "nothere.txt", "ab"},
     "",
     "muddle-phrase: nothere.txt: No such file or directory\n",
     1,
     false},
    {"missing dictionary",
     {"-d", "nothere", "ab"},
     "",
     "muddle-phrase: nothere: No such file or directory\n",
     1,
     false},
    {"no dictionary files",
     {"-d", ".", "ab"},
     "",
     "muddle-phrase: .: no dictionary files (size2.dic, size3.dic, ...)\n",
     1,
     false},
};

TEST(PhraseCli, CasesByteForByte)
{
    for (const PhraseCase& c : CASES) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        std::vector<std::string> args = c.args;
        if (c.dict) {
            write_dictionaries(dir.path(), DORM_WORDS, 10);
            args.insert(args.begin(), {"-d", dir.path()});
        }
        const RunResult r = run_program(MUDDLE_PHRASE_PATH, args, dir.path());
        EXPECT_EQ(c.out, r.out);
        EXPECT_EQ(c.err, r.err);
        EXPECT_EQ(c.status, r.status);
    }
}

TEST(PhraseCli, HelpListsEveryOption)
{
    TempDir dir;
    const RunResult r = run_program(MUDDLE_PHRASE_PATH, {"--help"}, dir.path());
    EXPECT_EQ(0, r.status);
    EXPECT_EQ("", r.err);
    EXPECT_EQ(0u, r.out.find("Usage: muddle-phrase [OPTION]... PHRASE...\n"));
    for (const char* option :
         {"--max-words N", "--min-length N", "--max-length N", "--contain WORDS", "--used LETTERS",
          "--exclude WORDS", "--words", "--lengths LIST", "--pattern TEXT", "--limit N", "--count",
          "--level N", "--best N", "--dict DIR", "--word-list FILE", "--threads N", "--help", "--version"})
        EXPECT_NE(std::string::npos, r.out.find(option)) << option;
}

std::string usage(const std::string& problem)
{
    return "muddle-phrase: " + problem + "\n" + TRY;
}

// The cases of what a person comes for besides the plain search: words of
// one letter, UTF-8 text, the words the letters spell, letters already
// used, words left out, several words to --contain, word lists with names.
// With `list` empty, the dictionary is DORM_WORDS with "a" and "i" in
// size1.dic, before the arguments; else the words.txt holding `list`.
struct AnswerCase {
    const char* name;
    std::vector<std::string> args;
    std::string out;
    std::string err = "";
    int status = 0;
    std::string list = "";
};

const char ALL_DORM[] = "dormitory\ndirty room\ndirty mo or\n";
const char NO_WORDS[] = "muddle-phrase: words.txt: no words (one word a line)\n";

const AnswerCase ANSWER_CASES[] = {
    // one-letter words are words unless -n says otherwise
    {"one-letter words", {"dirty room a"}, "dormitory a\ndirty room a\ndirty mo or a\n"},
    {"-n 2 leaves them out", {"-n", "2", "dirty room a"}, ""},
    // --words: longest first, ties alphabetical, after -n, -m, --exclude
    {"words", {"--words", "dormitory"}, "dormitory\ndirty\nroom\nmo\nor\ni\n"},
    {"words within bounds", {"--words", "-n2", "-m", "5", "-x", "room", "dormitory"}, "dirty\nmo\nor\n"},
    {"words of the letters left", {"--words", "-u", "dirt", "-c", "my", "dormitory"}, "or\n"},
    {"words limited", {"--words", "-l", "2", "dormitory"}, "dormitory\ndirty\n"},
    {"words counted", {"--words", "--count", "dormitory"}, "6\n"},
    // --used letters come out of the phrase and are not printed
    {"used", {"-u", "dirty", "dormitory"}, "room\nmo or\n"},
    {"used repeated, folded, punctuation passed over",
     {"-u", "Di-r", "--used=t\xc3\xbd", "dormitory"},
     "room\nmo or\n"},
    {"used and contain take all", {"-u", "dirty", "-c", "room", "dormitory"}, "room\n"},
    {"used the phrase lacks",
     {"-u", "xyz", "dormitory"},
     "",
     "muddle-phrase: no anagram: the phrase lacks the used letters 'xyz'\n"},
    {"used the phrase lacks, counted",
     {"--count", "-u", "Do D", "dormitory"},
     "0\n",
     "muddle-phrase: no anagram: the phrase lacks the used letters 'dod'\n"},
    {"used takes every letter",
     {"-u", "dormitory", "dormitory"},
     "",
     "muddle-phrase: no anagram: the used letters are all the phrase's letters\n"},
    // --exclude: never a word of a line, but a --contain word all the same
    {"exclude", {"-x", "room", "dormitory"}, "dormitory\ndirty mo or\n"},
    {"exclude several, repeated", {"--exclude", "room dormitory", "-x", "MO", "dormitory"}, ""},
    {"exclude a contain word", {"-x", "room", "-c", "room", "dormitory"}, "dirty room\n"},
    // a --contain argument of several words, each counting towards -w
    {"contain several words", {"-c", "mo\tor", "dormitory"}, "dirty mo or\n"},
    {"contain words count as words", {"-w", "2", "-c", "or mo", "dormitory"}, ""},
    {"contain words and one more", {"-w", "3", "-c", "or mo", "dormitory"}, "dirty mo or\n"},
    {"more contain words than words",
     {"-w", "1", "-c", "or mo", "dormitory"},
     "",
     "muddle-phrase: no anagram: more --contain words than --max-words\n"},
    {"contain folded", {"-c", "D\xc3\xafrty", "dormitory"}, "dirty room\ndirty mo or\n"},
    {"contain with no letters", {"-c", "-", "dormitory"}, "", usage("no letters in the -c argument '-'"), 1},
    {"used with no letters", {"--used=", "dormitory"}, "", usage("no letters in the --used argument ''"), 1},
    {"exclude not a word",
     {"-x", "r\xce\xbb", "dormitory"},
     "",
     usage("invalid character U+03BB '\xce\xbb' in the -x argument 'r\xce\xbb'"),
     1},
    // UTF-8 phrases: accents folded, combining marks dropped, Unicode
    // punctuation and spaces passed over
    {"accents folded", {"D\xc3\xb6rmitory"}, ALL_DORM},
    {"a combining mark", {"do\xcc\x88rmitory"}, ALL_DORM},
    {"Unicode punctuation and spaces",
     {"\xe2\x80\x9c"
      "dirty\xc2\xa0ro\xe2\x80\x93om\xe2\x80\xa6\xe2\x80\x9d",
      "\xe2\x80\x98\xe2\x80\x94\xe2\x80\x99"},
     ALL_DORM},
    {"a letter with no base letter",
     {"\xce\xbborn"},
     "",
     usage("invalid character U+03BB '\xce\xbb' in the phrase '\xce\xbborn'"),
     1},
    {"a digit beyond ASCII",
     {"a\xc2\xb2"},
     "",
     usage("invalid character U+00B2 '\xc2\xb2' in the phrase 'a\xc2\xb2'"),
     1},
    {"a control character beyond ASCII",
     {"a\xc2\x85"},
     "",
     usage("invalid character U+0085 in the phrase 'a\xc2\x85'"),
     1},
    {"a cut sequence", {"caf\xc3"}, "", usage("invalid character '\\xc3' in the phrase 'caf\xc3'"), 1},
    {"an overlong form", {"\xc0\xaf"}, "", usage("invalid character '\\xc0' in the phrase '\xc0\xaf'"), 1},
    {"an overlong form of three bytes",
     {"\xe0\x80\xaf"},
     "",
     usage("invalid character '\\xe0' in the phrase '\xe0\x80\xaf'"),
     1},
    {"a surrogate", {"\xed\xa0\x80"}, "", usage("invalid character '\\xed' in the phrase '\xed\xa0\x80'"), 1},
    // word lists: one-letter words, names and accented words kept
    {"Voldemort", {"tom", "marvolo", "riddle"}, "voldemort lord am i\n", "", 0, "i\nam\nlord\nvoldemort\n"},
    {"Voldemort, capitalised",
     {"tom", "marvolo", "riddle"},
     "voldemort lord am i\n",
     "",
     0,
     "I\nam\nLord\nVoldemort\n"},
    {"an accented name", {"-w", "1", "zoe"}, "zoe\n", "", 0, "Zo\xc3\xab\n"},
    {"a list of no words", {"ab"}, "", NO_WORDS, 1, "Room's\n42\n \n"},
    {"an empty list", {"ab"}, "", NO_WORDS, 1, "\n"},
    {"words that do not fit", {"ab"}, "", "", 0, "xyz\n"},
};

// Blank tiles, enumerations and known letters, worked out by hand. A
// blank's letter is upper case where it stands last in the line.
const char RACK[] = "magnet\naugment\ngarment\nmagenta\nmagnate\nmontage\n";
const char TWO_BLANK_RACK[] = "trainees\nsardine\narsine\nsnare\nzebra\nzebras\n";

// `count` times `text`, joined by `between`.
std::string repeated(const std::string& text, int count, const std::string& between)
{
    std::string joined;
    for (int i = 0; i < count; ++i)
        joined += (i > 0 ? between : "") + text;
    return joined;
}

// Thirty a's and thirty b's in sixty one-letter places: one multiset of
// words, C(60, 30) orders.
const std::string SIXTY_ONES = repeated("1", 60, ",");
const std::string AB_THIRTY = repeated("ab", 30, "");

const AnswerCase SHAPED_CASES[] = {
    // --words: what the rack spells with its blank, which letter it became
    {"a rack with a blank",
     {"--words", "magnet?"},
     "aUgment\ngaRment\nmagentA\nmagnAte\nmOntage\nmagnet\n",
     "",
     0,
     RACK},
    // the second e of "trainees" is the blank's, not the first
    {"a rack with two blanks",
     {"--words", "aeinrs??"},
     "TraineEs\nsarDine\narsine\nZeBras\nsnare\nZeBra\n",
     "",
     0,
     TWO_BLANK_RACK},
    {"a rack's words counted", {"--words", "--count", "aeinrs??"}, "6\n", "", 0, TWO_BLANK_RACK},
    // every blank used: a word of the letters alone is no anagram
    {"a blank in an anagram", {"-w", "2", "dormit?ry"}, "dormitOry\ndirty roOm\n"},
    {"a blank counted", {"--count", "-w", "2", "dormit?ry"}, "2\n"},
    // enumerations: the words in the order of the lengths, each order once
    {"an enumeration", {"-e", "5,4", "dormitory"}, "dirty room\n"},
    {"an enumeration the other way", {"--lengths", "4-5", "dormitory"}, "room dirty\n"},
    {"an enumeration in parentheses", {"-e", "(2,5,2)", "dormitory"}, "mo dirty or\nor dirty mo\n"},
    {"an enumeration that allows two orders", {"-e", "2,2,5", "dormitory"}, "mo or dirty\nor mo dirty\n"},
    {"an enumeration with a blank", {"-e", "5,4", "dormit?ry"}, "dirty roOm\n"},
    // the same word as a contain word and a dictionary word: one order
    {"a contain word twice", {"-e", "2,2", "-c", "or", "roor"}, "or or\n"},
    // the orders of one multiset of words, counted without listing them,
    // and listed only up to the limit
    {"the orders of many one-letter words counted",
     {"--count", "-e", SIXTY_ONES, AB_THIRTY},
     "118264581564861424\n",
     "",
     0,
     "a\nb\n"},
    {"the orders of many one-letter words limited",
     {"-l", "2", "-e", SIXTY_ONES, AB_THIRTY},
     repeated("a", 30, " ") + " " + repeated("b", 30, " ") + "\n" + repeated("a", 29, " ") + " b a " +
         repeated("b", 29, " ") + "\n",
     "",
     0,
     "a\nb\n"},
    // patterns: known letters by position, words between blanks, commas,
    // hyphens
    {"a pattern", {"-p", ".i... .o..", "dormitory"}, "dirty room\n"},
    {"a pattern of hyphens and commas", {"-p", "M.,d....-O.", "dormitory"}, "mo dirty or\n"},
    // a pattern's letters read as the phrase's: accents folded
    {"a pattern with an accent", {"-p", "D.... .\xc3\x96..", "dormitory"}, "dirty room\n"},
    {"a pattern with an apostrophe",
     {"-p", "d'... ....", "dormitory"},
     "",
     usage("option '-p' wants a pattern such as '.i... .o..', not 'd'... ....'"),
     1},
    {"a pattern and the same lengths", {"-e", "5,4", "-p", "d.... ....", "dormitory"}, "dirty room\n"},
    // --words: the words that fit a word of the pattern
    {"a pattern with --words",
     {"--words", "-p", "r... .o", "dormitory"},
     "room\nmo\n",
     "",
     0,
     "or\nmo\nroom\nbird\n"},
    {"a pattern the phrase cannot fill",
     {"-p", "z.... ....", "dormitory"},
     "",
     "muddle-phrase: no anagram fits the pattern 'z.... ....': the phrase lacks its letters\n"},
    {"a pattern a blank fills", {"-p", "d.... ..z.", "dormitor?"}, ""},
    {"contain words of no length asked for",
     {"-e", "5,4", "-c", "mo", "dormitory"},
     "",
     "muddle-phrase: no anagram: the --contain words do not fit the lengths\n"},
    // classic crossword clues, each answer in the order of its enumeration
    {"astronomer (4,6)", {"-e", "4,6", "astronomer"}, "moon starer\n", "", 0, "starer\nmoon\nnoon\nastern\n"},
    {"the eyes (4,3)", {"-e", "(4,3)", "the eyes"}, "they see\n", "", 0, "see\nthey\nhey\nset\n"},
    {"a pattern of one word",
     {"-p", "l.......v", "leitmotiv"},
     "leitmotiv\n",
     "",
     0,
     "leitmotiv\nmotive\nlit\n"},
    // bad input
    {"a blank in a contain word",
     {"-c", "d?", "dormitory"},
     "",
     usage("invalid character '?' in the -c argument 'd?'"),
     1},
    {"an invalid character before a blank in a used argument",
     {"-u", "1?", "dormitory"},
     "",
     usage("invalid character '1' in the -u argument '1?'"),
     1},
    {"too many blanks",
     {"ab????"},
     "",
     usage("more than 3 blanks in an anagram search need --limit (--words takes any number)"),
     1},
    {"too many blanks, limited", {"-l", "1", "-w", "1", "ab????"}, "", "", 0},
    {"too many blanks even limited",
     {"-l", "1", "ab???????"},
     "",
     usage("more than 6 blanks in an anagram search (--words takes any number)"),
     1},
    {"any number of blanks for --words", {"--words", "-l", "1", "???????"}, "DIRTY\n"},
    {"lengths that do not add up",
     {"-e", "5,5", "dormitory"},
     "",
     usage("the lengths add up to 10 letters, the phrase has 9"),
     1},
    {"lengths not read",
     {"-e", "5,,4", "dormitory"},
     "",
     usage("option '-e' wants lengths such as 5,4, not '5,,4'"),
     1},
    {"a length of zero",
     {"--lengths=0,9", "dormitory"},
     "",
     usage("option '--lengths' wants lengths such as 5,4, not '0,9'"),
     1},
    {"a pattern not read",
     {"-p", ".i..  .o..", "dormitory"},
     "",
     usage("option '-p' wants a pattern such as '.i... .o..', not '.i..  .o..'"),
     1},
    {"a pattern and other lengths",
     {"-e", "4,5", "-p", ".i... .o..", "dormitory"},
     "",
     usage("the lengths of --lengths and --pattern differ"),
     1},
};

TEST(PhraseCli, BlanksLengthsAndPatternsByteForByte)
{
    for (const AnswerCase& c : SHAPED_CASES) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        std::vector<std::string> args = c.args;
        if (c.list.empty()) {
            write_dictionaries(dir.path(), DORM_WORDS, 10);
            args.insert(args.begin(), {"-d", dir.path()});
        } else {
            write_file(dir.file("words.txt"), c.list);
            args.insert(args.begin(), {"-f", "words.txt"});
        }
        const RunResult r = run_program(MUDDLE_PHRASE_PATH, args, dir.path());
        EXPECT_EQ(c.out, r.out);
        EXPECT_EQ(c.err, r.err);
        EXPECT_EQ(c.status, r.status);
    }
}

TEST(PhraseCli, AnswersByteForByte)
{
    for (const AnswerCase& c : ANSWER_CASES) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        std::vector<std::string> args = c.args;
        if (c.list.empty()) {
            write_dictionaries(dir.path(), DORM_WORDS, 10);
            write_dictionary_file(dir.path(), "size1.dic", {"a", "i"});
            args.insert(args.begin(), {"-d", dir.path()});
        } else {
            write_file(dir.file("words.txt"), c.list == "\n" ? "" : c.list);
            args.insert(args.begin(), {"-f", "words.txt"});
        }
        const RunResult r = run_program(MUDDLE_PHRASE_PATH, args, dir.path());
        EXPECT_EQ(c.out, r.out);
        EXPECT_EQ(c.err, r.err);
        EXPECT_EQ(c.status, r.status);
    }
}

// DORM_WORDS by level, commonest first in each file: or, ab, ba 10; room
// 10; dirty 20; mo 35; dormitory 50. So the anagrams of "dormitory" are,
// by their least common word: dirty room 20, dirty mo or 35, dormitory 50.
const std::vector<std::string> DORM_BY_LEVEL = {"room", "or", "ab", "ba", "dirty", "mo", "dormitory"};
const char DORM_LEVELS[] = "mkdict levels 1\n"
                           "size2.dic 10:3 35:1\n"
                           "size4.dic 10:1\n"
                           "size5.dic 20:1\n"
                           "size9.dic 50:1\n"
                           "end\n";

// With `levels` empty, the dictionary has no levels file.
struct LevelCase {
    const char* name;
    std::vector<std::string> args; // after "-d DIR"
    std::string out;
    std::string err = "";
    int status = 0;
    std::string levels = DORM_LEVELS;
};

const LevelCase LEVEL_CASES[] = {
    // best first by the least common word; ties as the full output orders them
    {"best", {"--best", "5", "dormitory"}, "dirty room\ndirty mo or\ndormitory\n"},
    {"best few", {"--best", "2", "-j", "3", "dormitory"}, "dirty room\ndirty mo or\n"},
    {"best of the words allowed", {"--best", "1", "--level", "35", "dormitory"}, "dirty room\n"},
    {"level", {"--level", "35", "dormitory"}, "dirty room\ndirty mo or\n"},
    {"level leaves out more", {"--level", "20", "dormitory"}, "dirty room\n"},
    {"level below every word", {"--level", "9", "dormitory"}, ""},
    {"level counts", {"--level", "35", "--count", "dormitory"}, "2\n"},
    {"words by level", {"--words", "--level", "20", "dormitory"}, "dirty\nroom\nor\n"},
    // --words --best: lowest level first, else longest first, then alphabetical
    {"best words", {"--words", "--best", "3", "dormitory"}, "room\nor\ndirty\n"},
    // no levels: every word of level 0, so --best N prints what --limit N does
    {"best without levels", {"--best", "2", "dormitory"}, "dormitory\ndirty room\n", "", 0, ""},
    {"level 0 without levels", {"--level", "0", "dormitory"}, ALL_DORM, "", 0, ""},
    {"best with a limit",
     {"--best", "2", "-l", "2", "dormitory"},
     "",
     usage("--best and --limit cannot be used together"),
     1},
    {"best with a count",
     {"--count", "--best", "2", "dormitory"},
     "",
     usage("--best and --count cannot be used together"),
     1},
    {"best of none",
     {"--best", "0", "dormitory"},
     "",
     usage("option '--best' wants a number from 1 to 9223372036854775807, not '0'"),
     1},
    {"level too high",
     {"--level", "4294967296", "dormitory"},
     "",
     usage("option '--level' wants a number from 0 to 4294967295, not '4294967296'"),
     1},
    {"a spoiled levels file",
     {"dormitory"},
     "",
     "muddle-phrase: ./mkdict.levels: not a levels file that mkdict wrote\n",
     1,
     "mkdict levels 1\nsize2.dic 35:1 10:3\nend\n"},
};

TEST(PhraseCli, LevelsByteForByte)
{
    for (const LevelCase& c : LEVEL_CASES) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        write_dictionaries(dir.path(), c.levels.empty() ? DORM_WORDS : DORM_BY_LEVEL, 10);
        if (!c.levels.empty())
            write_file(dir.file("mkdict.levels"), c.levels);
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), {"-d", "."});
        const RunResult r = run_program(MUDDLE_PHRASE_PATH, args, dir.path());
        EXPECT_EQ(c.out, r.out);
        EXPECT_EQ(c.err, r.err);
        EXPECT_EQ(c.status, r.status);
    }
}

// Records the other programs never match are never used, and a word
// stored twice counts once.
TEST(PhraseCli, PassesOverSpoiledAndRepeatedRecords)
{
    TempDir dir;
    write_dictionaries(dir.path(), DORM_WORDS, 10);
    std::string room_wrong_sum = dictionary_record("room");
    room_wrong_sum[0] = static_cast<char>(room_wrong_sum[0] + 1);
    std::string moor_upper = dictionary_record("moor").substr(0, 2) + "mOor";
    write_file(dir.file("size4.dic"),
               room_wrong_sum + moor_upper + dictionary_record("room") + dictionary_record("room"));
    write_file(dir.file("size9.dic"), dictionary_record("dormitory") + dictionary_record("dormitory") + "xy");
    const RunResult r = run_program(MUDDLE_PHRASE_PATH, {"-d", dir.path(), "dormitory"}, dir.path());
    EXPECT_EQ("dormitory\ndirty room\ndirty mo or\n", r.out);
    EXPECT_EQ(0, r.status);
}

TEST(PhraseCli, UnreadableDictionaryFileIsNamed)
{
    TempDir dir;
    write_dictionaries(dir.path(), DORM_WORDS, 4);
    ASSERT_EQ(0, std::remove(dir.file("size3.dic").c_str()));
    ASSERT_EQ(0, mkdir(dir.file("size3.dic").c_str(), 0700));
    const RunResult r = run_program(MUDDLE_PHRASE_PATH, {"-d", dir.path(), "abab"}, dir.path());
    EXPECT_EQ("", r.out);
    EXPECT_EQ("muddle-phrase: " + dir.file("size3.dic") + ": Is a directory\n", r.err);
    EXPECT_EQ(1, r.status);
}

TEST(PhraseCli, WordListsByTheBuildRules)
{
    TempDir dir;
    // an apostrophe and a digit are skipped, capitals folded; blanks and a
    // CR around a word are not part of it; words of any length
    write_file(dir.file("words.txt"),
               "Room\nroom's\nr00m\n  room\t\r\nconversationalist\ndirty\nconversationalist\n");
    RunResult r = run_program(MUDDLE_PHRASE_PATH, {"-f", dir.file("words.txt"), "dirty room"}, dir.path());
    EXPECT_EQ("dirty room\n", r.out);
    EXPECT_EQ(0, r.status);
    r = run_program(MUDDLE_PHRASE_PATH, {"--word-list", dir.file("words.txt"), "conversationalist"},
                    dir.path());
    EXPECT_EQ("conversationalist\n", r.out);
    // several lists, standard input among them
    write_file(dir.file("more.txt"), "mo\nor\n");
    r = run_program(
        "/bin/sh",
        {"-c", std::string("exec ") + MUDDLE_PHRASE_PATH + " -f words.txt -f - dormitory < more.txt"},
        dir.path());
    EXPECT_EQ("dirty room\ndirty mo or\n", r.out);
    EXPECT_EQ("", r.err);
    // standard input of no words is named as such
    r = run_program(
        "/bin/sh",
        {"-c", std::string("exec ") + MUDDLE_PHRASE_PATH + " -f words.txt -f - dormitory < /dev/null"},
        dir.path());
    EXPECT_EQ("", r.out);
    EXPECT_EQ("muddle-phrase: standard input: no words (one word a line)\n", r.err);
    EXPECT_EQ(1, r.status);
}

TEST(PhraseCli, WordListsEndLinesAsTheBuildDoes)
{
    TempDir dir;
    // a byte-order mark before the first word; lone CRs as line ends
    write_file(dir.file("words.txt"), "\xef\xbb\xbf"
                                      "dirty\rroom\rmoor");
    const RunResult r =
        run_program(MUDDLE_PHRASE_PATH, {"-f", dir.file("words.txt"), "dormitory"}, dir.path());
    EXPECT_EQ("dirty moor\ndirty room\n", r.out);
    EXPECT_EQ("", r.err);
    EXPECT_EQ(0, r.status);
}

TEST(PhraseCli, ReadsDictionaryFilesOfAnyLength)
{
    TempDir dir;
    write_dictionaries(dir.path(), {"or"}, 10);
    write_dictionary_file(dir.path(), "size17.dic", {"conversationalist"});
    write_dictionary_file(dir.path(), "size19.dic", {"conversationalistor"});
    const RunResult r =
        run_program(MUDDLE_PHRASE_PATH, {"-d", dir.path(), "conversationalist or"}, dir.path());
    EXPECT_EQ("conversationalistor\nconversationalist or\n", r.out);
}

TEST(PhraseCli, DictionaryFromTheEnvironmentOrBesideTheProgram)
{
    TempDir dir;
    write_dictionaries(dir.path(), DORM_WORDS, 10);
    ASSERT_EQ(0, setenv("MUDDLE_DICT", dir.path().c_str(), 1));
    RunResult r = run_program(MUDDLE_PHRASE_PATH, {"abab"}, "/");
    EXPECT_EQ("ab ab\nab ba\nba ba\n", r.out);
    // an empty MUDDLE_DICT is not set: the build's dict/
    ASSERT_EQ(0, setenv("MUDDLE_DICT", "", 1));
    r = run_program(MUDDLE_PHRASE_PATH, {"-w", "2", "dormitory"}, "/");
    ASSERT_EQ(0, unsetenv("MUDDLE_DICT"));
    EXPECT_EQ(0u, r.out.find("dormitory\n")) << r.err;
    EXPECT_NE(std::string::npos, r.out.find("\ndirty room\n"));
    EXPECT_EQ(0, r.status);
}

// An output of many pieces, gathered and written by several threads, is
// one order: the same whatever the threads, and a limit gives its first
// lines.
TEST(PhraseCli, LongOutputKeepsOneOrder)
{
    TempDir dir;
    std::vector<std::string> words;
    const std::string letters = "aeiorst";
    for (char a : letters)
        for (char b : letters) {
            words.push_back({a, b});
            for (char c : letters)
                words.push_back({a, b, c});
        }
    write_dictionaries(dir.path(), words, 10);
    const RunResult all = run_program(MUDDLE_PHRASE_PATH, {"-d", ".", "-j", "4", "aeiorstaeio"}, dir.path());
    ASSERT_EQ(0, all.status);
    ASSERT_GT(all.out.size(), 1000000u);
    EXPECT_EQ(all.out,
              run_program(MUDDLE_PHRASE_PATH, {"-d", ".", "-j", "1", "aeiorstaeio"}, dir.path()).out);
    for (const char* threads : {"1", "3", "8"}) {
        for (std::size_t limit : {30000, 150000, 400000}) {
            SCOPED_TRACE(std::string(threads) + " threads, limit " + std::to_string(limit));
            std::size_t end = 0;
            for (std::size_t line = 0; line < limit; ++line)
                end = all.out.find('\n', end) + 1;
            const RunResult first = run_program(
                MUDDLE_PHRASE_PATH, {"-d", ".", "-j", threads, "-l", std::to_string(limit), "aeiorstaeio"},
                dir.path());
            EXPECT_TRUE(first.out == all.out.substr(0, end)) << "the first " << limit << " lines differ";
        }
    }
}

// Lines whose words come in another order than their signatures: a word
// of one signature goes before or after the others by its spelling, at
// any number of words, a contain word among them.
struct ManyWordsCase {
    const char* name;
    std::vector<std::string> args;
    std::string out;
};

const ManyWordsCase MANY_WORDS_CASES[] = {
    // eight words, the most written without a general sort
    {"eight", {"aqbcdefghijklmno"}, "aq bc de fg hi jk lm no\nbc de fg hi jk lm no qa\n"},
    // nine words and more take the general sort
    {"nine", {"aqbcdefghijklmnopr"}, "aq bc de fg hi jk lm no pr\nbc de fg hi jk lm no pr qa\n"},
    // a signature twice: its words in ascending order, each pair once
    {"nine, one signature twice",
     {"aqaqbcdefghijklmno"},
     "aq aq bc de fg hi jk lm no\naq bc de fg hi jk lm no qa\nbc de fg hi jk lm no qa qa\n"},
    // a contain word sorted in with the others
    {"ten with a contain word",
     {"-c", "st", "aqbcdefghijklmnoprst"},
     "aq bc de fg hi jk lm no pr st\nbc de fg hi jk lm no pr qa st\n"},
    {"seven with a contain word",
     {"-c", "lm", "aqbcdefghijklm"},
     "aq bc de fg hi jk lm\nbc de fg hi jk lm qa\n"},
};

// Runs each case with the dictionary of `dir` and at most `words` words.
template <std::size_t N>
void expect_many_words_cases(const TempDir& dir, const char* words, const ManyWordsCase (&cases)[N])
{
    for (const ManyWordsCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = {"-d", ".", "-w", words};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const RunResult r = run_program(MUDDLE_PHRASE_PATH, args, dir.path());
        EXPECT_EQ(c.out, r.out);
        EXPECT_EQ("", r.err);
        EXPECT_EQ(0, r.status);
    }
}

TEST(PhraseCli, LinesOfManyWordsInWordOrder)
{
    TempDir dir;
    write_dictionaries(dir.path(), {"aq", "qa", "bc", "de", "fg", "hi", "jk", "lm", "no", "pr", "st"}, 10);
    expect_many_words_cases(dir, "12", MANY_WORDS_CASES);
}

// Words of 15 to 17 letters, the longest a line of their number of words
// can hold beside one-letter words, with and without a contain word: each
// spelled whole with its blank.
TEST(PhraseCli, LongestWordsOfALineSpelledWhole)
{
    TempDir dir;
    write_dictionaries(dir.path(), {"abcdefghijklmno", "abcdefghijklmnop", "abcdefghijklmnopq", "rs"}, 17);
    write_dictionary_file(dir.path(), "size1.dic", {"x", "y", "z"});
    const ManyWordsCase cases[] = {
        {"a word of 16 letters and one of 1", {"abcdefghijklmnopx"}, "abcdefghijklmnop x\n"},
        {"a word of 17 letters and one of 1", {"abcdefghijklmnopqx"}, "abcdefghijklmnopq x\n"},
        {"a word of 15 letters and two of 1", {"abcdefghijklmnoxy"}, "abcdefghijklmno x y\n"},
        {"a word of 16 letters and two of 1", {"abcdefghijklmnopxy"}, "abcdefghijklmnop x y\n"},
        {"a contain word of 16 letters",
         {"-c", "abcdefghijklmnop", "abcdefghijklmnopxy"},
         "abcdefghijklmnop x y\n"},
        {"a contain word beside one of 16 letters",
         {"-c", "rs", "abcdefghijklmnopxyrs"},
         "abcdefghijklmnop rs x y\n"},
    };
    expect_many_words_cases(dir, "4", cases);
}

// One multiset of two words with 813 million lines, 40320 anagrams of
// "abcdefgh" twice: a limit ends it at once, after its first lines, within
// the room of the lines gathered.
TEST(PhraseCli, LimitEndsALargeMultiset)
{
    TempDir dir;
    std::string word = "abcdefgh";
    std::vector<std::string> words;
    do
        words.push_back(word);
    while (std::next_permutation(word.begin(), word.end()));
    write_dictionaries(dir.path(), words, 10);
    for (const char* threads : {"1", "4"}) {
        SCOPED_TRACE(std::string(threads) + " threads");
        const RunResult r = run_program(
            MUDDLE_PHRASE_PATH, {"-d", ".", "-j", threads, "-l", "3", "abcdefghabcdefgh"}, dir.path());
        EXPECT_EQ("abcdefgh abcdefgh\nabcdefgh abcdefhg\nabcdefgh abcdegfh\n", r.out);
        EXPECT_EQ("", r.err);
        EXPECT_EQ(0, r.status);
    }
}

TEST(PhraseCli, FullOutputDevice)
{
    TempDir dir;
    write_dictionaries(dir.path(), DORM_WORDS, 10);
    RunOptions to_full;
    to_full.stdout_path = "/dev/full";
    const RunResult r = run_program(MUDDLE_PHRASE_PATH, {"-d", dir.path(), "dormitory"}, dir.path(), to_full);
    EXPECT_EQ("muddle-phrase: cannot write standard output: No space left on device\n", r.err);
    EXPECT_EQ(1, r.status);
}

// A file that cannot grow past 512 bytes keeps only whole lines.
TEST(PhraseCli, FailedWriteLeavesOnlyWholeLines)
{
    TempDir dir;
    write_dictionaries(dir.path(), {"abc", "acb", "bac", "bca", "cab", "cba"}, 10);
    const std::string all = run_program(MUDDLE_PHRASE_PATH, {"-d", ".", "abcabcabc"}, dir.path()).out;
    ASSERT_GT(all.size(), 512u);
    const RunResult r = run_program("/bin/sh",
                                    {"-c", std::string("trap '' XFSZ; ulimit -f 1; exec ") +
                                               MUDDLE_PHRASE_PATH + " -d . abcabcabc > out.txt"},
                                    dir.path());
    EXPECT_EQ("muddle-phrase: cannot write standard output: File too large\n", r.err);
    EXPECT_EQ(1, r.status);
    std::ifstream in(dir.file("out.txt"));
    std::stringstream text;
    text << in.rdbuf();
    const std::string written = text.str();
    EXPECT_EQ(all.substr(0, 504), written);
}

} // namespace
