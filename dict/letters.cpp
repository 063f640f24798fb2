/*
 * Counts a word's letters and reduces the counts to the 16-bit sum stored ahead of a record's
 * letters; anagrams have equal counts and so equal sums.
 */
#include "dictionary.h"

bool letters_of(const char* word, LetterCounts& counts)
{
    counts.fill(0);
    for (const char* p = word; *p != '\0'; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        // On false, `counts` keeps the letters met so far.
        if (!is_lower_letter(c))
            return false;
        ++counts[c - 'a'];
    }
    return true;
}

std::uint16_t letter_sum_of(const LetterCounts& counts)
{
    std::uint32_t sum = 0;
    for (int i = 0; i < ALPHABET_SIZE; ++i)
        sum += static_cast<std::uint32_t>(i) * static_cast<std::uint32_t>(counts[i]);
    // Only the low 16 bits stay: 3000 times 'z' gives 75000, kept as 9464.
    return static_cast<std::uint16_t>(sum);
}

void encode_letter_sum(std::uint16_t sum, unsigned char* record)
{
    record[0] = static_cast<unsigned char>(sum & 0xff);
    record[1] = static_cast<unsigned char>(sum >> 8);
}

int letter_total(const LetterCounts& counts)
{
    int total = 0;
    for (std::int32_t count : counts)
        total += count;
    return total;
}
