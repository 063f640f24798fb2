#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dict/dictionary.h"
#include "packed.h"
#include "search.h"
#include "spelled_words.h"

// The words of a search grouped by their letters (signatures), ordered for
// the search: by rarest letter (the bucket of that letter), then longest
// first. Each multiset of signatures comes up once when every step takes
// its signature from the bucket of the rarest letter left, at an index no
// lower than the step before it within that bucket.
struct Index {
    std::vector<Packed> letters; // per signature
    std::vector<int> length;     // per signature
    std::vector<int> first_word; // per signature, into word_ranks
    std::vector<int> word_count; // per signature
    std::vector<int> word_ranks; // each signature's words, as ranks, ascending
    // Per signature: the lowest level of its words. Of a search of the
    // best lines only, as is level_of_rank: empty else, from a signature
    // file.
    std::vector<std::uint32_t> lowest_level;
    std::vector<int> bucket_start;         // per lane, 27 entries
    std::vector<std::vector<int>> at_most; // per lane and length l: first index of length <= l
    std::vector<int> table;                // open addressing: signature index or -1
    std::uint64_t table_mask = 0;
    int shortest = 0, longest = 0; // over all signatures
    // Words by rank: longest first, one length in alphabetical order;
    // spelled for the lines of the search.
    SpelledWords by_rank;
    std::vector<int> contain_ranks;
    std::vector<std::uint32_t> level_of_rank; // contain words are of level 0
    std::array<int, ALPHABET_SIZE> lane_of{}; // per letter

    Packed pack(const LetterCounts& counts) const
    {
        Packed p{};
        for (int i = 0; i < ALPHABET_SIZE; ++i)
            p.w[lane_of[i] / 8] |= static_cast<std::uint64_t>(counts[i]) << (lane_of[i] % 8 * 8);
        return p;
    }

    // The signature holding exactly the letters `p`, or -1.
    int find(const Packed& p) const { return find_from(slot_of(p), p); }
    // The slot of `table` where find(p) starts to look.
    std::uint64_t slot_of(const Packed& p) const { return hash_of(p) & table_mask; }
    // find(p), from its slot_of(p) `h`.
    int find_from(std::uint64_t h, const Packed& p) const
    {
        for (;; h = (h + 1) & table_mask) {
            const int s = table[h];
            if (s < 0 || letters[s] == p)
                return s;
        }
    }

    // First index of bucket `lane` whose signatures have at most `l` letters.
    int first_at_most(int lane, int l) const
    {
        const std::vector<int>& of_lane = at_most[lane];
        if (l < 0)
            return bucket_start[lane + 1];
        return of_lane[std::min<std::size_t>(static_cast<std::size_t>(l), of_lane.size() - 1)];
    }
};

// The index of the words and contain words of `search`, or of the
// signatures it picked and its contain words; the index points into
// `search`, which must outlive it. Of the signatures picked, it takes their
// letters and lets go of every other list.
Index build_index(const PhraseSearch& search);
