/*
 * Keeps each thread's lines in a bounded heap, then merges the heaps into one text. The merge
 * loses nothing, as a line that a heap dropped had enough better ones in that heap to fill the
 * output.
 */
#include "best.h"

#include <algorithm>

static bool comes_before(const BestLine& a, const BestLine& b)
{
    return before(a.level, a.part, a.position, b);
}

void BestLines::add(BestLine line)
{
    lines_.push_back(std::move(line));
    std::push_heap(lines_.begin(), lines_.end(), comes_before);
    if (lines_.size() > most_) {
        std::pop_heap(lines_.begin(), lines_.end(), comes_before);
        lines_.pop_back();
    }
}

std::shared_ptr<BestLines> BestPool::make_lines()
{
    auto lines = std::make_shared<BestLines>(most_);
    std::lock_guard<std::mutex> lock(mutex_);
    all_.push_back(lines);
    return lines;
}

std::string BestPool::text()
{
    std::vector<BestLine> lines;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const std::shared_ptr<BestLines>& of_thread : all_) {
            for (BestLine& line : of_thread->lines())
                lines.push_back(std::move(line));
            // A later call must not gather the moved-out lines again; it finds only those added
            // since.
            of_thread->lines().clear();
        }
    }
    std::sort(lines.begin(), lines.end(), comes_before);
    if (lines.size() > most_)
        lines.resize(most_);
    std::string text;
    for (const BestLine& line : lines)
        text += line.text;
    return text;
}
