#pragma once

#include <string>
#include <vector>

// Makes `dir` and its parents when missing; ends the run with
// "mkdict: DIR: REASON\n" when that fails or `dir` is no directory.
void make_output_directory(const std::string& dir);

// Replaces the dictionary in the existing directory `dir` with size2.dic to
// size`longest`.dic, file n holding the records of files[n] in order;
// files[n] may be empty, giving an empty file. Regular files of longer
// lengths, up to MAX_DICTIONARY_LENGTH, left from an earlier build are
// removed, so that `dir` holds a single dictionary.
//
// Each file is written under a temporary name in `dir` first. Only when all
// are complete, holding a lock on `dir` so that builds into it take turns,
// is each earlier file given a second name (a hard link, or a copy where
// none may be made) and the new files renamed over the old names;
// when one step fails, the steps done are undone from those second names.
// On any failure the run ends with "mkdict: PATH: REASON\n", the temporary
// files removed and `dir` holding the files it held before; should undoing
// fail too, one more line for each file that stays new says where its
// earlier file is.
void write_dictionary(const std::string& dir, const std::vector<std::vector<std::string>>& files,
                      int longest);
