/*
 * Checks a dictionary record against the letter sum in its header, and builds records from words.
 * The check returns at the first byte that is not a letter, so the stored sum is compared only for
 * records made wholly of letters.
 */
#include "records.h"

#include <stdexcept>

RecordFault record_fault(const unsigned char* record, int length)
{
    const unsigned char* letters = record + RECORD_HEADER_BYTES;
    unsigned sum = 0;
    for (int i = 0; i < length; ++i) {
        if (!is_lower_letter(letters[i]))
            return RecordFault::BAD_BYTE;
        sum += static_cast<unsigned>(letters[i] - 'a');
    }
    // The header holds 16 bits, so the sum is cut to that width before the comparison.
    return record_letter_sum(record) == static_cast<std::uint16_t>(sum) ? RecordFault::NONE
                                                                        : RecordFault::BAD_SUM;
}

std::string encode_record(const std::string& word)
{
    std::string record(RECORD_HEADER_BYTES, '\0');
    unsigned char header[RECORD_HEADER_BYTES];
    LetterCounts counts;
    if (!letters_of(word.c_str(), counts))
        throw std::invalid_argument("a record of a word with a byte other than 'a' to 'z'");
    // The sum comes from the counts, not the order, so anagrams get equal headers: "ab" and "ba"
    // both store 1.
    encode_letter_sum(letter_sum_of(counts), header);
    record[0] = static_cast<char>(header[0]);
    record[1] = static_cast<char>(header[1]);
    return record + word;
}

std::string encode_records(const std::vector<std::string>& words)
{
    std::string bytes;
    for (const std::string& word : words)
        bytes += encode_record(word);
    return bytes;
}
