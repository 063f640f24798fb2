#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "dictionary.h"

// The records of dictionary files (dictionary.h), and the rule by which a
// record counts as a word.

// Why a record is never a word, if it is not.
enum class RecordFault {
    NONE,     // letters 'a' to 'z', with the letter sum of those letters
    BAD_BYTE, // a letter byte outside 'a' to 'z'
    BAD_SUM,  // letters 'a' to 'z', but a stored letter sum not theirs
};

// The record rule for the record of `length` letters at `record`: a record
// is a word when all its letters are 'a' to 'z' and its stored letter sum is
// theirs. The stores' match test (record_matches) asks for the target's
// letters and letter sum, so it holds a record to the same rule.
RecordFault record_fault(const unsigned char* record, int length);

// Calls take(record) for each whole record of `length` letters among the
// `size` bytes at `bytes`, in order, and returns how many bytes are left
// after the last whole record: those belong to no record and are never
// looked at. mkdict check and list, muddle-phrase and the memory store scan
// records with this, the memory store with a constant length, so that its
// loop is unrolled; the stream store reads record-sized items
// (read_dictionary() in dictionary_files.h), which leaves the same bytes.
template <typename Take>
inline std::size_t for_each_record(const unsigned char* bytes, std::size_t size, int length, Take take)
{
    const std::size_t record_size = static_cast<std::size_t>(length) + RECORD_HEADER_BYTES;
    const unsigned char* const end = bytes + size / record_size * record_size;
    for (const unsigned char* record = bytes; record != end; record += record_size)
        take(record);
    return size % record_size;
}

// The record of `word`, which holds only letters 'a' to 'z'.
std::string encode_record(const std::string& word);

// The contents of a dictionary file holding `words`, in their order.
std::string encode_records(const std::vector<std::string>& words);
