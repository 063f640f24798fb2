#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dict/dictionary.h"

// One search: the anagrams of `letters` in words of `words`, each anagram
// also holding the words of `contain`, whose letters `letters` no longer
// holds.
struct PickedSignatures;

struct PhraseSearch {
    LetterCounts letters;                     // the letters left for dictionary words
    std::vector<std::string> words;           // each once, all spelled from `letters`
    std::vector<std::uint32_t> levels;        // per word of `words`, or empty for all of level 0
    std::shared_ptr<PickedSignatures> picked; // instead of `words`, when not null
    std::vector<std::string> contain;         // printed in every anagram
    int max_words;                            // most words in an anagram, `contain` included; at most
                                              // contain.size() + the letters', so that memory does
                                              // not grow with it
    long long limit;                          // most anagrams, -1 for all
    bool count_only;                          // print how many there are instead
    long long best = -1;                      // print only this many, the best first; -1 for all in order
    int threads;                              // at least 1
    bool show_progress;                       // on standard error, after half a second
};

// Prints every anagram, one a line: its words separated by one blank,
// longest first and words of one length in alphabetical order; lines with
// fewer words first. Each multiset of words comes once. With `best`, only
// the `best` first lines ordered by the highest level of a line's words,
// then by that order. Ends the run as
// OrderedOutput::finish() does when a write fails or a signal comes.
void run_search(const PhraseSearch& search);

class BestPool;
class OrderedOutput;

// The stack of a search thread: it recurses once a step, and each word
// found once a step more.
std::size_t search_stack_bytes(int max_words);

// Ends a search that ran its parts into `out`: the best lines kept in
// `best` (none when a signal cut the search short), else the count with
// `count_only`, said to be partial when a signal came, else the lines.
void finish_search(const PhraseSearch& search, OrderedOutput& out, BestPool* best);
