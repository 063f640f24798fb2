#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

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
// Those words must hold no letter more often than `remaining` holds it, as
// the words within target_bound do when the bound is the word's letters:
// the letters that `remaining` lacks are passed over, and a single
// signature is a leaf that `remaining` can make. The leaves left are then
// the words' own signatures, and a store that hands those out in order
// (first_signature) spares the descent: its signatures are visited in turn.
class LetterRemoval {
  public:
    LetterRemoval(LetterCounts& remaining, std::int64_t to_remove)
        : remaining_(remaining), to_remove_(to_remove)
    {
        for (int i = 0; i < ALPHABET_SIZE; ++i) {
            if (remaining[i] > 0)
                letters_[letter_count_++] = i;
        }
        letters_from_[letter_count_] = 0;
        for (int p = letter_count_ - 1; p >= 0; --p)
            letters_from_[p] = letters_from_[p + 1] + remaining[letters_[p]];
    }

    // Visits every leaf.
    template <typename Leaf> void visit(Leaf&& leaf)
    {
        mode_ = Mode::PLAIN;
        take(to_remove_, 0, WordRange{0, 1}, leaf, ignore_leaves);
    }

    // Visits the leaves that may find a word in `words`.
    template <typename Leaf> void visit(WordRange words, Leaf&& leaf)
    {
        mode_ = Mode::SKIPPING;
        if (!visit_signatures(words, leaf))
            take(to_remove_, 0, words, leaf, ignore_leaves);
    }

    // Goes through every leaf: visits those that may find a word in `words`
    // with `leaf`, and reports each run of the others, in their place in
    // the order, as idle(number of leaves in the run).
    template <typename Leaf, typename Idle> void visit(WordRange words, Leaf&& leaf, Idle&& idle)
    {
        mode_ = Mode::MARKING;
        count_leaves();
        take(to_remove_, 0, words, leaf, idle);
    }

  private:
    enum class Mode {
        PLAIN,    // no narrowing
        SKIPPING, // leaves no word agrees with are left out
        MARKING,  // they are reported
    };

    // Beyond this many letters to remove, a table of leaf counts would be
    // too large, and the leaves that find nothing are reported one by one.
    static constexpr std::int64_t MOST_COUNTED = 1024;

    static void ignore_leaves(std::int64_t) {}

    // The letters from position `first` of letters_ on are still whole at
    // this level, and the words in `agreeing` agree with remaining_ on every
    // letter before them.
    template <typename Leaf, typename Idle>
    void take(std::int64_t to_remove, int first, WordRange agreeing, Leaf& leaf, Idle& idle)
    {
        if (mode_ == Mode::SKIPPING && take_signature(first, agreeing, leaf))
            return;
        for (int p = first; p < letter_count_ && letters_from_[p] >= to_remove; ++p) {
            const int letter = letters_[p];
            // More copies first: "aa..." comes before "ab...".
            const std::int64_t most = std::min<std::int64_t>(remaining_[letter], to_remove);
            const std::int64_t fewest = std::max<std::int64_t>(1, to_remove - letters_from_[p + 1]);
            for (std::int64_t copies = most; copies >= fewest; --copies) {
                remaining_[letter] -= static_cast<std::int32_t>(copies);
                // At a leaf the letters after this one stay whole: the words
                // must agree with them too.
                const WordRange kept =
                    copies == to_remove ? narrowed_from(p, agreeing) : narrowed(agreeing, letter);
                if (!is_empty(kept)) {
                    if (copies == to_remove)
                        leaf();
                    else
                        take(to_remove - copies, p + 1, kept, leaf, idle);
                } else if (mode_ == Mode::MARKING) {
                    report_idle(to_remove - copies, p + 1, leaf, idle);
                }
                remaining_[letter] += static_cast<std::int32_t>(copies);
            }
            // The letter stays whole from here on: what is left of this
            // level is the level of the letters after it.
            agreeing = narrowed(agreeing, letter);
            if (is_empty(agreeing)) {
                if (mode_ == Mode::MARKING)
                    report_idle(to_remove, p + 1, leaf, idle);
                return;
            }
            if (mode_ == Mode::SKIPPING && take_signature(p + 1, agreeing, leaf))
                return;
        }
    }

    // Reports the leaves that take `to_remove` more letters from position
    // `first` on, none of which finds a word.
    template <typename Leaf, typename Idle>
    void report_idle(std::int64_t to_remove, int first, Leaf& leaf, Idle& idle)
    {
        if (to_remove == 0) {
            idle(1);
        } else if (leaf_counts_.empty()) {
            take(to_remove, first, WordRange{0, 0}, leaf, idle);
        } else {
            const std::int64_t leaves = leaf_counts_[leaf_count_index(first, to_remove)];
            if (leaves > 0)
                idle(leaves);
        }
    }

    // leaf_counts_ for each position p and each number r up to to_remove_:
    // how many multisets of r letters the letters from p on hold.
    void count_leaves()
    {
        leaf_counts_.clear();
        if (to_remove_ > MOST_COUNTED)
            return;
        leaf_counts_.assign(static_cast<std::size_t>((letter_count_ + 1) * (to_remove_ + 1)), 0);
        leaf_counts_[leaf_count_index(letter_count_, 0)] = 1;
        for (int p = letter_count_ - 1; p >= 0; --p) {
            for (std::int64_t r = 0; r <= to_remove_; ++r) {
                std::int64_t sum = 0;
                for (std::int64_t copies = 0; copies <= std::min<std::int64_t>(r, remaining_[letters_[p]]);
                     ++copies)
                    sum = saturated_sum(sum, leaf_counts_[leaf_count_index(p + 1, r - copies)]);
                leaf_counts_[leaf_count_index(p, r)] = sum;
            }
        }
    }

    static std::int64_t saturated_sum(std::int64_t a, std::int64_t b)
    {
        return a > INT64_MAX - b ? INT64_MAX : a + b;
    }

    std::size_t leaf_count_index(int position, std::int64_t to_remove) const
    {
        return static_cast<std::size_t>(position * (to_remove_ + 1) + to_remove);
    }

    // The leaves that find a word in `words` are the signatures of those
    // words, which are all of `remaining_`'s letters less to_remove_ of them;
    // where the store hands the signatures out in the order of the leaves,
    // they are visited in turn, without the letter-by-letter descent. A
    // signature that `remaining_` cannot make is passed over, as the descent
    // would. Returns false, having visited nothing, when the store cannot
    // tell.
    template <typename Leaf> bool visit_signatures(WordRange words, Leaf& leaf)
    {
        if (is_empty(words))
            return true;
        const LetterCounts whole = remaining_;
        // Each signature's letters are stored straight into remaining_.
        WordRange run = first_signature(words, remaining_);
        if (is_empty(run))
            return false;
        for (;;) {
            if (within(remaining_, whole))
                leaf();
            words.begin = run.end;
            if (is_empty(words))
                break;
            run = first_signature(words, remaining_);
        }
        remaining_ = whole;
        return true;
    }

    // True when no count is below 0 or above its bound. A count outside
    // sets the sign bit; without branches, the compiler tests several
    // counts at a time.
    static bool within(const LetterCounts& counts, const LetterCounts& bound)
    {
        std::int32_t signs = 0;
        for (int i = 0; i < ALPHABET_SIZE; ++i)
            signs |= counts[i] | (bound[i] - counts[i]);
        return signs >= 0;
    }

    // When one signature alone agrees, its letters are the only leaf below
    // that can find a word: visits that leaf and returns true.
    template <typename Leaf> bool take_signature(int first, WordRange agreeing, Leaf& leaf)
    {
        LetterCounts kept;
        if (!single_signature(agreeing, kept))
            return false;
        const int first_letter = first < letter_count_ ? letters_[first] : ALPHABET_SIZE;
        const LetterCounts whole = remaining_;
        std::copy(kept.begin() + first_letter, kept.end(), remaining_.begin() + first_letter);
        leaf();
        remaining_ = whole;
        return true;
    }

    // `agreeing` narrowed by the letters from position `first` on.
    WordRange narrowed_from(int first, WordRange agreeing) const
    {
        for (int p = first; p < letter_count_ && !is_empty(agreeing); ++p)
            agreeing = narrowed(agreeing, letters_[p]);
        return agreeing;
    }

    WordRange narrowed(WordRange agreeing, int letter) const
    {
        if (mode_ == Mode::PLAIN || is_empty(agreeing))
            return agreeing;
        return narrow_words(agreeing, letter, remaining_[letter]);
    }

    LetterCounts& remaining_;
    std::int64_t to_remove_;
    std::vector<std::int64_t> leaf_counts_;        // see count_leaves(); empty when not counted
    int letters_[ALPHABET_SIZE];                   // the letters remaining_ holds, in order
    int letter_count_ = 0;                         // how many
    std::int64_t letters_from_[ALPHABET_SIZE + 1]; // copies of letters_[p] and after
    Mode mode_ = Mode::PLAIN;
};
