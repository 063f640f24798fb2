#pragma once

#include <climits>
#include <cstddef>
#include <functional>
#include <vector>

#include "index.h"

// A prefix: the anagrams of `words` words whose first `steps` steps are
// `picks` and whose next step, if any, takes a signature at index `from`
// or above and below `below`. The prefixes of a search, in order, are the
// search's steps in order, so their lines come in the same order however
// they are cut.
constexpr int MOST_STEPS = 3;

struct Prefix {
    int words;
    int steps;
    int picks[MOST_STEPS];
    int from = 0;
    int below = INT_MAX;
};

// The search cut into parts, the units of work a thread takes: each part
// is a run of neighbouring prefixes of one number of words. Part p holds
// prefixes[part_start[p]] up to prefixes[part_start[p + 1]], and its lines
// come after those of every part before it.
struct Parts {
    std::vector<Prefix> prefixes;
    std::vector<std::size_t> part_start; // one more than there are parts
    std::vector<int> part_words;         // per part

    std::size_t size() const { return part_words.size(); }
};

// The most prefixes of one number of words cut a step further, so that
// the cut takes a few megabytes at most.
constexpr std::size_t MOST_PREFIXES = std::size_t{1} << 18;

// The parts of the anagrams of `letters`, `letter_count` letters, in at
// most `most_words` words, for `threads` threads: with more than one, the
// searches of three or more words are cut after more steps, until there
// are enough for every thread to have many (a few large ones would leave
// threads waiting for the first to be written), or, where that would make
// more than `most_prefixes`, into stretches of the next step's choices;
// and then gathered into fewer parts, so that threads meet at the output
// less often.
Parts cut_parts(const Index& ix, const Packed& letters, int letter_count, int most_words, std::size_t threads,
                std::size_t most_prefixes = MOST_PREFIXES);

// Runs a part to its end or until the run stops; one per thread.
using PartRunner = std::function<void(std::size_t part)>;
