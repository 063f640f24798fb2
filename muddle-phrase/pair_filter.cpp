#include "pair_filter.h"

#include <algorithm>

PairFilter::PairFilter(const Index& ix)
{
    const std::size_t signatures = ix.letters.size();
    words_ = (signatures + 63) / 64;
    rows_.resize(64 * words_);
    hashes_.resize(signatures);
    // About sixty-four bits a signature, one of them set: a few in a
    // hundred of the leavings that are no signature get through.
    int log_bits = 12;
    while ((std::size_t{1} << log_bits) < signatures * 64)
        ++log_bits;
    bloom_.assign(std::size_t{1} << (log_bits - 6), 0);
    shift_ = 64 - log_bits;
    std::size_t lane = 0;
    for (std::size_t word = 0; word < words_; ++word) {
        // The rows' words for these 64 signatures, gathered here.
        std::uint64_t rows[64] = {};
        for (std::size_t s = word * 64; s < std::min(signatures, word * 64 + 64); ++s) {
            const Packed& p = ix.letters[s];
            const std::uint64_t hash = linear_hash(p);
            hashes_[s] = hash;
            const std::uint64_t bit = hash >> shift_;
            bloom_[bit / 64] |= std::uint64_t{1} << (bit % 64);
            const std::uint64_t held = held_bits(p);
            while (static_cast<int>(s) >= ix.bucket_start[lane + 1])
                ++lane;
            bucket_bits_[lane] |= held;
            for (std::uint64_t bits = held; bits != 0; bits &= bits - 1)
                rows[__builtin_ctzll(bits)] |= std::uint64_t{1} << (s % 64);
        }
        for (std::size_t bit = 0; bit < 64; ++bit)
            rows_[bit * words_ + word] = rows[bit];
    }
}
