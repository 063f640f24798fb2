#include "parts.h"

#include <climits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "index.h"

namespace {

using Multiset = std::vector<int>; // signatures, in the order taken

// Every multiset of signatures that `prefix` stands for, by the rule of the
// index alone (each step from the bucket of the rarest letter left, at an
// index no lower than the step before), without the search's bounds.
void complete(const Index& ix, const Packed& rest, int words, int lowest, int below, Multiset& path,
              std::vector<Multiset>& out)
{
    if (rest == Packed{}) {
        if (words == 0)
            out.push_back(path);
        return;
    }
    if (words == 0)
        return;
    const int lane = rarest_lane(rest);
    for (int s = std::max(lowest, ix.bucket_start[lane]); s < ix.bucket_start[lane + 1] && s < below; ++s) {
        if (!contains(rest, ix.letters[s]))
            continue;
        path.push_back(s);
        complete(ix, minus(rest, ix.letters[s]), words - 1, s, INT_MAX, path, out);
        path.pop_back();
    }
}

std::vector<Multiset> all_of(const Index& ix, const Packed& letters, const Parts& parts)
{
    std::vector<Multiset> out;
    for (const Prefix& prefix : parts.prefixes) {
        Packed rest = letters;
        Multiset path;
        bool spelled = true;
        for (int i = 0; i < prefix.steps; ++i) {
            spelled = spelled && contains(rest, ix.letters[prefix.picks[i]]);
            rest = minus(rest, ix.letters[prefix.picks[i]]);
            path.push_back(prefix.picks[i]);
        }
        EXPECT_TRUE(spelled);
        complete(ix, rest, prefix.words - prefix.steps, prefix.from, prefix.below, path, out);
    }
    return out;
}

std::string random_word(std::mt19937& rng, const std::string& alphabet, int shortest, int longest)
{
    std::string word(static_cast<std::size_t>(shortest + static_cast<int>(rng() % (longest - shortest + 1))),
                     'a');
    for (char& c : word)
        c = alphabet[rng() % alphabet.size()];
    return word;
}

// However a search is cut, for any number of threads and however few
// prefixes a cut may take, its prefixes stand for every multiset once, in
// the order of one thread's search; and its parts cover the prefixes.
TEST(CutParts, StretchesKeepEveryMultisetOnceInOrder)
{
    std::mt19937 rng(20261225);
    int stretched = 0;
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        PhraseSearch search{};
        std::string phrase;
        for (int i = 0; i < 4; ++i)
            phrase += random_word(rng, "aeilnrst", 3, 5);
        for (char c : phrase)
            ++search.letters[c - 'a'];
        for (int i = 0; i < 120; ++i) {
            std::string w = random_word(rng, "aeilnrst", 1, 6);
            LetterCounts left = search.letters;
            bool fits = true;
            for (char c : w)
                fits = --left[c - 'a'] >= 0 && fits;
            if (fits)
                search.words.push_back(w);
        }
        std::sort(search.words.begin(), search.words.end(), [](const std::string& a, const std::string& b) {
            return a.size() != b.size() ? a.size() > b.size() : a < b;
        });
        search.words.erase(std::unique(search.words.begin(), search.words.end()), search.words.end());
        const Index ix = build_index(search);
        const Packed letters = ix.pack(search.letters);
        const int count = letter_total(search.letters);
        const int most_words = 2 + round % 4;
        const std::vector<Multiset> expected =
            all_of(ix, letters, cut_parts(ix, letters, count, most_words, 1));
        for (std::size_t threads : {2, 3, 8}) {
            for (std::size_t most_prefixes : {std::size_t{1}, std::size_t{40}, MOST_PREFIXES}) {
                SCOPED_TRACE(std::to_string(threads) + " threads, at most " + std::to_string(most_prefixes));
                const Parts parts = cut_parts(ix, letters, count, most_words, threads, most_prefixes);
                for (const Prefix& prefix : parts.prefixes)
                    stretched += prefix.below != INT_MAX;
                EXPECT_EQ(expected, all_of(ix, letters, parts));
                ASSERT_EQ(parts.size() + 1, parts.part_start.size());
                EXPECT_EQ(0u, parts.part_start.front());
                EXPECT_EQ(parts.prefixes.size(), parts.part_start.back());
                for (std::size_t p = 0; p < parts.size(); ++p) {
                    EXPECT_LT(parts.part_start[p], parts.part_start[p + 1]);
                    for (std::size_t t = parts.part_start[p]; t < parts.part_start[p + 1]; ++t)
                        EXPECT_EQ(parts.part_words[p], parts.prefixes[t].words);
                }
            }
        }
    }
    // The cases reach the stretches.
    EXPECT_GT(stretched, 0);
}

} // namespace
