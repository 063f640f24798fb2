#pragma once

#include <algorithm>
#include <cstdint>

#include "dictionary.h"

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
class LetterRemoval {
  public:
    LetterRemoval(LetterCounts& remaining, std::int64_t to_remove) : remaining_(remaining)
    {
        letters_from_[ALPHABET_SIZE] = 0;
        for (int i = ALPHABET_SIZE - 1; i >= 0; --i)
            letters_from_[i] = letters_from_[i + 1] + remaining[i];
        to_remove_ = to_remove;
    }

    template <typename Leaf> void visit(Leaf&& leaf) { take(to_remove_, 0, leaf); }

  private:
    // Letters from `first_letter` on are still whole at this level.
    template <typename Leaf> void take(std::int64_t to_remove, int first_letter, Leaf& leaf)
    {
        for (int i = first_letter; i < ALPHABET_SIZE && letters_from_[i] >= to_remove; ++i) {
            // More copies first: "aa..." comes before "ab...".
            const std::int64_t most = std::min<std::int64_t>(remaining_[i], to_remove);
            const std::int64_t fewest = std::max<std::int64_t>(1, to_remove - letters_from_[i + 1]);
            for (std::int64_t copies = most; copies >= fewest; --copies) {
                remaining_[i] -= static_cast<std::int32_t>(copies);
                if (copies == to_remove)
                    leaf();
                else
                    take(to_remove - copies, i + 1, leaf);
                remaining_[i] += static_cast<std::int32_t>(copies);
            }
        }
    }

    LetterCounts& remaining_;
    std::int64_t letters_from_[ALPHABET_SIZE + 1];
    std::int64_t to_remove_;
};
