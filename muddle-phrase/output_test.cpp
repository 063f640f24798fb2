#include "output.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <random>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "tests/fixture.h"

namespace {

// Standard output, or the stream of `stream`, goes to a file for the
// scope of the object.
class CapturedOutput {
  public:
    explicit CapturedOutput(const std::string& path, int stream = STDOUT_FILENO)
        : path_(path), stream_(stream), saved_(dup(stream)),
          fd_(open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600))
    {
        EXPECT_GE(fd_, 0);
        EXPECT_GE(dup2(fd_, stream), 0);
    }
    ~CapturedOutput() { restore(); }

    std::string text()
    {
        restore();
        std::string contents;
        std::FILE* file = std::fopen(path_.c_str(), "rb");
        char block[65536];
        for (std::size_t got; file != nullptr && (got = std::fread(block, 1, sizeof block, file)) > 0;)
            contents.append(block, got);
        if (file != nullptr)
            std::fclose(file);
        return contents;
    }

  private:
    void restore()
    {
        if (saved_ < 0)
            return;
        dup2(saved_, stream_);
        close(saved_);
        close(fd_);
        saved_ = -1;
    }

    std::string path_;
    int stream_;
    int saved_;
    int fd_;
};

// `count` lines of part `part`, piece `piece`, each telling where it belongs.
std::string lines_of(std::size_t part, int piece, std::size_t count)
{
    std::string lines;
    for (std::size_t i = 0; i < count; ++i)
        lines += std::to_string(part) + " " + std::to_string(piece) + " " + std::to_string(i) + "\n";
    return lines;
}

// Parts handed on by threads in any order, in pieces of every size from
// a line to more than a whole write, come out in the order of the parts.
TEST(OrderedOutput, WritesPartsInOrderWhateverTheirPieces)
{
    const std::size_t parts = 300;
    std::mt19937 rng(14);
    std::vector<std::vector<std::string>> pieces(parts);
    std::string expected;
    for (std::size_t p = 0; p < parts; ++p) {
        const int count = 1 + static_cast<int>(rng() % 3);
        for (int k = 0; k < count; ++k) {
            // a few lines, or about 50, 150 or 300 KB
            const std::size_t sizes[] = {3, 3000, 9000, 18000};
            pieces[p].push_back(lines_of(p, k, sizes[rng() % 4]));
            expected += pieces[p].back();
        }
    }
    TempDir dir;
    CapturedOutput captured(dir.file("out"));
    {
        OrderedOutput out(parts, -1, nullptr);
        std::vector<std::thread> threads;
        std::atomic<std::size_t> next{0};
        for (int t = 0; t < 6; ++t) {
            threads.emplace_back([&] {
                for (;;) {
                    ASSERT_TRUE(out.wait_for_room());
                    const std::size_t p = next++;
                    if (p >= parts)
                        break;
                    for (std::size_t k = 0; k < pieces[p].size(); ++k) {
                        Piece piece{pieces[p][k], 1, Clock::now()};
                        ASSERT_TRUE(out.hand_on(p, piece, k + 1 == pieces[p].size()));
                    }
                }
            });
        }
        for (std::thread& thread : threads)
            thread.join();
        out.end_lines();
    }
    EXPECT_TRUE(captured.text() == expected) << "the parts came out of order";
}

// Watches `out` while a producer hands on pieces, `handed` of them so far,
// until it has handed on `all` or has stopped for a while; the most lines
// held meanwhile.
template <typename Count>
std::size_t most_held_while_handing_on(const OrderedOutput& out, const std::atomic<Count>& handed, Count all)
{
    std::size_t most_held = 0;
    Count seen = 0;
    for (int quiet = 0; quiet < 40 && handed < all; ++quiet) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        most_held = std::max(most_held, out.held_bytes());
        if (handed != seen)
            seen = handed, quiet = 0;
    }
    return std::max(most_held, out.held_bytes());
}

// While an earlier part is open, the lines held for later parts grow to
// the bound and at most one piece past it: then the thread that hands them
// on waits, until the part at the head is written.
TEST(OrderedOutput, HoldsNoMoreThanTheBoundAndOnePiece)
{
    const std::size_t bound = 4096;
    const std::size_t parts = 60;
    std::string expected = lines_of(0, 0, 10);
    std::vector<std::string> later(parts);
    for (std::size_t p = 1; p < parts; ++p) {
        later[p] = lines_of(p, 0, 50); // about 400 bytes
        expected += later[p];
    }
    TempDir dir;
    CapturedOutput captured(dir.file("out"));
    std::atomic<std::size_t> handed{0};
    std::size_t most_held = 0;
    std::size_t handed_before_head = 0;
    {
        OrderedOutput out(parts, -1, nullptr, bound);
        std::thread producer([&] {
            for (std::size_t p = 1; p < parts; ++p) {
                ASSERT_TRUE(out.wait_for_room());
                Piece piece{later[p], 50, Clock::now()};
                ASSERT_TRUE(out.hand_on(p, piece, true));
                ++handed;
            }
        });
        most_held = most_held_while_handing_on(out, handed, parts - 1);
        handed_before_head = handed.load();
        Piece head{lines_of(0, 0, 10), 10, Clock::now()};
        EXPECT_TRUE(out.hand_on(0, head, true));
        producer.join();
        out.end_lines();
    }
    const std::string text = captured.text();
    EXPECT_LE(most_held, bound + 600) << "held past the bound";
    EXPECT_LT(handed_before_head, parts - 1);
    EXPECT_TRUE(text == expected) << "the parts came out of order";
}

// A part that is not the head and not finished waits inside hand_on() once
// the bound is passed: its pieces alone must not grow the held lines.
// Standard output is a file until the lines are read back, GoogleTest's
// messages with it: what is measured is checked after.
TEST(OrderedOutput, UnfinishedLaterPartWaitsAtTheBound)
{
    const std::size_t bound = 4096;
    const int pieces = 60;
    std::string expected = lines_of(0, 0, 10);
    std::vector<std::string> later(pieces);
    for (int i = 0; i < pieces; ++i) {
        later[i] = lines_of(1, i, 50); // about 400 bytes
        expected += later[i];
    }
    TempDir dir;
    CapturedOutput captured(dir.file("out"));
    std::size_t most_held = 0;
    std::atomic<int> handed{0};
    int handed_before_head = 0;
    bool all_went_on = true;
    {
        OrderedOutput out(2, -1, nullptr, bound);
        std::thread producer([&] {
            for (int i = 0; i < pieces; ++i) {
                Piece piece{later[i], 50, Clock::now()};
                if (!out.hand_on(1, piece, i + 1 == pieces))
                    all_went_on = false;
                ++handed;
            }
        });
        most_held = most_held_while_handing_on(out, handed, pieces);
        handed_before_head = handed.load();
        Piece head{lines_of(0, 0, 10), 10, Clock::now()};
        if (!out.hand_on(0, head, true))
            all_went_on = false;
        producer.join();
        out.end_lines();
    }
    const std::string text = captured.text();
    EXPECT_LE(most_held, bound + 600) << "held past the bound";
    EXPECT_LT(handed_before_head, pieces);
    EXPECT_TRUE(all_went_on);
    EXPECT_TRUE(text == expected) << "the parts came out of order";
}

// The progress line drawn after each piece handed on shows the parts
// finished and the anagrams found so far; a piece of a part that goes on
// finishes nothing. Standard error is not a terminal here, so the line is
// not cut.
TEST(OrderedOutput, ProgressShowsThePartsFinished)
{
    struct Step {
        std::size_t part;
        std::uint64_t count;
        bool finished;
    };
    const Step steps[] = {
        {1, 3, false},               // a later part, held
        {1, 2, true},                // ... and finished while held
        {0, 1, false},               // the head goes on
        {0, 0, true},                // ... and ends, part 1 with it
        {3, 4, true},  {2, 0, true}, // all done: no line
    };
    TempDir dir;
    CapturedOutput captured(dir.file("err"), STDERR_FILENO);
    bool all_went_on = true;
    {
        Progress progress({2, 2, 2, 2});
        OrderedOutput out(4, -1, &progress);
        for (const Step& step : steps) {
            Piece piece{std::string(), step.count, Clock::now()};
            all_went_on = out.hand_on(step.part, piece, step.finished) && all_went_on;
            out.draw_progress();
        }
        out.end_lines();
    }
    const std::string text = captured.text();
    EXPECT_TRUE(all_went_on);
    EXPECT_EQ("\rmuddle-phrase: 2 words,   0% searched, 3 found"
              "\rmuddle-phrase: 2 words,  25% searched, 5 found"
              "\rmuddle-phrase: 2 words,  25% searched, 6 found"
              "\rmuddle-phrase: 2 words,  50% searched, 6 found"
              "\rmuddle-phrase: 2 words,  75% searched, 10 found"
              "\r" +
                  std::string(47, ' ') + "\r",
              text);
}

} // namespace
