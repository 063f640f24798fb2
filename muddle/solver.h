#pragma once

#include <cstdint>

// The count argument, read like atoi (blanks and tabs skipped, one sign,
// digits up to the first non-digit) and reduced modulo 65536 into 16 bits.
std::int16_t parse_count(const char* text);

// Prints every dictionary word made of exactly the word's letters, in file
// order. Ends the run with status 1 if the word is invalid.
void solve_whole_word(const char* word);

// A positive count: prints every word of that many letters that the word's
// letters spell, each with the letters left over. A negative count: prints
// every pair of words, the first of -count letters, that together use all
// the letters. Ends the run with status 1 on a bad count or word.
void solve_with_count(const char* word, std::int16_t count);
