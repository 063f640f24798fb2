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
    std::vector<std::string> inputs; // word lists; "-" is standard input
};

// `mkdict build`: reads every input (standard input when there is none),
// then puts the dictionary in place in output_dir with install_dictionary:
// size2.dic to size10.dic (to sizeN.dic when max_length N is below 10) and
// the longer lengths up to the longest word kept, and their build record.
// The summary of words per length goes to standard error, with a note when
// the dictionary stops short of muddle's and gleaner's lengths. A failure,
// or no word kept, ends the run with the dictionary that was there before.
void run_build(const BuildOptions& options);
