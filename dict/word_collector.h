#pragma once

#include <cstdint>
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

// `text` without the UTF-8 byte-order mark at its start, if it has one.
inline std::string_view without_byte_order_mark(std::string_view text)
{
    constexpr std::string_view BYTE_ORDER_MARK = "\xef\xbb\xbf";
    if (text.substr(0, BYTE_ORDER_MARK.size()) == BYTE_ORDER_MARK)
        text.remove_prefix(BYTE_ORDER_MARK.size());
    return text;
}

// Calls `take(line)` for every line of `text`: lines end with "\n", "\r\n"
// or a lone "\r" (the empty line between the CR and the LF of a CRLF is
// blank), and a last line without a line end counts too. Each line end ends
// a line on its own, so a text cut just after any line end gives, piece by
// piece, the lines of the whole.
template <typename Take> void for_each_line_of(std::string_view text, Take take)
{
    while (!text.empty()) {
        const std::string_view::size_type end = text.find_first_of("\r\n");
        take(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
}

// Calls `take(line)` for every line of `text`, the contents of one word
// list: a UTF-8 byte-order mark at its start is passed over, and the rest
// is split as for_each_line_of() says.
template <typename Take> void for_each_line(std::string_view text, Take take)
{
    for_each_line_of(without_byte_order_mark(text), take);
}

// Gathers the words that a dictionary keeps from the lines of word lists,
// per length and in the order the lines come.
class WordCollector {
  public:
    WordCollector(const FilterRules& rules, bool keep_duplicates);

    // Takes every line of `text`, the contents of one word list, as
    // for_each_line() finds them.
    void add_text(std::string_view text);

    // Takes one line, holding no '\n' (a CR at its end is dropped), its
    // word of level `level` (word_levels.h).
    void add_line(std::string_view line, std::uint32_t level = 0);

    // Element n: the words kept of n letters, n from the rules' min_length
    // to their max_length, in input order; element 0 stays empty.
    const std::vector<std::vector<std::string>>& words_by_length() const { return by_length_; }

    // Element n: the level of each word of words_by_length()[n].
    const std::vector<std::vector<std::uint32_t>>& levels_by_length() const { return levels_; }

    const SkipCounts& skipped() const { return skipped_; }

  private:
    void keep(std::string word, std::uint32_t level);

    FilterRules rules_;
    bool keep_duplicates_;
    std::vector<std::vector<std::string>> by_length_; // indexed by length
    std::vector<std::vector<std::uint32_t>> levels_;  // indexed by length, as by_length_
    std::unordered_set<std::string> seen_;            // every word kept, when duplicates are dropped
    SkipCounts skipped_;
};
