#pragma once

#include <string>
#include <vector>

#include "dict/dictionary.h"

// Which words a search may use: those of min_length to max_length letters
// that `letters` can spell.
struct WordBound {
    LetterCounts letters;
    int min_length;
    int max_length;
};

// The words within `bound` of every dictionary file sizeN.dic in `dir`,
// each once, longest first and one length in alphabetical order. Records with a byte outside 'a' to 'z'
// or a wrong letter sum are left out, as the other programs never match
// them. Ends the run with "muddle-phrase: DIR: REASON\n" when the directory
// cannot be read or holds no dictionary file, and "muddle-phrase: FILE:
// REASON\n" when a dictionary file cannot be read.
std::vector<std::string> dictionary_words(const std::string& dir, const WordBound& bound);

// The words within `bound` of the word lists `paths` ("-" is standard
// input), read by mkdict build's rules, each once, longest first and one
// length in alphabetical order.
// Ends the run with "muddle-phrase: FILE: REASON\n" when a list cannot be read.
std::vector<std::string> word_list_words(const std::vector<std::string>& paths, const WordBound& bound);

// The dictionary directory of a run given neither --dict nor --word-list:
// $MUDDLE_DICT when set and not empty, else dict/ beside the program when
// it is a directory (a build tree), else ../share/muddle/dict from the
// program's directory (an installation).
std::string default_dictionary_dir();
