#pragma once

#include <string>
#include <string_view>

#include "dictionary.h"

// The names of the dictionary files, for every length the format allows.

// The name of the file of `length`, written into `name`: "sizeN.dic", N in
// decimal without leading zeros, for SHORTEST_FILE_LENGTH (1) to
// MAX_DICTIONARY_LENGTH; the empty name for any other length, which has no
// file.
constexpr void dictionary_name_of(int length, char (&name)[DictionaryNames::NAME_BYTES])
{
    for (char& c : name)
        c = '\0';
    if (length < SHORTEST_FILE_LENGTH || length > MAX_DICTIONARY_LENGTH)
        return;
    int at = 0;
    for (char c : {'s', 'i', 'z', 'e'})
        name[at++] = c;
    if (length >= 10)
        name[at++] = static_cast<char>('0' + length / 10);
    name[at++] = static_cast<char>('0' + length % 10);
    for (char c : {'.', 'd', 'i', 'c'})
        name[at++] = c;
}

// The table DICT_NAMES holds, made by dictionary_name_of(): from
// SHORTEST_WORD_LENGTH on, since muddle, muddle-small and gleaner, which
// look names up there, read no one-letter words.
constexpr DictionaryNames make_dictionary_names()
{
    DictionaryNames table{};
    for (int length = SHORTEST_WORD_LENGTH; length <= MAX_DICTIONARY_LENGTH; ++length)
        dictionary_name_of(length, table.names[length]);
    return table;
}

// The file name of `length`, 1 to MAX_DICTIONARY_LENGTH: "size4.dic".
std::string dictionary_name(int length);

// The file of `length` in `dir`, joined by a slash: "dir/size4.dic".
std::string dictionary_path(const std::string& dir, int length);

// The word length that the last component of `path` names ("size4.dic" in
// "any/dir/size4.dic" gives 4), or 0 when it is no dictionary file name:
// only the names that dictionary_name() gives count, size1.dic included.
int length_from_name(std::string_view path);
