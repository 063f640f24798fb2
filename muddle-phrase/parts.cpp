#include "parts.h"

#include <algorithm>
#include <cstdint>

namespace {

// Adds the prefixes of `prefix.words` words that go on from `prefix` with
// its first `steps` steps, taken as the search takes them, to `prefixes`;
// false, the list left incomplete, once it would hold more than `most`.
bool add_prefixes(const Index& ix, const Packed& rest, int count, int lowest, Prefix& prefix, int steps,
                  std::vector<Prefix>& prefixes, std::size_t most)
{
    if (prefix.steps == steps) {
        prefixes.push_back(prefix);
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

std::vector<Prefix> prefixes_of(const Index& ix, const Packed& letters, int letter_count, int most_words,
                                std::size_t threads)
{
    std::vector<Prefix> prefixes;
    if (ix.letters.empty())
        return prefixes;
    for (int words = 1; words <= most_words; ++words) {
        if (letter_count - (words - 1) * ix.shortest < ix.shortest)
            break;
        std::vector<Prefix> of_words, cut_less;
        for (int steps = 1;; ++steps) {
            of_words.clear();
            Prefix prefix{words, 0, {}};
            // A cut one step deeper may take longer than a short search
            // itself: past a bound, the cut before it is kept.
            if (!add_prefixes(ix, letters, letter_count, 0, prefix, steps, of_words,
                              steps == 1 ? SIZE_MAX : 256 * threads)) {
                of_words.swap(cut_less);
                break;
            }
            if (threads == 1 || steps >= std::min(words - 2, MOST_STEPS) || of_words.size() >= 64 * threads)
                break;
            cut_less = of_words;
        }
        prefixes.insert(prefixes.end(), of_words.begin(), of_words.end());
    }
    return prefixes;
}

} // namespace

Parts cut_parts(const Index& ix, const Packed& letters, int letter_count, int most_words, std::size_t threads)
{
    Parts parts;
    parts.prefixes = prefixes_of(ix, letters, letter_count, most_words, threads);
    const std::vector<Prefix>& prefixes = parts.prefixes;
    const std::size_t most_parts = 256 * threads;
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
