#pragma once

#include <array>
#include <cstdint>

// Dictionary files.
//
// The words of length N live in the file DICT_NAMES[N], "sizeN.dic", of the
// dictionary directory (dictionary_location.h): a bare sequence of records of N + 2
// bytes, with no header, no trailer, no separator and no line ends.
//
//   offset  size  field
//   0       2     letter_sum: sum over the letters of (letter - 'a'),
//                 16 bits, little-endian (low byte first)
//   2       N     letters: the word, one byte per letter 'a' to 'z',
//                 not terminated
//
// Example: "cab" is the record 03 00 63 61 62 (2 + 0 + 1 = 3).
//
// A file holds (file size) / (N + 2) whole records; bytes after the last
// whole record belong to no record and are never examined. Records may come
// in any order; matches are reported in file order, and a word stored twice
// is reported twice. The rule by which a record counts is record_fault()
// in records.h.

constexpr int ALPHABET_SIZE = 26;
constexpr int SHORTEST_WORD_LENGTH = 2;
// mkdict also writes size1.dic, of one-letter words, which only
// muddle-phrase reads.
constexpr int SHORTEST_FILE_LENGTH = 1;
constexpr int RECORD_HEADER_BYTES = 2;

// The longest word the format has a file for, size64.dic; well above any
// English word. The letter sum of so many letters, at most 25 * 64 = 1600,
// fits its 16 bits.
constexpr int MAX_DICTIONARY_LENGTH = 64;

// The longest length that muddle and gleaner read: a dictionary for them
// has every file up to this one, empty or not.
constexpr int PROGRAMS_MAX_LENGTH = 10;

// The longest length that has a dictionary file; fixed per program when it
// is built (10 for muddle and gleaner, 8 for muddle-small).
extern const int MAX_WORD_LENGTH;

// The file name of each length: DICT_NAMES[n] is "sizeN.dic" for n from 2
// to MAX_DICTIONARY_LENGTH; entries 0 and 1 are empty, so asking for those
// lengths reports a file "" that is not found (size1.dic, named by
// dictionary_name(), is not the programs' to read). Made by dictionary_name_of()
// (dictionary_names.h), the one place that spells a name.
struct DictionaryNames {
    static constexpr int NAME_BYTES = 11; // "size64.dic" and its NUL
    char names[MAX_DICTIONARY_LENGTH + 1][NAME_BYTES];

    constexpr const char* operator[](int length) const { return names[length]; }
};

extern const DictionaryNames DICT_NAMES;

// The letters of a word: element i counts the letter 'a' + i. Wide enough
// for any word that fits on a command line.
using LetterCounts = std::array<std::int32_t, ALPHABET_SIZE>;

inline bool is_lower_letter(unsigned char c)
{
    return c >= 'a' && c <= 'z';
}

inline bool is_upper_letter(unsigned char c)
{
    return c >= 'A' && c <= 'Z';
}

// `c` with 'A' to 'Z' folded to 'a' to 'z'; every other byte as it is.
inline unsigned char ascii_lower(unsigned char c)
{
    return is_upper_letter(c) ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

// Stores the letters of a word of any length in `counts`; false, with the
// counts unfinished, when it holds a byte other than 'a' to 'z'.
bool letters_of(const char* word, LetterCounts& counts);

// The number of letters that `counts` holds.
int letter_total(const LetterCounts& counts);

// Sum over i of i * counts[i], reduced to 16 bits as a record stores it.
std::uint16_t letter_sum_of(const LetterCounts& counts);

// The stored letter_sum of the record that starts at `record`.
inline std::uint16_t record_letter_sum(const unsigned char* record)
{
    return static_cast<std::uint16_t>(record[0] | record[1] << 8);
}

// Stores `sum` as the letter_sum of the record that starts at `record`.
void encode_letter_sum(std::uint16_t sum, unsigned char* record);

// The one search in progress.
struct SearchTarget {
    LetterCounts counts;      // the letters sought
    int record_size;          // length + 2
    std::uint16_t letter_sum; // letter sum of counts
    int length;               // length of the words sought
};

extern SearchTarget search_target;

// Every target of the run asks for letters within target_bound, count by
// count: a store may leave out the records that lie outside it. Unbounded
// until a mode narrows it, before its first target, to the word's letters.
extern LetterCounts target_bound;

// The letters of a command-line word of any length, for the count modes of
// muddle and for gleaner; ends the run with "%s is invalid string for
// muddle" when it holds a byte other than 'a' to 'z'.
LetterCounts count_letters(const char* word);

// Sets the target from a command-line word and selects the dictionary of
// its length. Returns 1, selecting nothing and writing nothing, when the
// word is shorter than 2 or longer than MAX_WORD_LENGTH or holds a byte
// other than 'a' to 'z'; returns 0 otherwise.
int target_from_word(const char* word);

// Sets the target to `counts`, which must add up to `length`, and selects
// the dictionary of `length`.
void target_from_counts(const LetterCounts& counts, int length);

// The match test: whether the record at `record` (of search_target.length
// letters) spells exactly the target's letters.
bool record_matches(const unsigned char* record);
