#include "remainders.h"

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

} // namespace
