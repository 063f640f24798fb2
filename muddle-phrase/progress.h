#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

#include "count.h"

// What the progress line tells of the parts: searches with more words cost
// much more, so the share is that of the parts with as many words as the
// first part not done.
struct ProgressShare {
    int words;   // 0 when every part is done
    int percent; // of the parts of `words` words, those done
};

// The share of `done` (per part) among the parts of `part_words[first]`
// words, `first` being the first part not done; parts before `first_done`
// are known done, and `first_done` moves on to the first part not done.
ProgressShare progress_share(const std::vector<int>& part_words, const std::vector<char>& done,
                             std::size_t& first_done);

// The progress line, without its leading CR, cut to fit `columns - 1`
// columns so that it never wraps; `columns` 0 for no cut.
std::string progress_text(const ProgressShare& share, AnagramCount found, int columns);

// The progress line on standard error, a terminal: drawn over itself,
// erased before lines go to the same terminal and when the search ends.
class Progress {
  public:
    explicit Progress(std::vector<int> part_words);

    void part_done(std::size_t part);
    void add_found(AnagramCount count);

    // Draws the line as it is now.
    void draw();
    void erase();

  private:
    std::mutex mutex_;
    std::vector<int> part_words_;
    std::vector<char> done_;     // per part
    std::size_t first_done_ = 0; // every part before it is done
    AnagramCount found_ = 0;
    std::size_t shown_ = 0; // the columns of the line shown, 0 for none
};
