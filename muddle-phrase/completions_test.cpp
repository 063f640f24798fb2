#include "completions.h"

#include <vector>

#include <gtest/gtest.h>

namespace {

// A remainder of its own for each `i`; neighbours differ in one word only.
Packed remainder_of(std::uint32_t i)
{
    Packed p{};
    p.w[i % 4] = i;
    return p;
}

// The items of the record of `i`: as many as make the room run out after
// a few hundred records.
std::vector<std::uint32_t> items_of(std::uint32_t i)
{
    return std::vector<std::uint32_t>(1 + i % 700, i);
}

// The code of the record of `i`: exact, or a hash of the key that two
// remainders share, so that only the key held tells them apart.
std::uint64_t code_of(std::uint32_t i, int words_left, bool exact)
{
    return exact ? 1 + i * 8 + static_cast<std::uint64_t>(words_left) : 1;
}

// Records are found with their own items until the room runs out; then
// nothing more is kept, what was kept is still found, and clear() empties
// the table for records again: with exact codes, and with codes that
// collide, told apart by their keys.
TEST(Completions, KeepsRecordsUntilFullThenOnlyAfterClear)
{
    for (const bool exact : {true, false}) {
        SCOPED_TRACE(exact ? "exact codes" : "colliding codes");
        Completions completions(std::size_t{1} << 18, exact);
        Completions::Record record;
        const auto add = [&](std::uint32_t i) {
            const std::vector<std::uint32_t> items = items_of(i);
            return completions.add(code_of(i, 2, exact), Completions::key(remainder_of(i), 2), items.data(),
                                   items.size(), record);
        };
        const auto find = [&](std::uint32_t i, int words_left) {
            return completions.find(code_of(i, words_left, exact),
                                    Completions::key(remainder_of(i), words_left), record);
        };
        std::uint32_t kept = 0;
        // Colliding codes take long probes: fewer records.
        for (; !completions.full() && kept < (exact ? 100000u : 300u); ++kept)
            if (!add(kept))
                break;
        EXPECT_GT(kept, 100u);
        for (std::uint32_t i = 0; i <= kept; ++i) {
            SCOPED_TRACE(i);
            const bool found = find(i, 2);
            ASSERT_EQ(i < kept, found);
            // The same letters with other words left are another remainder.
            EXPECT_FALSE(find(i, 3));
            if (found) {
                const std::vector<std::uint32_t> items = items_of(i);
                EXPECT_EQ(items, std::vector<std::uint32_t>(completions.items(record),
                                                            completions.items(record) + record.size));
            }
        }
        if (exact) {
            ASSERT_TRUE(completions.full());
            EXPECT_FALSE(add(kept + 1));
        }
        completions.clear();
        EXPECT_FALSE(find(0, 2));
        EXPECT_TRUE(add(kept + 1));
        EXPECT_TRUE(find(kept + 1, 2));
    }
}

} // namespace
