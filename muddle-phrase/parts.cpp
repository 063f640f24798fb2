#include "parts.h"

#include <algorithm>
#include <cstdint>

namespace {

// Adds the prefixes of `prefix.words` words that go on from `prefix` with
// its first `steps` steps, taken as the search takes them, to `prefixes`;
// false, once there are more than `most`.
bool add_prefixes(const Index& ix, const Packed& rest, int count, int lowest, Prefix& prefix, int steps,
                  std::vector<Prefix>& prefixes, std::size_t most)
{
    if (prefix.steps == steps) {
        prefixes.push_back(prefix);
        prefixes.back().from = prefix.picks[steps - 1];
        return prefixes.size() <= most;
    }
    const int words = prefix.words - prefix.steps;
    const int lane = rarest_lane(rest);
    const int longest = count - (words - 1) * ix.shortest;
    const int shortest = count - (words - 1) * ix.longest;
    if (longest < ix.shortest)
        return true;
    const int from = std::max(lowest, ix.first_at_most(lane, longest));
    for (int s = from; s < ix.first_at_most(lane, shortest - 1); ++s) {
        if (!contains(rest, ix.letters[s]))
            continue;
        prefix.picks[prefix.steps++] = s;
        const bool room = add_prefixes(ix, minus(rest, ix.letters[s]), count - ix.length[s], s, prefix, steps,
                                       prefixes, most);
        --prefix.steps;
        if (!room)
            return false;
    }
    return true;
}

// The letters that `prefix` leaves, `count` of them, and the signatures at
// index [from, to) that its next step may take, as far as the bounds of the
// index tell; none if it takes no step.
void next_step_range(const Index& ix, const Packed& letters, int letter_count, const Prefix& prefix,
                     Packed& rest, int& from, int& to)
{
    from = to = 0;
    const int words = prefix.words - prefix.steps;
    if (words < 2)
        return;
    rest = letters;
    int count = letter_count;
    for (int i = 0; i < prefix.steps; ++i) {
        rest = minus(rest, ix.letters[prefix.picks[i]]);
        count -= ix.length[prefix.picks[i]];
    }
    const int lane = rarest_lane(rest);
    const int longest = count - (words - 1) * ix.shortest;
    const int shortest = count - (words - 1) * ix.longest;
    from = std::max(prefix.from, ix.first_at_most(lane, longest));
    to = std::min(prefix.below, ix.first_at_most(lane, shortest - 1));
}

// Visits each of `prefixes` with one more step, taken as the search takes
// it, as visit(prefix, signature of the step), until `visit` returns false;
// returns whether it never did.
template <typename Visit> bool each_step_further(const Index& ix, const Packed& letters, int letter_count,
                                                 const std::vector<Prefix>& prefixes, Visit&& visit)
{
    for (const Prefix& prefix : prefixes) {
        Packed rest;
        int from, to;
        next_step_range(ix, letters, letter_count, prefix, rest, from, to);
        for (int s = from; s < to; ++s) {
            if (contains(rest, ix.letters[s]) && !visit(prefix, s))
                return false;
        }
    }
    return true;
}

// Each of `prefixes` with one more step, in `longer`, unless they would be
// more than `most`: false then. They are counted before any is made, as
// listing too many to throw them away takes longer than a short search.
bool extend_prefixes(const Index& ix, const Packed& letters, int letter_count,
                     const std::vector<Prefix>& prefixes, std::size_t most, std::vector<Prefix>& longer)
{
    std::size_t count = 0;
    if (!each_step_further(ix, letters, letter_count, prefixes,
                           [&](const Prefix&, int) { return ++count <= most; }))
        return false;
    longer.reserve(count);
    each_step_further(ix, letters, letter_count, prefixes, [&](const Prefix& prefix, int s) {
        Prefix next = prefix;
        next.picks[next.steps++] = s;
        next.from = s;
        longer.push_back(next);
        return true;
    });
    return true;
}

// Cuts the prefixes whose next step is a choice among many signatures into
// prefixes that each take a stretch of them, so that there are about
// `pieces` more in all: the stretches are of one width, in index, across
// the prefixes, and a prefix with many signatures to choose from, often
// much beneath it, is cut the most. They go to the end of `cut`.
void cut_stretches(const Index& ix, const Packed& letters, int letter_count, std::size_t pieces,
                   const std::vector<Prefix>& prefixes, std::vector<Prefix>& cut)
{
    const auto each_range = [&](auto&& visit) {
        for (const Prefix& prefix : prefixes) {
            Packed rest;
            int from, to;
            next_step_range(ix, letters, letter_count, prefix, rest, from, to);
            visit(prefix, from, to, to > from ? static_cast<std::size_t>(to - from) : 0);
        }
    };
    std::size_t width = 0;
    each_range([&](const Prefix&, int, int, std::size_t span) { width += span; });
    width = std::max<std::size_t>(1, (width + pieces - 1) / pieces);
    // Made at their size: the pages of a list grown by copies cost more
    // than the cut itself.
    std::size_t count = 0;
    each_range([&](const Prefix&, int, int, std::size_t span) {
        count += span <= width ? 1 : (span + width - 1) / width;
    });
    cut.reserve(cut.size() + count);
    each_range([&](const Prefix& prefix, int from, int to, std::size_t span) {
        if (span <= width) {
            cut.push_back(prefix);
            return;
        }
        for (int at = from; at < to; at += static_cast<int>(width)) {
            Prefix stretch = prefix;
            stretch.from = at;
            stretch.below = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(to), at + width));
            cut.push_back(stretch);
        }
    });
}

// `fine`: set when some prefixes could not be cut after enough steps
// within `most_prefixes`, and were cut into stretches instead.
std::vector<Prefix> prefixes_of(const Index& ix, const Packed& letters, int letter_count, int most_words,
                                std::size_t threads, std::size_t most_prefixes, bool& fine)
{
    std::vector<Prefix> prefixes;
    if (ix.letters.empty())
        return prefixes;
    for (int words = 1; words <= most_words; ++words) {
        if (letter_count - (words - 1) * ix.shortest < ix.shortest)
            break;
        // Where more steps would make too many prefixes, the search is
        // large: stretches instead make parts of a few lines each, so that
        // the part being written moves on soon and the lines held for those
        // after it stay within the bound, while every thread is at work.
        std::vector<Prefix> of_words, deeper;
        Prefix first{words, 0, {}};
        add_prefixes(ix, letters, letter_count, 0, first, 1, of_words, SIZE_MAX);
        bool enough = true;
        for (int steps = 2;
             threads > 1 && steps <= std::min(words - 2, MOST_STEPS) && of_words.size() < 1024 * threads;
             ++steps) {
            deeper.clear();
            // Past a few prefixes per part, stretches cut finer.
            enough = extend_prefixes(ix, letters, letter_count, of_words,
                                     std::min(most_prefixes, 1024 * threads), deeper);
            if (!enough)
                break;
            of_words.swap(deeper);
        }
        if (!enough) {
            cut_stretches(ix, letters, letter_count, 1024 * threads, of_words, prefixes);
            fine = true;
        } else {
            prefixes.insert(prefixes.end(), of_words.begin(), of_words.end());
        }
    }
    return prefixes;
}

} // namespace

Parts cut_parts(const Index& ix, const Packed& letters, int letter_count, int most_words, std::size_t threads,
                std::size_t most_prefixes)
{
    Parts parts;
    bool fine = false;
    parts.prefixes = prefixes_of(ix, letters, letter_count, most_words, threads, most_prefixes, fine);
    const std::vector<Prefix>& prefixes = parts.prefixes;
    // Small parts cost the threads more meetings at the output; a search
    // that needed stretches is large enough to pay for them.
    const std::size_t most_parts = (fine ? 1024 : 256) * threads;
    const std::size_t per_part = (prefixes.size() + most_parts - 1) / most_parts;
    for (std::size_t t = 0; t < prefixes.size(); ++t) {
        if (t == 0 || prefixes[t].words != prefixes[t - 1].words || t - parts.part_start.back() >= per_part) {
            parts.part_start.push_back(t);
            parts.part_words.push_back(prefixes[t].words);
        }
    }
    parts.part_start.push_back(prefixes.size());
    return parts;
}
