#include "pair_filter.h"

PairFilter::PairFilter(const Index& ix)
{
    const std::size_t signatures = ix.letters.size();
    held_.reserve(signatures);
    hashes_.reserve(signatures);
    for (const Packed& p : ix.letters) {
        held_.push_back(held_bits(p));
        hashes_.push_back(linear_hash(p));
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
