#pragma once

#include <string>
#include <vector>

struct ListOptions {
    int length = 0; // word length of every file; 0: from each file's name
    std::vector<std::string> files;
};

// `mkdict list`: prints the letters of every whole record of each file, in
// file order, one word a line. Bytes after the last whole record are passed
// over, as the programs do. Ends the run with status 1 when a file cannot be
// read or, without a length, its name is not sizeN.dic.
void run_list(const ListOptions& options);
