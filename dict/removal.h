#pragma once

#include <algorithm>
#include <cstdint>

#include "dictionary.h"
#include "store.h"

// The letter-removal enumeration shared by the anagram solver and the
// sub-word finder: visits, once each, every multiset of `to_remove` letters
// that `remaining` holds, taking them away from `remaining` for the visit.
// Leaves come in the lexicographic order of the removed letters written in
// alphabetical order (for "abbc" and two letters: ab, ac, bb, bc).
//
// One level handles one letter and takes any number of its copies at once,
// so the depth never exceeds the alphabet, and a branch is entered only
// when the letters after it can complete the removal: the cost stays within
// a small multiple of the number of leaves.
//
// Given the words of the length that the leaves search (words_of_length),
// it also skips every branch whose letters kept so far no word of that
// length agrees with, as far as the store can tell; those leaves would find
// nothing. Where a single signature agrees, it goes straight to its leaf.
class LetterRemoval {
  public:
    LetterRemoval(LetterCounts& remaining, std::int64_t to_remove)
        : remaining_(remaining), to_remove_(to_remove)
    {
        letters_from_[ALPHABET_SIZE] = 0;
        for (int i = ALPHABET_SIZE - 1; i >= 0; --i)
            letters_from_[i] = letters_from_[i + 1] + remaining[i];
    }

    // Visits every leaf.
    template <typename Leaf> void visit(Leaf&& leaf)
    {
        mode_ = Mode::PLAIN;
        take(to_remove_, 0, WordRange{0, 1}, leaf, leaf);
    }

    // Visits the leaves that may find a word in `words`.
    template <typename Leaf> void visit(WordRange words, Leaf&& leaf)
    {
        mode_ = Mode::SKIPPING;
        take(to_remove_, 0, words, leaf, leaf);
    }

    // Visits every leaf: those that may find a word in `words` with `leaf`,
    // the others with `idle`.
    template <typename Leaf, typename Idle> void visit(WordRange words, Leaf&& leaf, Idle&& idle)
    {
        mode_ = Mode::MARKING;
        take(to_remove_, 0, words, leaf, idle);
    }

  private:
    enum class Mode {
        PLAIN,    // no narrowing
        SKIPPING, // leaves no word agrees with are left out
        MARKING,  // they are visited, but told apart
    };

    // Letters from `first_letter` on are still whole at this level, and the
    // words in `agreeing` agree with remaining_ on every letter before it.
    template <typename Leaf, typename Idle>
    void take(std::int64_t to_remove, int first_letter, WordRange agreeing, Leaf& leaf, Idle& idle)
    {
        if (mode_ == Mode::SKIPPING && take_signature(first_letter, agreeing, leaf))
            return;
        for (int i = first_letter; i < ALPHABET_SIZE && letters_from_[i] >= to_remove; ++i) {
            // More copies first: "aa..." comes before "ab...".
            const std::int64_t most = std::min<std::int64_t>(remaining_[i], to_remove);
            const std::int64_t fewest = std::max<std::int64_t>(1, to_remove - letters_from_[i + 1]);
            for (std::int64_t copies = most; copies >= fewest; --copies) {
                remaining_[i] -= static_cast<std::int32_t>(copies);
                const WordRange kept = narrowed(agreeing, i);
                if (copies < to_remove) {
                    if (!is_empty(kept) || mode_ == Mode::MARKING)
                        take(to_remove - copies, i + 1, kept, leaf, idle);
                } else if (!is_empty(kept)) {
                    leaf();
                } else if (mode_ == Mode::MARKING) {
                    idle();
                }
                remaining_[i] += static_cast<std::int32_t>(copies);
            }
            // Letter i stays whole from here on: what is left of this level
            // is the level of the letters after it.
            agreeing = narrowed(agreeing, i);
            if (mode_ == Mode::MARKING)
                continue;
            if (is_empty(agreeing) || (mode_ == Mode::SKIPPING && take_signature(i + 1, agreeing, leaf)))
                return;
        }
    }

    // When one signature alone agrees, its letters are the only leaf below
    // that can find a word, if the word holds them: visits that leaf and
    // returns true.
    template <typename Leaf> bool take_signature(int first_letter, WordRange agreeing, Leaf& leaf)
    {
        LetterCounts kept;
        if (!single_signature(agreeing, kept))
            return false;
        for (int i = first_letter; i < ALPHABET_SIZE; ++i) {
            if (kept[i] > remaining_[i])
                return true;
        }
        const LetterCounts whole = remaining_;
        std::copy(kept.begin() + first_letter, kept.end(), remaining_.begin() + first_letter);
        leaf();
        remaining_ = whole;
        return true;
    }

    WordRange narrowed(WordRange agreeing, int letter) const
    {
        if (mode_ == Mode::PLAIN || is_empty(agreeing))
            return agreeing;
        return narrow_words(agreeing, letter, remaining_[letter]);
    }

    LetterCounts& remaining_;
    std::int64_t to_remove_;
    std::int64_t letters_from_[ALPHABET_SIZE + 1];
    Mode mode_ = Mode::PLAIN;
};
