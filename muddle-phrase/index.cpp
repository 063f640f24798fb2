#include "index.h"

#include <algorithm>

namespace {

bool by_length_then_alphabet(const std::string* a, const std::string* b)
{
    if (a->size() != b->size())
        return a->size() > b->size();
    return *a < *b;
}

} // namespace

Index build_index(const PhraseSearch& search)
{
    Index ix;
    std::vector<const std::string*> all;
    for (const std::string& w : search.words)
        all.push_back(&w);
    for (const std::string& w : search.contain)
        all.push_back(&w);
    if (!std::is_sorted(all.begin(), all.end(), by_length_then_alphabet))
        std::stable_sort(all.begin(), all.end(), by_length_then_alphabet);
    ix.by_rank = all;
    std::vector<int> rank_of_word(search.words.size());
    ix.level_of_rank.assign(all.size(), 0);
    for (std::size_t r = 0; r < all.size(); ++r) {
        const std::string* w = all[r];
        if (w >= search.words.data() && w < search.words.data() + search.words.size()) {
            const std::size_t i = static_cast<std::size_t>(w - search.words.data());
            rank_of_word[i] = static_cast<int>(r);
            if (!search.levels.empty())
                ix.level_of_rank[r] = search.levels[i];
        } else {
            ix.contain_ranks.push_back(static_cast<int>(r));
        }
    }

    // Signatures, letter order not yet chosen. A word's letters in
    // alphabetical lanes are a key that sorts and compares in four steps.
    struct Word {
        Packed key;
        int rank;
    };
    std::vector<Word> words;
    words.reserve(search.words.size());
    for (std::size_t i = 0; i < search.words.size(); ++i) {
        Word w{};
        for (char c : search.words[i])
            w.key.w[(c - 'a') / 8] += std::uint64_t{1} << ((c - 'a') % 8 * 8);
        w.rank = rank_of_word[i];
        words.push_back(w);
    }
    std::sort(words.begin(), words.end(), [](const Word& a, const Word& b) {
        for (int i = 0; i < 4; ++i) {
            if (a.key.w[i] != b.key.w[i])
                return a.key.w[i] < b.key.w[i];
        }
        return a.rank < b.rank;
    });
    struct Signature {
        LetterCounts counts;
        int length, first, count;
    };
    std::vector<Signature> sigs;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i == 0 || !(words[i].key == words[i - 1].key)) {
            Signature sig{{}, 0, static_cast<int>(i), 0};
            for (int c = 0; c < ALPHABET_SIZE; ++c) {
                sig.counts[c] = static_cast<int>(words[i].key.w[c / 8] >> (c % 8 * 8) & 0xff);
                sig.length += sig.counts[c];
            }
            sigs.push_back(sig);
        }
        ++sigs.back().count;
    }

    // Letters by rarity among the signatures.
    std::array<long, ALPHABET_SIZE> holding{};
    for (const Signature& sig : sigs)
        for (int i = 0; i < ALPHABET_SIZE; ++i)
            holding[i] += sig.counts[i] > 0;
    std::array<int, ALPHABET_SIZE> by_rarity;
    for (int i = 0; i < ALPHABET_SIZE; ++i)
        by_rarity[i] = i;
    std::stable_sort(by_rarity.begin(), by_rarity.end(),
                     [&](int a, int b) { return holding[a] < holding[b]; });
    for (int lane = 0; lane < ALPHABET_SIZE; ++lane)
        ix.lane_of[by_rarity[lane]] = lane;

    struct Placed {
        Packed letters;
        int lane, length, first_rank, sig;
    };
    std::vector<Placed> placed;
    for (std::size_t i = 0; i < sigs.size(); ++i) {
        const Packed p = ix.pack(sigs[i].counts);
        placed.push_back({p, rarest_lane(p), sigs[i].length,
                          words[static_cast<std::size_t>(sigs[i].first)].rank, static_cast<int>(i)});
    }
    std::sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
        if (a.lane != b.lane)
            return a.lane < b.lane;
        if (a.length != b.length)
            return a.length > b.length;
        return a.first_rank < b.first_rank;
    });

    ix.shortest = 1 << 30;
    ix.bucket_start.assign(ALPHABET_SIZE + 1, 0);
    for (const Placed& pl : placed) {
        const Signature& sig = sigs[static_cast<std::size_t>(pl.sig)];
        ix.letters.push_back(pl.letters);
        ix.length.push_back(pl.length);
        ix.first_word.push_back(static_cast<int>(ix.word_ranks.size()));
        ix.word_count.push_back(sig.count);
        std::uint32_t lowest = UINT32_MAX;
        for (int k = 0; k < sig.count; ++k) {
            const int rank = words[static_cast<std::size_t>(sig.first + k)].rank;
            ix.word_ranks.push_back(rank);
            lowest = std::min(lowest, ix.level_of_rank[static_cast<std::size_t>(rank)]);
        }
        ix.lowest_level.push_back(lowest);
        ++ix.bucket_start[pl.lane + 1];
        ix.shortest = std::min(ix.shortest, pl.length);
        ix.longest = std::max(ix.longest, pl.length);
    }
    for (int lane = 0; lane < ALPHABET_SIZE; ++lane)
        ix.bucket_start[lane + 1] += ix.bucket_start[lane];
    ix.at_most.resize(ALPHABET_SIZE);
    for (int lane = 0; lane < ALPHABET_SIZE; ++lane) {
        std::vector<int>& of_lane = ix.at_most[lane];
        of_lane.assign(static_cast<std::size_t>(ix.longest) + 1, 0);
        int s = ix.bucket_start[lane];
        for (int l = ix.longest; l >= 0; --l) {
            while (s < ix.bucket_start[lane + 1] && ix.length[s] > l)
                ++s;
            of_lane[l] = s;
        }
    }

    std::size_t capacity = 16;
    while (capacity < ix.letters.size() * 4)
        capacity *= 2;
    ix.table.assign(capacity, -1);
    ix.table_mask = capacity - 1;
    for (std::size_t s = 0; s < ix.letters.size(); ++s) {
        std::uint64_t h = hash_of(ix.letters[s]) & ix.table_mask;
        while (ix.table[h] >= 0)
            h = (h + 1) & ix.table_mask;
        ix.table[h] = static_cast<int>(s);
    }
    return ix;
}
