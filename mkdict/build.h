#pragma once

#include <string>
#include <vector>

#include "dict/dictionary.h"

struct BuildOptions {
    std::string output_dir = ".";
    int max_length = MAX_WORD_LENGTH; // longest word kept, 2 to MAX_WORD_LENGTH
    bool fold_case = false;
    bool keep_duplicates = false;
    std::vector<std::string> inputs; // word lists; "-" is standard input
};

// `mkdict build`: reads every input (standard input when there is none),
// then writes the dictionary into output_dir and the summary of words per
// length to standard error. A failure ends the run before any dictionary
// file is replaced.
void run_build(const BuildOptions& options);
