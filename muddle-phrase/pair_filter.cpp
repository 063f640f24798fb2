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
    // About sixteen bits a signature, three of them set in one word: a
    // few in a thousand of the leavings that are no signature get through.
    int log_words = 6;
    while ((std::size_t{1} << log_words) * 4 < signatures)
        ++log_words;
    bloom_.assign(std::size_t{1} << log_words, 0);
    shift_ = 64 - log_words;
    for (const std::uint64_t hash : hashes_) {
        const std::uint64_t x = mixed(hash);
        bloom_[x >> shift_] |= bits_of(x);
    }
}
