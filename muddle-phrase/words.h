#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dict/dictionary.h"
#include "packed.h"

class SignatureFile;

// Which words a search may use: those of min_length to max_length letters
// that `letters` and `blanks` blanks (each any one letter) can spell, of
// level `max_level` or less, but for those of `exclude`.
struct WordBound {
    LetterCounts letters;
    int min_length;
    int max_length;
    std::vector<std::string> exclude;
    std::uint32_t max_level = UINT32_MAX;
    int blanks = 0;
};

// The signatures of a dictionary's signature file (dict/signature_file.h)
// that a search may use, each with the words of it that the bound lets
// through, in the order of the file: longest first.
struct PickedSignatures {
    // The file they were picked from, still open: the search lets it go.
    std::shared_ptr<const SignatureFile> file;
    // Per signature, its letters in alphabetical lanes: taken by the index
    // (build_index()), which lets go of the other lists.
    std::vector<Packed> counts;
    std::vector<int> lengths;              // per signature
    std::vector<std::uint32_t> word_start; // per signature, into the words; one more
    std::vector<std::uint32_t> numbers;    // per word, in the file: the order of rank
    std::vector<std::uint32_t> levels;     // per word
    std::string letters;                   // the words' letters, one after another
    std::uint32_t file_words = 0;          // words in the file, all numbers below
    // Per letter, how many signatures the bound lets through hold it: all
    // of them, those that no anagram of the search can use included, so
    // that the search takes letters in the same order as without the file.
    // Not counted for a search of one word, whose order is that of its
    // one signature's words.
    std::array<long, ALPHABET_SIZE> holding{};
};

// Words and the level of each (dict/word_levels.h): a small number for a
// common word, 0 for every word of a dictionary without levels and of a
// word list. A word found twice keeps its lowest level. Or, instead,
// the signatures picked from a signature file.
struct LeveledWords {
    std::vector<std::string> words;
    std::vector<std::uint32_t> levels; // per word
    std::shared_ptr<PickedSignatures> picked;
};

// The words within `bound` of every dictionary file sizeN.dic (any N that
// has a name, size1.dic included) in `dir`, or in the program's own dictionary when `dir` is
// empty (phrase_dictionary_location(): $MUDDLE_DICT, else the default
// dictionary); of the files that the build record lists, when the
// directory has one (dict/build_record.h). Each word once, longest first
// and one length in alphabetical order. Records that the record rule (dict/records.h) turns away are left
// out, as the other programs never match them. Ends the run with
// "muddle-phrase: DIR: REASON\n" when the directory cannot be read or holds
// no dictionary file, and "muddle-phrase: FILE: REASON\n" when a dictionary
// file cannot be read; a default or MUDDLE_DICT directory that cannot be
// opened is named as such, the default with the ways to choose another; a
// build interrupted in the directory, or a build record that mkdict did not
// write, ends the run too. Levels come from the directory's levels file;
// one that mkdict did not write ends the run, and a record it does not
// reach is of level 0.
//
// With `most_words` above 0, for a search of anagrams of at most that many
// words, the result may instead be the signatures picked from the
// directory's signature file, when one stands for the build
// (SignatureFile::open_trusted): only those that such an anagram can use.
LeveledWords dictionary_words(const std::string& dir, const WordBound& bound, int most_words = 0);

// The words within `bound` of the word lists `paths` ("-" is standard
// input), read by the word-list rules of dict/word_filter.h as mkdict build
// reads them with case and accents folded, words of one letter kept; each
// once, longest first and one length in alphabetical order. Ends the
// run with "muddle-phrase: FILE: REASON\n" when a list cannot be read, and
// "muddle-phrase: FILE: no words (one word a line)\n" when no line of a list
// is a word by those rules ("standard input" for "-").
LeveledWords word_list_words(const std::vector<std::string>& paths, const WordBound& bound);
