/*
 * Cuts the text of word lists into lines, has filter_line judge each one, and then stores the word
 * under its length, counts a skipped line or, for a blank one, does nothing.
 */
#include "word_collector.h"

// One element more than max_length, so that a word of that length is a valid index.
WordCollector::WordCollector(const FilterRules& rules, bool keep_duplicates)
    : rules_(rules), keep_duplicates_(keep_duplicates), by_length_(rules.max_length + 1)
{
}

static constexpr std::string_view BYTE_ORDER_MARK = "\xef\xbb\xbf";

void WordCollector::add_text(std::string_view text)
{
    if (text.substr(0, BYTE_ORDER_MARK.size()) == BYTE_ORDER_MARK)
        text.remove_prefix(BYTE_ORDER_MARK.size());
    while (!text.empty()) {
        const std::string_view::size_type end = text.find_first_of("\r\n");
        // Without a line end, end is npos and substr takes all that is left.
        add_line(text.substr(0, end));
        if (end == std::string_view::npos)
            break;
        // The empty line between the CR and the LF of a CRLF is blank.
        text.remove_prefix(end + 1);
    }
}

void WordCollector::add_line(std::string_view line)
{
    FilteredLine filtered = filter_line(line, rules_);
    switch (filtered.verdict) {
    case LineVerdict::KEPT:
        keep(std::move(filtered.word));
        break;
    case LineVerdict::BLANK:
        break;
    case LineVerdict::UPPER_CASE:
        ++skipped_.upper_case;
        break;
    case LineVerdict::OTHER_BYTE:
        ++skipped_.other_byte;
        break;
    case LineVerdict::WRONG_LENGTH:
        ++skipped_.wrong_length;
        break;
    }
}

void WordCollector::keep(std::string word)
{
    // With duplicates kept, insert is not reached and seen_ stays empty.
    if (!keep_duplicates_ && !seen_.insert(word).second) {
        ++skipped_.duplicate;
        return;
    }
    by_length_[word.size()].push_back(std::move(word));
}
