#include "output.h"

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

// Standard output goes to a file for the scope of the object.
class CapturedOutput {
  public:
    explicit CapturedOutput(const std::string& path)
        : path_(path), saved_(dup(STDOUT_FILENO)), fd_(open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600))
    {
        EXPECT_GE(fd_, 0);
        EXPECT_GE(dup2(fd_, STDOUT_FILENO), 0);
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
        dup2(saved_, STDOUT_FILENO);
        close(saved_);
        close(fd_);
        saved_ = -1;
    }

    std::string path_;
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

} // namespace
