#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "index.h"

// Which letters `p` holds as one number: for the lane j of word i, bit
// 8j + i is set when it holds the letter, bit 8j + 4 + i when it holds it
// twice or more. What holds the letters of `s` holds every bit of
// held_bits(s).
inline std::uint64_t held_bits(const Packed& p)
{
    constexpr std::uint64_t LOW7 = 0x7f7f7f7f7f7f7f7fULL;
    constexpr std::uint64_t TWICE = 0xfefefefefefefefeULL;
    std::uint64_t bits = 0;
    for (int i = 0; i < 4; ++i) {
        const std::uint64_t w = p.w[i];
        const std::uint64_t once = (((w & LOW7) + LOW7) | w) & HIGH_BITS;
        const std::uint64_t w2 = w & TWICE;
        const std::uint64_t twice = (((w2 & LOW7) + LOW7) | w2) & HIGH_BITS;
        bits |= once >> (7 - i) | twice >> (3 - i);
    }
    return bits;
}

// A hash of letters that is linear in their packed words: the hash of
// what `s` leaves of `r` is the hash of `r` less that of `s`.
inline std::uint64_t linear_hash(const Packed& p)
{
    return p.w[0] * 0x9E3779B97F4A7C15ULL + p.w[1] * 0xC2B2AE3D27D4EB4FULL + p.w[2] * 0x165667B19E3779F9ULL +
           p.w[3] * 0xD6E8FEB86659FD93ULL;
}

// What makes the scan for the last two words of a remainder quick: which
// signatures hold each bit of held_bits(), as a row of bits by index of
// signature, so that those of a stretch that cannot fit a remainder are
// told 64 at a time; the linear_hash() of each signature; and a Bloom
// filter of those hashes that tells most leavings of a remainder that are
// no signature apart from those that may be one, without a look into the
// index.
class PairFilter {
  public:
    explicit PairFilter(const Index& ix);

    // The signatures holding bit `bit` of held_bits(): bit s % 64 of word
    // s / 64 for signature s.
    const std::uint64_t* holding(int bit) const
    {
        return rows_.data() + static_cast<std::size_t>(bit) * words_;
    }
    // The bits held by some signature of the bucket of `lane`.
    std::uint64_t bucket_bits(int lane) const { return bucket_bits_[static_cast<std::size_t>(lane)]; }
    const std::uint64_t* hashes() const { return hashes_.data(); }

    // False when no signature has the linear hash `hash`.
    bool may_be_signature(std::uint64_t hash) const
    {
        const std::uint64_t bit = hash >> shift_;
        return bloom_[bit / 64] >> (bit % 64) & 1;
    }

  private:
    std::vector<std::uint64_t> rows_, hashes_;
    std::size_t words_ = 0; // in a row
    std::array<std::uint64_t, ALPHABET_SIZE> bucket_bits_{};
    std::vector<std::uint64_t> bloom_;
    int shift_ = 64;
};
