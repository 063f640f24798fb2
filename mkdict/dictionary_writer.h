#pragma once

#include <string>
#include <vector>

// Makes `dir` and its parents when missing; ends the run with
// "mkdict: DIR: REASON\n" when that fails or `dir` is no directory.
void make_output_directory(const std::string& dir);

// Writes size2.dic to size`max_length`.dic into the existing directory
// `dir`, file n holding the records of files[n] in order; files[n] may be
// empty, giving an empty file. Each file is written under a temporary name
// in `dir` first; only when all are complete are they renamed to their
// names, replacing any earlier ones. Files of longer lengths, up to
// MAX_WORD_LENGTH, left from an earlier build are then removed, so `dir`
// holds a single dictionary. On any failure the run ends with
// "mkdict: PATH: REASON\n" and every temporary file is removed, leaving the
// files `dir` held before untouched (unless renaming itself fails part-way).
void write_dictionary(const std::string& dir, const std::vector<std::vector<std::string>>& files,
                      int max_length);
