#pragma once

#include <cstdint>

// The letters of a word or remainder, one byte per letter: in an index,
// letters in order of rarity (lane 0 the rarest), else in alphabetical
// order ('a' the low byte of the first word); lanes 26 to 31 are free. Every count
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

// The tables take a slot from the low bits of the hash; those of a product
// depend only on the low bits of its factors, so the high half, which
// depends on every lane, is folded into them.
inline std::uint64_t hash_of(const Packed& p)
{
    std::uint64_t h = p.w[0] * 0x9E3779B97F4A7C15ULL;
    h = (h ^ p.w[1]) * 0xC2B2AE3D27D4EB4FULL;
    h = (h ^ p.w[2]) * 0x9E3779B97F4A7C15ULL;
    h = (h ^ p.w[3]) * 0xC2B2AE3D27D4EB4FULL;
    h ^= h >> 32;
    return h ^ (h >> 16);
}
