#include "progress.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

struct ShareCase {
    const char* name;
    std::vector<int> part_words;
    std::vector<char> done;
    int words;
    int percent;
};

const ShareCase SHARE_CASES[] = {
    {"nothing done yet", {1, 2, 2, 2, 2}, {0, 0, 0, 0, 0}, 1, 0},
    // the parts of the first number of words not done
    {"first search done", {1, 2, 2, 2, 2}, {1, 0, 0, 0, 0}, 2, 0},
    // parts done out of order count
    {"done after the first not done", {1, 2, 2, 2, 2}, {1, 0, 1, 1, 0}, 2, 50},
    // parts done before the first not done count
    {"done before it", {2, 2, 2, 2, 3, 3}, {1, 1, 1, 0, 1, 0}, 2, 75},
    // parts of more words done early are not counted for fewer words
    {"done with more words", {2, 2, 3, 3}, {0, 1, 1, 1}, 2, 50},
    {"all done", {1, 2}, {1, 1}, 0, 100},
};

TEST(Progress, ShareOfThePartsDone)
{
    for (const ShareCase& c : SHARE_CASES) {
        SCOPED_TRACE(c.name);
        std::size_t first_done = 0;
        const ProgressShare share = progress_share(c.part_words, c.done, first_done);
        EXPECT_EQ(c.words, share.words);
        EXPECT_EQ(c.percent, share.percent);
        // asked again, from where it got to, the same
        const ProgressShare again = progress_share(c.part_words, c.done, first_done);
        EXPECT_EQ(c.words, again.words);
        EXPECT_EQ(c.percent, again.percent);
    }
}

// The line never fills the terminal's width, so that it never wraps.
TEST(Progress, LineFitsTheTerminal)
{
    const std::string whole = "muddle-phrase: 4 words,  37% searched, 12345 found";
    EXPECT_EQ(whole, progress_text({4, 37}, 12345, 0));
    EXPECT_EQ(whole, progress_text({4, 37}, 12345, static_cast<int>(whole.size()) + 1));
    EXPECT_EQ(whole.substr(0, 29), progress_text({4, 37}, 12345, 30));
    EXPECT_EQ("", progress_text({4, 37}, 12345, 1));
}

} // namespace
