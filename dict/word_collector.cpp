/*
 * Filters lines of text and files the kept words by length, with each word's level at the same
 * position in a parallel list; rejected lines are only tallied by reason.
 */
#include "word_collector.h"

// Word length is the index, so a max_length of 8 needs nine slots, 0 to 8.
WordCollector::WordCollector(const FilterRules& rules, bool keep_duplicates)
    : rules_(rules), keep_duplicates_(keep_duplicates), by_length_(rules.max_length + 1),
      levels_(rules.max_length + 1)
{
}

void WordCollector::add_text(std::string_view text)
{
    for_each_line(text, [this](std::string_view line) { add_line(line); });
}

void WordCollector::add_line(std::string_view line, std::uint32_t level)
{
    FilteredLine filtered = filter_line(line, rules_);
    switch (filtered.verdict) {
    case LineVerdict::KEPT:
        keep(std::move(filtered.word), level);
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

void WordCollector::keep(std::string word, std::uint32_t level)
{
    // With duplicates kept, seen_ is never filled. Otherwise the first occurrence wins, and its
    // level stays.
    if (!keep_duplicates_ && !seen_.insert(word).second) {
        ++skipped_.duplicate;
        return;
    }
    // Must precede the move below, which leaves word's size unspecified.
    levels_[word.size()].push_back(level);
    by_length_[word.size()].push_back(std::move(word));
}
