/*
 * Turns a word or a set of letter counts into the one search in progress, held in the global
 * search_target, and tests records against it. A target must be set before record_matches() is
 * called, since that reads the length, letter sum and counts from there.
 */
#include "dictionary.h"

#include <cstring>

#include "errors.h"
#include "store.h"

SearchTarget search_target;

LetterCounts count_letters(const char* word)
{
    LetterCounts counts{};
    for (const char* p = word; *p != '\0'; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (!is_lower_letter(c))
            fail("%s is invalid string for muddle", word);
        ++counts[c - 'a'];
    }
    return counts;
}

std::uint16_t letter_sum_of(const LetterCounts& counts)
{
    std::uint32_t sum = 0;
    for (int i = 0; i < ALPHABET_SIZE; ++i)
        sum += static_cast<std::uint32_t>(i) * static_cast<std::uint32_t>(counts[i]);
    // Long words wrap here: 4000 times "z" adds up to 100000, which is stored as 34464.
    return static_cast<std::uint16_t>(sum);
}

std::uint16_t record_letter_sum(const unsigned char* record)
{
    return static_cast<std::uint16_t>(record[0] | record[1] << 8);
}

static void set_length(int length)
{
    search_target.length = length;
    search_target.record_size = length + RECORD_HEADER_BYTES;
}

int target_from_word(const char* word)
{
    const int length = static_cast<int>(std::strlen(word));
    set_length(length);
    if (length < SHORTEST_WORD_LENGTH || length > MAX_WORD_LENGTH)
        return 1;
    // search_target outlives the call, so the counts of the target before must be cleared first.
    search_target.counts.fill(0);
    for (const char* p = word; *p != '\0'; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (!is_lower_letter(c))
            return 1;
        ++search_target.counts[c - 'a'];
    }
    search_target.letter_sum = letter_sum_of(search_target.counts);
    select_dictionary(length);
    return 0;
}

void target_from_counts(const LetterCounts& counts, int length)
{
    set_length(length);
    search_target.counts = counts;
    search_target.letter_sum = letter_sum_of(counts);
    select_dictionary(length);
}

bool record_matches(const unsigned char* record)
{
    // A quick first test that is not enough alone: "bb" and "ac" both sum to 2.
    if (record_letter_sum(record) != search_target.letter_sum)
        return false;
    LetterCounts left = search_target.counts;
    const unsigned char* letters = record + RECORD_HEADER_BYTES;
    // The counts add up to the length, so if each letter of the record finds one left, none
    // remains over and the match is exact.
    for (int i = 0; i < search_target.length; ++i) {
        if (!is_lower_letter(letters[i]) || --left[letters[i] - 'a'] < 0)
            return false;
    }
    return true;
}
