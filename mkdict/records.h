#pragma once

#include <string>
#include <vector>

// Dictionary records as dict/dictionary.h describes them, made with the
// programs' own letter-sum code, in files sizeN.dic for any N from 2 to
// MAX_DICTIONARY_LENGTH: the programs read their own lengths of these (up
// to 10 or 8), other readers every file there is.

// The longest word, and so the longest sizeN.dic, that mkdict writes,
// checks, lists and names; well above any English word. The letter sum of
// so many letters, at most 25 * 64 = 1600, fits its 16 bits.
constexpr int MAX_DICTIONARY_LENGTH = 64;

// The longest length that muddle and gleaner read: a build writes every file
// up to this one, empty or not.
constexpr int PROGRAMS_MAX_LENGTH = 10;

// The record of `word`, which holds only letters 'a' to 'z'.
std::string encode_record(const std::string& word);

// The contents of a dictionary file holding `words`, in their order.
std::string encode_records(const std::vector<std::string>& words);

// The file name of the dictionary of `length` (2 to MAX_DICTIONARY_LENGTH):
// "size4.dic".
std::string dictionary_name(int length);

// The dictionary file of `length` in `dir`: "dir/size4.dic".
std::string dictionary_path(const std::string& dir, int length);

// The word length that the last component of `path` names ("size4.dic" in
// "any/dir/size4.dic" gives 4), or 0 when it is no dictionary file name:
// the number written as dictionary_path writes it, 2 to
// MAX_DICTIONARY_LENGTH.
int length_from_name(const std::string& path);
