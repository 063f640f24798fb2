/*
 * Turns a word or letter counts into search_target and restarts the store's scan; record_matches
 * then tests records against that shared target. Its fields are filled before select_dictionary,
 * so the scan starts with a complete target.
 */
#include "dictionary.h"

#include <cstring>
#include <limits>

#include "errors.h"
#include "store.h"

SearchTarget search_target;

LetterCounts target_bound = [] {
    LetterCounts unbounded;
    unbounded.fill(std::numeric_limits<std::int32_t>::max());
    return unbounded;
}();

static void set_length(int length)
{
    search_target.length = length;
    search_target.record_size = length + RECORD_HEADER_BYTES;
}

LetterCounts count_letters(const char* word)
{
    LetterCounts counts;
    if (!letters_of(word, counts))
        fail("%s is invalid string for muddle", word);
    return counts;
}

int target_from_word(const char* word)
{
    const int length = static_cast<int>(std::strlen(word));
    set_length(length);
    // A rejected word has already changed length and record_size, but the store keeps its earlier
    // selection.
    if (length < SHORTEST_WORD_LENGTH || length > MAX_WORD_LENGTH)
        return 1;
    if (!letters_of(word, search_target.counts))
        return 1;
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
    if (record_letter_sum(record) != search_target.letter_sum)
        return false;
    LetterCounts left = search_target.counts;
    const unsigned char* letters = record + RECORD_HEADER_BYTES;
    // Relies on the counts adding up to length: if none drops below zero, all end at zero. For
    // abcd, bbcc fails at its second b, which takes 1 - 2 to -1.
    for (int i = 0; i < search_target.length; ++i) {
        if (!is_lower_letter(letters[i]) || --left[letters[i] - 'a'] < 0)
            return false;
    }
    return true;
}
