#pragma once

#include <string>
#include <vector>

#include "dict/dictionary_names.h"

struct BuildOptions {
    std::string output_dir = ".";
    int max_length = MAX_DICTIONARY_LENGTH; // longest word kept, 2 to MAX_DICTIONARY_LENGTH
    bool fold_case = false;
    bool fold_accents = false;
    bool keep_duplicates = false;
    bool levels = false;             // each line "WORD LEVEL"; see run_build
    std::vector<std::string> inputs; // word lists; "-" is standard input
};

// `mkdict build`: reads every input (standard input when there is none),
// then puts the dictionary in place in output_dir with install_dictionary:
// size1.dic when a one-letter word is kept, size2.dic to size10.dic (to
// sizeN.dic when max_length N is below 10) and the longer lengths up to the
// longest word kept, and their build record.
//
// With levels, each line that is not blank ends with a blank and a level,
// decimal from 0 to 4294967295 (word_levels.h), and the rest of the line is
// read as a line of a plain list; a line without a level ends the run. The
// words of each length are written by level, lowest first, in input order
// within a level, and their levels into mkdict.levels. A repeated word
// keeps its first level, as it keeps its first place.
// The summary of words per length goes to standard error, with a note when
// the dictionary stops short of muddle's and gleaner's lengths. A failure,
// or no word kept, ends the run with the dictionary that was there before.
void run_build(const BuildOptions& options);
