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

// Records are found with their own items until the room runs out; then
// nothing more is kept, what was kept is still found, and clear() empties
// the table for records again.
TEST(Completions, KeepsRecordsUntilFullThenOnlyAfterClear)
{
    Completions completions(std::size_t{1} << 18);
    Completions::Record record;
    std::uint32_t kept = 0;
    for (; !completions.full(); ++kept) {
        const std::vector<std::uint32_t> items = items_of(kept);
        if (!completions.add(Completions::key(remainder_of(kept), 2), items.data(), items.size(), record))
            break;
    }
    ASSERT_TRUE(completions.full());
    EXPECT_GT(kept, 100u);
    for (std::uint32_t i = 0; i <= kept; ++i) {
        SCOPED_TRACE(i);
        const bool found = completions.find(Completions::key(remainder_of(i), 2), record);
        ASSERT_EQ(i < kept, found);
        // The same letters with other words left are another remainder.
        EXPECT_FALSE(completions.find(Completions::key(remainder_of(i), 3), record));
        if (found) {
            const std::vector<std::uint32_t> items = items_of(i);
            EXPECT_EQ(items, std::vector<std::uint32_t>(completions.items(record),
                                                        completions.items(record) + record.size));
        }
    }
    const std::vector<std::uint32_t> items = items_of(1);
    EXPECT_FALSE(
        completions.add(Completions::key(remainder_of(kept + 1), 2), items.data(), items.size(), record));
    completions.clear();
    EXPECT_FALSE(completions.find(Completions::key(remainder_of(0), 2), record));
    EXPECT_TRUE(
        completions.add(Completions::key(remainder_of(kept + 1), 2), items.data(), items.size(), record));
    EXPECT_TRUE(completions.find(Completions::key(remainder_of(kept + 1), 2), record));
}

} // namespace
