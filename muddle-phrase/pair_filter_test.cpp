#include "pair_filter.h"

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

int count_at(const Packed& p, int lane)
{
    return static_cast<int>(p.w[lane / 8] >> (lane % 8 * 8) & 0xff);
}

Packed with_count(Packed p, int lane, int count)
{
    p.w[lane / 8] &= ~(std::uint64_t{0xff} << (lane % 8 * 8));
    p.w[lane / 8] |= static_cast<std::uint64_t>(count) << (lane % 8 * 8);
    return p;
}

// held_bits() against a model, lane by lane, on counts of 0 to 3 in every
// lane of all four words: `s` passes exactly when every letter it holds,
// once or twice, `r` holds as often.
TEST(HeldBits, PassExactlyWhatHoldsEachLetterOnceAndTwice)
{
    std::mt19937 rng(7);
    for (int round = 0; round < 20000; ++round) {
        Packed r{}, s{};
        for (int lane = 0; lane < 32; ++lane) {
            // Few letters in a signature, so that many of them pass.
            r = with_count(r, lane, static_cast<int>(rng() % 4));
            s = with_count(s, lane, rng() % 5 == 0 ? static_cast<int>(rng() % 4) : 0);
        }
        bool expected = true;
        for (int lane = 0; lane < 32; ++lane) {
            const int want = std::min(count_at(s, lane), 2), have = std::min(count_at(r, lane), 2);
            expected = expected && want <= have;
        }
        ASSERT_EQ(expected, (held_bits(s) & ~held_bits(r)) == 0) << "round " << round;
    }
}

TEST(PairFilter, KnowsEverySignatureAndTellsMostLeavingsApart)
{
    std::mt19937 rng(11);
    PhraseSearch search{};
    for (int c = 0; c < 12; ++c)
        search.letters[c] = 6;
    for (int i = 0; i < 3000; ++i) {
        std::string word(3 + rng() % 8, 'a');
        for (char& c : word)
            c = static_cast<char>('a' + rng() % 12);
        search.words.push_back(word);
    }
    std::sort(search.words.begin(), search.words.end(), [](const std::string& a, const std::string& b) {
        return a.size() != b.size() ? a.size() > b.size() : a < b;
    });
    search.words.erase(std::unique(search.words.begin(), search.words.end()), search.words.end());
    const Index ix = build_index(search);
    const PairFilter filter(ix);
    const Packed letters = ix.pack(search.letters);
    const std::uint64_t whole = linear_hash(letters);
    int told = 0, leavings = 0;
    for (std::size_t s = 0; s < ix.letters.size(); ++s) {
        ASSERT_EQ(linear_hash(ix.letters[s]), filter.hashes()[s]);
        for (int bit = 0; bit < 64; ++bit) {
            const bool holds = held_bits(ix.letters[s]) >> bit & 1;
            ASSERT_EQ(holds, (filter.holding(bit)[s / 64] >> (s % 64) & 1) != 0);
        }
        // What a signature leaves of the letters: its hash by subtraction.
        const Packed left = minus(letters, ix.letters[s]);
        ASSERT_EQ(linear_hash(left), whole - filter.hashes()[s]);
        if (ix.find(left) >= 0)
            continue;
        ++leavings;
        told += !filter.may_be_signature(linear_hash(left));
    }
    for (const Packed& p : ix.letters)
        ASSERT_TRUE(filter.may_be_signature(linear_hash(p)));
    EXPECT_GT(told, leavings * 95 / 100);
}

} // namespace
