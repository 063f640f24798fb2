#pragma once

#include <string>
#include <vector>

#include "dict/dictionary.h"
#include "options.h"
#include "words.h"

// What the letters of an answer must hold before a search: the --used and
// --contain letters, the pattern's letters, the enumeration's lengths.
// Each check that fails writes its note to standard error.

// Takes the --used letters out of `letters`, from `blanks` where the
// letters lack one; false, with a note, when they are not there.
bool take_used(const std::string& used, LetterCounts& letters, int& blanks);

// Takes the letters of the contain words out of `letters`, from `blanks`
// where the letters lack one; false, with a note, when they are not there.
bool take_contained(const std::vector<std::string>& contain, LetterCounts& letters, int& blanks);

// Whether the letters of `pattern` can come from `letters` and `blanks`;
// a note when they cannot.
bool pattern_fits(const PhraseOptions& options, const LetterCounts& letters, int blanks);

// Whether every contain word has a length of the enumeration of its own;
// a note when not.
bool contain_fits_lengths(const PhraseOptions& options);

// Keeps the words of `found` that `letters` and `blanks` spell, of a
// length of the enumeration and fitting a word of the pattern when there
// are; with `show`, the blanks' letters in upper case.
void keep_fitting(LeveledWords& found, const PhraseOptions& options, const LetterCounts& letters, int blanks,
                  bool show);
