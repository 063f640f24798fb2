#include "pair_filter.h"

PairFilter::PairFilter(const Index& ix)
{
    const std::size_t signatures = ix.letters.size();
    words_ = (signatures + 63) / 64;
    rows_.assign(64 * words_, 0);
    hashes_.reserve(signatures);
    for (std::size_t s = 0; s < signatures; ++s) {
        const Packed& p = ix.letters[s];
        hashes_.push_back(linear_hash(p));
        for (std::uint64_t held = held_bits(p); held != 0; held &= held - 1)
            rows_[static_cast<std::size_t>(__builtin_ctzll(held)) * words_ + s / 64] |= std::uint64_t{1}
                                                                                        << (s % 64);
    }
    for (int lane = 0; lane < ALPHABET_SIZE; ++lane) {
        for (int s = ix.bucket_start[lane]; s < ix.bucket_start[lane + 1]; ++s)
            bucket_bits_[static_cast<std::size_t>(lane)] |= held_bits(ix.letters[s]);
    }
    // About sixty-four bits a signature, one of them set: a few in a
    // hundred of the leavings that are no signature get through.
    int log_bits = 12;
    while ((std::size_t{1} << log_bits) < signatures * 64)
        ++log_bits;
    bloom_.assign(std::size_t{1} << (log_bits - 6), 0);
    shift_ = 64 - log_bits;
    for (const std::uint64_t hash : hashes_) {
        const std::uint64_t bit = hash >> shift_;
        bloom_[bit / 64] |= std::uint64_t{1} << (bit % 64);
    }
}
