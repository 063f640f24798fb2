#pragma once

#include <string>
#include <vector>

struct ListOptions {
    int length = 0;      // word length of every file; 0: from each file's name
    bool levels = false; // print each word's level from the mkdict.levels beside its file
    std::vector<std::string> files;
};

// `mkdict list`: prints the letters of every whole record of each file, in
// file order, one word a line ("word level" with levels). Bytes after the
// last whole record are passed over, as the programs do. Ends the run with
// status 1 when a file cannot be read or, without a length, its name is not
// sizeN.dic; with levels, also when the mkdict.levels in the file's
// directory cannot be read or does not give a level to each of its records.
void run_list(const ListOptions& options);
