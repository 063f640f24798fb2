#pragma once

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "word_filter.h"

// How many lines of each kind the builder passed over.
struct SkipCounts {
    long upper_case = 0;
    long other_byte = 0;
    long wrong_length = 0;
    long duplicate = 0; // copies of a word already kept
};

// Gathers the words that a dictionary keeps from the lines of word lists,
// per length and in the order the lines come.
class WordCollector {
  public:
    WordCollector(const FilterRules& rules, bool keep_duplicates);

    // Takes every line of `text`, the contents of one word list: a UTF-8
    // byte-order mark at its start is passed over, lines end with "\n",
    // "\r\n" or a lone "\r", and a last line without a line end counts too.
    void add_text(std::string_view text);

    // Takes one line, holding no '\n' (a CR at its end is dropped).
    void add_line(std::string_view line);

    // Element n: the words kept of n letters, n from 2 to the rules'
    // max_length, in input order; elements 0 and 1 stay empty.
    const std::vector<std::vector<std::string>>& words_by_length() const { return by_length_; }

    const SkipCounts& skipped() const { return skipped_; }

  private:
    void keep(std::string word);

    FilterRules rules_;
    bool keep_duplicates_;
    std::vector<std::vector<std::string>> by_length_; // indexed by length
    std::unordered_set<std::string> seen_;            // every word kept, when duplicates are dropped
    SkipCounts skipped_;
};
