#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dict/dictionary.h"

// --progress, --no-progress or neither.
enum class ProgressChoice { AUTO, ON, OFF };

// A command line of muddle-phrase, read. Letters and words are read as
// phrase_text.h says, folded to lower case 'a' to 'z'.
struct PhraseOptions {
    bool help = false;
    bool version = false;
    LetterCounts letters{};           // the letters of all PHRASE arguments
    int blanks = 0;                   // the '?' of all PHRASE arguments: one letter each
    int max_words = 4;                // -w: most words in an anagram, --contain words included
    int min_length = 1;               // -n: shortest word used
    int max_length = 1 << 30;         // -m: longest word used
    std::vector<std::string> contain; // -c: words every anagram holds
    std::string used;                 // -u: letters taken from the phrase, in order given
    std::vector<std::string> exclude; // -x: words never used
    bool list_words = false;          // --words: print the words instead of anagrams
    long long limit = -1;             // -l: most anagrams printed, -1 for all
    bool count = false;               // --count: print how many instead
    long long best = -1;              // --best: the most anagrams printed, best first; -1 for all in order
    std::uint32_t max_level = UINT32_MAX;           // --level: no word of a higher level
    std::string dict_dir;                           // -d, empty when not given
    std::vector<std::string> word_lists;            // -f, in order; "-" is standard input
    int threads = 0;                                // -j, 0 for one per core
    ProgressChoice progress = ProgressChoice::AUTO; // the last of --progress and --no-progress
    std::vector<int> lengths;         // -e, or the pattern's: the words' lengths in order; empty for any
    std::vector<std::string> pattern; // -p: per word, its letters with '.' where unknown; empty for none
    std::string pattern_text;         // -p as typed
};

// The largest count of any one letter that a phrase may hold, and of its
// blanks.
constexpr int MOST_OF_ONE_LETTER = 127;

// The most blanks an anagram search takes without --limit: every word of
// up to that many letters fits the blanks left when the phrase's letters
// are used up, and the anagrams multiply with each one more.
constexpr int MOST_BLANKS = 3;

// The most blanks an anagram search takes with --limit: the search tries
// each multiset of letters the blanks may be, and those of 7 blanks take
// over 100 MB.
constexpr int MOST_LIMITED_BLANKS = 6;

// Reads the arguments after the program name, options and phrase words in
// any order, by the rules of dict/command_line.h. A usage error ends the
// run with "muddle-phrase: PROBLEM\nTry 'muddle-phrase --help'.\n" on
// standard error and status 1; so do --best with --limit or --count, an
// enumeration or pattern that cannot be read, --lengths and --pattern of
// different lengths, and more than MOST_BLANKS blanks in an anagram search
// without --limit, more than MOST_LIMITED_BLANKS with it.
PhraseOptions parse_phrase_command_line(int argc, char** argv);
