#pragma once

#include <string>
#include <string_view>

#include "dictionary.h"

// The rules by which a word list is read, one word a line: mkdict build
// makes dictionaries by them and muddle-phrase reads --word-list files by
// them, both with the one longest word, MAX_DICTIONARY_LENGTH.

// What the builder does with one line of a word list.
enum class LineVerdict {
    KEPT,         // a word of min_length to max_length letters 'a' to 'z', after folding
    BLANK,        // empty or only blanks: passed over and not counted
    UPPER_CASE,   // only letters, some of them upper case, and folding is off
    OTHER_BYTE,   // holds an apostrophe, a digit, an inner blank, an accented
                  // letter that is not folded or any other byte that is not
                  // 'a' to 'z' or 'A' to 'Z'
    WRONG_LENGTH, // a word of letters, but shorter than min_length or longer than max_length
};

struct FilterRules {
    int max_length = MAX_DICTIONARY_LENGTH; // longest word kept, 2 to MAX_DICTIONARY_LENGTH
    bool fold_case = false;                 // fold 'A' to 'Z' to lower case instead of skipping the word
    // Read the line as UTF-8 and write each Latin letter with a diacritic
    // (U+00C0 to U+017F) as its base letters, "é" as "e", "ß" as "ss", "Æ"
    // as "AE", dropping combining marks (U+0300 to U+036F); a letter folded
    // to upper case then counts as one.
    bool fold_accents = false;
    int min_length = SHORTEST_WORD_LENGTH; // shortest word kept: 2, or 1 for mkdict's size1.dic
};

struct FilteredLine {
    LineVerdict verdict;
    std::string word; // the word to store when the verdict is KEPT, else empty
};

// The base letters that folding accents writes for the character `code`,
// in its case: "e" for U+00E9 é, "ss" for U+00DF ß, "AE" for U+00C6 Æ, for
// each Latin letter with a diacritic (U+00C0 to U+017F); "" for a
// combining mark (U+0300 to U+036F), which is dropped; null for any other
// character from U+0080 up, the signs × and ÷ among them. mkdict build and
// muddle-phrase's phrases fold by this one table.
const char* folded_accent(char32_t code);

// Judges one line of a word list, `line` holding no line end but perhaps a
// CR before one: a CR at its end is dropped, then the blanks (spaces and
// tabs) at both ends. A line that fails several rules gets the first of
// OTHER_BYTE, UPPER_CASE, WRONG_LENGTH. The length is that of the word as
// stored, after folding.
FilteredLine filter_line(std::string_view line, const FilterRules& rules);
