#pragma once

#include <string>
#include <vector>

// Dictionary records as dict/dictionary.h describes them, made and named
// with the programs' own letter-sum code and file names.

// The record of `word`, which holds only letters 'a' to 'z'.
std::string encode_record(const std::string& word);

// The contents of a dictionary file holding `words`, in their order.
std::string encode_records(const std::vector<std::string>& words);

// The name of the dictionary file of `length` (2 to MAX_WORD_LENGTH) in
// `dir`: "dir/size4.dic".
std::string dictionary_path(const std::string& dir, int length);

// The word length that the last component of `path` names ("size4.dic" in
// "any/dir/size4.dic" gives 4), or 0 when it is no dictionary file name.
int length_from_name(const std::string& path);
