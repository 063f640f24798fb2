#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "dict/dictionary.h"
#include "search.h"

// A search with blanks, an enumeration or a pattern: the anagrams of
// `search.letters` and `blanks` blanks, each blank any one letter, every
// letter and every blank used. `search.words` may hold words that need
// more blanks than there are; they are passed over.
struct ShapedSearch {
    PhraseSearch search;
    int blanks = 0;                   // blanks left for dictionary words
    LetterCounts answer_letters{};    // the letters of a whole line that are not blanks
    bool blanks_shown = false;        // whether the phrase had blanks, for --used and --contain too
    std::vector<int> lengths;         // the words' lengths in order, contain words included; empty for any
    std::vector<std::string> pattern; // per word, letters and '.'; empty for none
};

// The letters of `line` (lower-case words, blanks between them) that are
// beyond `letters`, turned to upper case, the last occurrences of each
// letter in the line: a blank's letter is shown where it was put last.
void show_blanks(char* line, std::size_t size, const LetterCounts& letters);

// Whether `word` fits `pattern` letter by letter ('.' any letter).
bool fits_pattern(std::string_view word, const std::string& pattern);

// Prints every anagram as run_search() does, but: each multiset of words
// once, and with a pattern or enumeration each order of its words that
// fits, in that order; the letters of blanks in upper case as
// show_blanks() tells.
void run_shaped_search(const ShapedSearch& shaped);
