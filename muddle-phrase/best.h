#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// A line kept for --best, with what orders it: the highest level of its
// words, then its place in the full output (its part, then the order it
// was found in within the part). Parts hold lines of one number of words,
// fewer words in earlier parts, so this order also puts fewer words first
// within a level.
struct BestLine {
    std::uint32_t level;
    std::size_t part;
    std::uint64_t position;
    std::string text; // ending with its line feed
};

// Whether a line of `level`, `part`, `position` comes before `line`.
inline bool before(std::uint32_t level, std::size_t part, std::uint64_t position, const BestLine& line)
{
    if (level != line.level)
        return level < line.level;
    if (part != line.part)
        return part < line.part;
    return position < line.position;
}

// The best `most` lines that one thread offered: a heap, the worst on
// top, so memory grows with `most` and not with the lines found.
class BestLines {
  public:
    explicit BestLines(std::size_t most) : most_(most) {}

    // Whether a line of these keys would be kept now.
    bool wanted(std::uint32_t level, std::size_t part, std::uint64_t position) const
    {
        return lines_.size() < most_ || before(level, part, position, lines_.front());
    }

    // Keeps `line`, dropping the worst when there are more than `most`.
    // REQUIRES: wanted() of its keys.
    void add(BestLine line);

    std::vector<BestLine>& lines() { return lines_; }

  private:
    std::size_t most_;
    std::vector<BestLine> lines_;
};

// The lines of every thread's BestLines, gathered at the end.
class BestPool {
  public:
    explicit BestPool(std::size_t most) : most_(most) {}

    // A new thread's lines, to fill while it runs. Thread-safe.
    std::shared_ptr<BestLines> make_lines();

    // The text of the best `most` lines of all, best first; once every
    // thread is done.
    std::string text();

  private:
    std::size_t most_;
    std::mutex mutex_;
    std::vector<std::shared_ptr<BestLines>> all_;
};
