#pragma once

#include <cstdint>

#include "dictionary.h"

// The DictionaryStore contract: how muddle, muddle-small and gleaner read
// their dictionary files, the only code in them that does. Each program
// links exactly one store: the MemoryStore (memory_store.cpp), which reads a
// length's file once and keeps it, or the StreamStore (stream_store.cpp),
// which keeps the file open and reads it on every scan. Both hold records to
// the rule of records.h, as mkdict and muddle-phrase do.
//
// The store holds the dictionary of the length selected last. A length
// above MAX_WORD_LENGTH has no file: selecting it opens nothing and its
// scans end at once.
//
// Failures end the process with status 1 and one of these messages on
// standard error (no line end), %s the file's path as it is opened
// (store_file_path() in dictionary_files.h):
//   "ERROR: file %s not found"         the file cannot be opened
//   "ERROR: file %s could not be read" reading it, or going back to its
//                                      start for another scan, fails
//   "Insufficient memory"              memory runs out while loading

// Makes the dictionary of `length` current and places the scan before its
// first record. Selecting the current length again only restarts the scan;
// it does not open the file again. Called only by the target setters, after
// they have set search_target.
void select_dictionary(int length);

// Goes on with the scan: returns the letters of the next record, in file
// order, that passes the match test against search_target, or a null
// pointer when no record is left. The result points to exactly
// search_target.length letters (not necessarily terminated) owned by the
// store, valid until the next call into the store.
const char* next_match();

// Narrowing a letter-removal search. A WordRange stands for the words of
// one length whose counts of the letters before some letter are fixed; an
// empty range means that no word agrees, so the search can skip that
// branch. A store that cannot tell never returns an empty range.
struct WordRange {
    std::int32_t begin;
    std::int32_t end;
};

inline bool is_empty(WordRange range)
{
    return range.begin >= range.end;
}

// Every word of `length` that a target within target_bound can match.
// Makes sure the dictionary of `length` is loaded, if the store loads
// dictionaries, with the failures of a selection; the scan of a target is
// left alone.
WordRange words_of_length(int length);

// The words in `range` (which agree on every letter before `letter`) that
// hold exactly `count` copies of `letter`.
WordRange narrow_words(WordRange range, int letter, std::int32_t count);

// True when every word in `range` has the same letters; their counts are
// then stored in `counts`.
bool single_signature(WordRange range, LetterCounts& counts);

// The words at the start of `range` that have the letters of its first
// word, which are stored in `counts`: a range that begins where `range`
// does. A store that tells keeps each signature's words together, the
// signatures in the order in which the letter removal visits their leaves
// (fewer copies of 'a' first, then of 'b', and so on), so that the words of
// a range are a run of these. Empty when `range` is, or when the store
// cannot tell.
WordRange first_signature(WordRange range, LetterCounts& counts);

// Gives up the current dictionary, so that the next selection opens its
// file again, whatever its length.
void release_dictionary();
