#include "remainders.h"

#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

// A remainder of its own for each `i`, some with an empty first word, as
// remainders without the rarest letters have; neighbours differ only
// there.
Packed remainder_of(std::uint64_t i)
{
    Packed p{};
    p.w[0] = i % 3 == 0 ? 0 : i;
    p.w[1] = i / 2 * 0x0101;
    p.w[2] = i >> 4;
    return p;
}

// A count for each key, some past 2^64.
AnagramCount count_of(std::uint64_t i)
{
    return i % 5 == 0 ? static_cast<AnagramCount>(i) << 70 | i : static_cast<AnagramCount>(i * 7);
}

// A table far too small for its keys: each is found, with its own count,
// just after it is added; a count is never another key's; it holds no more
// than its slots; and a key of other words left is another key.
TEST(RemainderTable, ForgetsOldKeysButNeverMixesThemUp)
{
    const std::size_t slots = 8;
    RemainderTable table(slots, true);
    for (std::uint64_t i = 1; i <= 200; ++i) {
        const Packed key = RemainderTable::key(remainder_of(i), 2);
        table.add(key, count_of(i));
        AnagramCount found = 0;
        ASSERT_TRUE(table.find(key, found)) << i;
        EXPECT_EQ(count_of(i), found) << i;
        EXPECT_FALSE(table.find(RemainderTable::key(remainder_of(i), 3), found)) << i;
    }
    std::size_t held = 0;
    for (std::uint64_t i = 1; i <= 200; ++i) {
        AnagramCount found = 0;
        if (table.find(RemainderTable::key(remainder_of(i), 2), found)) {
            ++held;
            EXPECT_EQ(count_of(i), found) << i;
        }
    }
    EXPECT_GT(held, 0u);
    EXPECT_LE(held, slots);
}

// Threads that add and look up the same keys at once, in a table that
// forgets: what a lookup finds is what was added for that key.
TEST(RemainderTable, ThreadsFindOnlyWhatWasAdded)
{
    RemainderTable table(64, true);
    std::vector<std::thread> threads;
    std::vector<int> wrong(4, 0), found(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (std::uint64_t round = 0; round < 20000; ++round) {
                const std::uint64_t i = 1 + (round * 7 + static_cast<std::uint64_t>(t) * 13) % 100;
                const Packed key = RemainderTable::key(remainder_of(i), 4);
                AnagramCount count = 0;
                if (table.find(key, count)) {
                    ++found[t];
                    wrong[t] += count != count_of(i);
                } else {
                    table.add(key, count_of(i));
                }
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    int found_by_all = 0;
    for (int t = 0; t < 4; ++t) {
        EXPECT_EQ(0, wrong[t]) << "thread " << t;
        found_by_all += found[t];
    }
    // More keys than slots, but not so many that nothing is found again.
    EXPECT_GT(found_by_all, 0);
}

// A Packed with `counts[i]` in lane `i`.
Packed lanes_of(const std::vector<int>& counts)
{
    Packed p{};
    for (std::size_t i = 0; i < counts.size(); ++i)
        p.w[i / 8] |= static_cast<std::uint64_t>(counts[i]) << (i % 8 * 8);
    return p;
}

// Every remainder of a few letters, in lanes of each of the four words,
// with each number of words left, has a code of its own, not zero and
// within the bits: digits that carried into one another, or a words-left
// term that overlapped them, would give two remainders one code.
TEST(RemainderCode, EveryRemainderHasItsOwnCode)
{
    // Counts 2, 0, 1, 3 in lanes 0, 7, 9, 31: bases 3, 2, 4.
    std::vector<int> full(32, 0);
    full[0] = 2, full[9] = 1, full[31] = 3;
    const int most_words = 3;
    const RemainderCode codes(lanes_of(full), most_words);
    ASSERT_TRUE(codes.fits());
    std::set<std::uint64_t> seen;
    for (int a = 0; a <= 2; ++a)
        for (int b = 0; b <= 1; ++b)
            for (int c = 0; c <= 3; ++c)
                for (int words = 0; words <= most_words; ++words) {
                    std::vector<int> rest(32, 0);
                    rest[0] = a, rest[9] = b, rest[31] = c;
                    const std::uint64_t code = codes.code(lanes_of(rest), words);
                    EXPECT_NE(0u, code);
                    EXPECT_LT(code, std::uint64_t{1} << RemainderCode::CODE_BITS);
                    EXPECT_TRUE(seen.insert(code).second) << a << b << c << " " << words;
                }
    EXPECT_EQ(3u * 2 * 4 * (most_words + 1), seen.size());
}

// Searches whose remainders need more than CODE_BITS bits are told so,
// by their letters or by their number of words.
TEST(RemainderCode, TellsWhenCodesDoNotFit)
{
    struct Case {
        const char* name;
        int per_lane; // the count of each of 26 lanes
        int most_words;
        bool fits;
    } const cases[] = {
        {"8^13 bases, no word", 7, 0, true},                     // 2^39 codes
        {"8^13 bases, 1 word", 7, 1, false},                     // 2^40 codes, one past the bits
        {"3^26 bases", 2, 0, false},                             // the letters alone, about 2^41
        {"2^26 bases, 2^13 - 1 words", 1, (1 << 13) - 1, true},  // 2^39 codes
        {"2^26 bases, 2^14 - 1 words", 1, (1 << 14) - 1, false}, // 2^40 codes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int> full(26, 0);
        for (int i = 0; i < 26; ++i)
            full[i] = i < 13 || c.per_lane != 7 ? c.per_lane : 0;
        EXPECT_EQ(c.fits, RemainderCode(lanes_of(full), c.most_words).fits());
    }
}

// Codes that share their low bits, in a table far too small for them: each
// is found with its own count just after it is added, a count is never
// another code's, and a count past 64 bits is not held.
TEST(CodedCounts, ForgetsOldCodesButNeverMixesThemUp)
{
    const std::size_t slots = 8;
    CodedCounts table(slots);
    for (std::uint64_t i = 1; i <= 200; ++i) {
        const std::uint64_t code = i << 20 | 5;
        table.add(code, i * 7);
        AnagramCount found = 0;
        ASSERT_TRUE(table.find(code, found)) << i;
        EXPECT_EQ(static_cast<AnagramCount>(i * 7), found) << i;
        EXPECT_FALSE(table.find(code + 1, found)) << i;
    }
    std::size_t held = 0;
    for (std::uint64_t i = 1; i <= 200; ++i) {
        AnagramCount found = 0;
        if (table.find(i << 20 | 5, found)) {
            ++held;
            EXPECT_EQ(static_cast<AnagramCount>(i * 7), found) << i;
        }
    }
    EXPECT_GT(held, 0u);
    EXPECT_LE(held, slots);
    table.add(3, static_cast<AnagramCount>(1) << 64);
    AnagramCount found = 0;
    EXPECT_FALSE(table.find(3, found));
}

// As for RemainderTable: threads that add and look up the same codes at
// once find only what was added for each.
TEST(CodedCounts, ThreadsFindOnlyWhatWasAdded)
{
    CodedCounts table(64);
    std::vector<std::thread> threads;
    std::vector<int> wrong(4, 0), found(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (std::uint64_t round = 0; round < 20000; ++round) {
                const std::uint64_t i = 1 + (round * 7 + static_cast<std::uint64_t>(t) * 13) % 100;
                AnagramCount count = 0;
                if (table.find(i, count)) {
                    ++found[t];
                    wrong[t] += count != i * 3;
                } else {
                    table.add(i, i * 3);
                }
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    int found_by_all = 0;
    for (int t = 0; t < 4; ++t) {
        EXPECT_EQ(0, wrong[t]) << "thread " << t;
        found_by_all += found[t];
    }
    EXPECT_GT(found_by_all, 0);
}

} // namespace
