#pragma once

// Prints every dictionary word of 2 to 10 letters, shorter than the word,
// that some of the word's letters spell: longest first, then in the order
// of the letters taken away, then in file order. Ends the run with status 1
// on a word shorter than three letters or holding a byte other than 'a' to
// 'z'.
void find_subwords(const char* word);
