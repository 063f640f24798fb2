#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dict/dictionary.h"
#include "search.h"

// The letters of a word or remainder, one byte per letter, letters in
// order of rarity (lane 0 the rarest); lanes 26 to 31 are free. Every count
// is at most 127, so a subtraction with the top bit of each lane set tells
// by that bit whether each count was large enough.
struct Packed {
    std::uint64_t w[4];
    bool operator==(const Packed& o) const
    {
        return w[0] == o.w[0] && w[1] == o.w[1] && w[2] == o.w[2] && w[3] == o.w[3];
    }
};

constexpr std::uint64_t HIGH_BITS = 0x8080808080808080ULL;

inline bool contains(const Packed& r, const Packed& s)
{
    std::uint64_t bad = 0;
    for (int i = 0; i < 4; ++i)
        bad |= ~((r.w[i] | HIGH_BITS) - s.w[i]) & HIGH_BITS;
    return bad == 0;
}

inline Packed minus(const Packed& r, const Packed& s)
{
    return {{r.w[0] - s.w[0], r.w[1] - s.w[1], r.w[2] - s.w[2], r.w[3] - s.w[3]}};
}

// The rarest letter that `r` holds; `r` is not empty.
inline int rarest_lane(const Packed& r)
{
    int i = 0;
    while (r.w[i] == 0)
        ++i;
    return i * 8 + __builtin_ctzll(r.w[i]) / 8;
}

inline std::uint64_t hash_of(const Packed& p)
{
    std::uint64_t h = p.w[0] * 0x9E3779B97F4A7C15ULL;
    h = (h ^ p.w[1]) * 0xC2B2AE3D27D4EB4FULL;
    h = (h ^ p.w[2]) * 0x9E3779B97F4A7C15ULL;
    h = (h ^ p.w[3]) * 0xC2B2AE3D27D4EB4FULL;
    return h ^ (h >> 31);
}

// The words of a search grouped by their letters (signatures), ordered for
// the search: by rarest letter (the bucket of that letter), then longest
// first. Each multiset of signatures comes up once when every step takes
// its signature from the bucket of the rarest letter left, at an index no
// lower than the step before it within that bucket.
struct Index {
    std::vector<Packed> letters;             // per signature
    std::vector<int> length;                 // per signature
    std::vector<int> first_word;             // per signature, into word_ranks
    std::vector<int> word_count;             // per signature
    std::vector<int> word_ranks;             // each signature's words, as ranks, ascending
    std::vector<std::uint32_t> lowest_level; // per signature: the lowest level of its words
    std::vector<int> bucket_start;           // per lane, 27 entries
    std::vector<std::vector<int>> at_most;   // per lane and length l: first index of length <= l
    std::vector<int> table;                  // open addressing: signature index or -1
    std::uint64_t table_mask = 0;
    int shortest = 0, longest = 0; // over all signatures
    // Words by rank: longest first, one length in alphabetical order.
    std::vector<std::string_view> by_rank;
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
    int find(const Packed& p) const
    {
        for (std::uint64_t h = hash_of(p) & table_mask;; h = (h + 1) & table_mask) {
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
// `search`, which must outlive it.
Index build_index(const PhraseSearch& search);
