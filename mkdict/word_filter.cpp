/*
 * Trims one line, looks at its bytes and then its length, and returns either the word in lower
 * case or the reason it is not kept.
 */
#include "word_filter.h"

#include "dict/dictionary.h"

static bool is_blank(char c)
{
    return c == ' ' || c == '\t';
}

static bool is_upper_letter(unsigned char c)
{
    return c >= 'A' && c <= 'Z';
}

static std::string_view trimmed(std::string_view line)
{
    // The CR has to go first, or the blank in "word \r" would be shielded by it and stay.
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    while (!line.empty() && is_blank(line.front()))
        line.remove_prefix(1);
    while (!line.empty() && is_blank(line.back()))
        line.remove_suffix(1);
    return line;
}

static std::string folded(std::string_view word)
{
    std::string lower(word);
    for (char& c : lower) {
        if (is_upper_letter(static_cast<unsigned char>(c)))
            c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

FilteredLine filter_line(std::string_view line, const FilterRules& rules)
{
    const std::string_view word = trimmed(line);
    if (word.empty())
        return {LineVerdict::BLANK, ""};
    bool has_upper = false;
    // All bytes are looked at before a capital is reported, so "AA's" is OTHER_BYTE even though
    // its capitals come first.
    for (char c : word) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (is_upper_letter(byte))
            has_upper = true;
        else if (!is_lower_letter(byte))
            return {LineVerdict::OTHER_BYTE, ""};
    }
    if (has_upper && !rules.fold_case)
        return {LineVerdict::UPPER_CASE, ""};
    if (word.size() < static_cast<std::size_t>(SHORTEST_WORD_LENGTH) ||
        word.size() > static_cast<std::size_t>(rules.max_length))
        return {LineVerdict::WRONG_LENGTH, ""};
    // Without fold_case no capital gets this far, so folded then changes nothing.
    return {LineVerdict::KEPT, folded(word)};
}
