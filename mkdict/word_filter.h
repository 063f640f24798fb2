#pragma once

#include <string>
#include <string_view>

// What the builder does with one line of a word list.
enum class LineVerdict {
    KEPT,         // a word of 2 to max_length letters 'a' to 'z', after folding
    BLANK,        // empty or only blanks: passed over and not counted
    UPPER_CASE,   // only letters, some of them upper case, and folding is off
    OTHER_BYTE,   // holds an apostrophe, a digit, an inner blank, an accented
                  // letter or any other byte that is not 'a' to 'z' or 'A' to 'Z'
    WRONG_LENGTH, // a word of letters, but shorter than 2 or longer than max_length
};

struct FilterRules {
    int max_length; // longest word kept, 2 to MAX_WORD_LENGTH
    bool fold_case; // fold 'A' to 'Z' to lower case instead of skipping the word
};

struct FilteredLine {
    LineVerdict verdict;
    std::string word; // the word to store when the verdict is KEPT, else empty
};

// Judges one line of a word list, `line` holding no '\n'. A CR at its end is
// dropped, then the blanks (spaces and tabs) at both ends. A line that fails
// several rules gets the first of OTHER_BYTE, UPPER_CASE, WRONG_LENGTH.
FilteredLine filter_line(std::string_view line, const FilterRules& rules);
