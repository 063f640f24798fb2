#include "index.h"

#include <algorithm>

#include "words.h"

namespace {

bool by_length_then_alphabet(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return a.size() > b.size();
    return a < b;
}

// A word's letters in alphabetical lanes: a key that sorts and compares in
// four steps, and the counts of a signature file.
Packed alphabetical_key(std::string_view word)
{
    Packed key{};
    for (char c : word)
        key.w[(c - 'a') / 8] += std::uint64_t{1} << ((c - 'a') % 8 * 8);
    return key;
}

// A signature before its place is known: its letters in alphabetical
// lanes, its length, and its words as ranks, ascending, at [first, first +
// count) of a list of ranks.
struct Group {
    Packed key;
    int length, first, count;
};

// The count of each letter in `key`, alphabetical lanes.
int lane_count(const Packed& key, int letter)
{
    return static_cast<int>(key.w[letter / 8] >> (letter % 8 * 8) & 0xff);
}

// Fills `ix` with `groups`, whose words' ranks are in `ranks` and whose
// levels ix.level_of_rank holds, letters taken in order of `holding`: how
// many signatures hold each letter, fewest first.
void place_groups(Index& ix, const std::vector<Group>& groups, const std::vector<int>& ranks,
                  const std::array<long, ALPHABET_SIZE>& holding)
{
    std::array<int, ALPHABET_SIZE> by_rarity;
    for (int i = 0; i < ALPHABET_SIZE; ++i)
        by_rarity[i] = i;
    std::stable_sort(by_rarity.begin(), by_rarity.end(),
                     [&](int a, int b) { return holding[a] < holding[b]; });
    for (int lane = 0; lane < ALPHABET_SIZE; ++lane)
        ix.lane_of[by_rarity[lane]] = lane;

    struct Placed {
        Packed letters;
        int lane, length, first_rank, group;
    };
    std::vector<Placed> placed;
    placed.reserve(groups.size());
    for (std::size_t i = 0; i < groups.size(); ++i) {
        const Group& g = groups[i];
        Packed p{};
        for (int c = 0; c < ALPHABET_SIZE; ++c)
            p.w[ix.lane_of[c] / 8] |= static_cast<std::uint64_t>(lane_count(g.key, c))
                                      << (ix.lane_of[c] % 8 * 8);
        placed.push_back(
            {p, rarest_lane(p), g.length, ranks[static_cast<std::size_t>(g.first)], static_cast<int>(i)});
    }
    const auto lane_order = [](const Placed& a, const Placed& b) {
        if (a.lane != b.lane)
            return a.lane < b.lane;
        if (a.length != b.length)
            return a.length > b.length;
        return a.first_rank < b.first_rank;
    };
    const bool in_length_order =
        std::is_sorted(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
            return a.length != b.length ? a.length > b.length : a.first_rank < b.first_rank;
        });
    if (in_length_order) {
        // Longest first already: a stable pass by lane is the whole sort.
        std::array<std::size_t, ALPHABET_SIZE + 1> at{};
        for (const Placed& pl : placed)
            ++at[static_cast<std::size_t>(pl.lane) + 1];
        for (int lane = 0; lane < ALPHABET_SIZE; ++lane)
            at[lane + 1] += at[lane];
        std::vector<Placed> sorted(placed.size());
        for (const Placed& pl : placed)
            sorted[at[static_cast<std::size_t>(pl.lane)]++] = pl;
        placed.swap(sorted);
    } else {
        std::sort(placed.begin(), placed.end(), lane_order);
    }

    ix.shortest = 1 << 30;
    ix.bucket_start.assign(ALPHABET_SIZE + 1, 0);
    ix.letters.reserve(placed.size());
    ix.length.reserve(placed.size());
    ix.first_word.reserve(placed.size());
    ix.word_count.reserve(placed.size());
    ix.lowest_level.reserve(placed.size());
    ix.word_ranks.reserve(ranks.size());
    for (const Placed& pl : placed) {
        const Group& g = groups[static_cast<std::size_t>(pl.group)];
        ix.letters.push_back(pl.letters);
        ix.length.push_back(pl.length);
        ix.first_word.push_back(static_cast<int>(ix.word_ranks.size()));
        ix.word_count.push_back(g.count);
        std::uint32_t lowest = UINT32_MAX;
        for (int k = 0; k < g.count; ++k) {
            const int rank = ranks[static_cast<std::size_t>(g.first + k)];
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
}

Index build_from_words(const PhraseSearch& search)
{
    Index ix;
    std::vector<const std::string*> all;
    for (const std::string& w : search.words)
        all.push_back(&w);
    for (const std::string& w : search.contain)
        all.push_back(&w);
    const auto pointed_order = [](const std::string* a, const std::string* b) {
        return by_length_then_alphabet(*a, *b);
    };
    if (!std::is_sorted(all.begin(), all.end(), pointed_order))
        std::stable_sort(all.begin(), all.end(), pointed_order);
    ix.by_rank.reserve(all.size());
    for (const std::string* w : all)
        ix.by_rank.emplace_back(*w);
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

    struct Word {
        Packed key;
        int rank;
    };
    std::vector<Word> words;
    words.reserve(search.words.size());
    for (std::size_t i = 0; i < search.words.size(); ++i)
        words.push_back({alphabetical_key(search.words[i]), rank_of_word[i]});
    std::sort(words.begin(), words.end(), [](const Word& a, const Word& b) {
        for (int i = 0; i < 4; ++i) {
            if (a.key.w[i] != b.key.w[i])
                return a.key.w[i] < b.key.w[i];
        }
        return a.rank < b.rank;
    });
    std::vector<Group> groups;
    std::vector<int> ranks;
    ranks.reserve(words.size());
    std::array<long, ALPHABET_SIZE> holding{};
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i == 0 || !(words[i].key == words[i - 1].key)) {
            Group g{words[i].key, 0, static_cast<int>(i), 0};
            for (int c = 0; c < ALPHABET_SIZE; ++c) {
                g.length += lane_count(g.key, c);
                holding[c] += lane_count(g.key, c) > 0;
            }
            groups.push_back(g);
        }
        ++groups.back().count;
        ranks.push_back(words[i].rank);
    }
    place_groups(ix, groups, ranks, holding);
    return ix;
}

// The index of the signatures that `search` picked from a signature file.
// The words of the file are ranked by their number, the contain words
// among them; a word of the file and a contain word that are equal rank
// the file's first, as a word of the dictionary and a contain word do.
Index build_from_picked(const PhraseSearch& search)
{
    const PickedSignatures& picked = *search.picked;
    Index ix;

    // The ranks of the words picked among themselves: a bit per word of
    // the file, and the bits set before each 64.
    const std::size_t blocks = (static_cast<std::size_t>(picked.file_words) + 63) / 64;
    std::vector<std::uint64_t> bits(blocks, 0);
    for (const std::uint32_t w : picked.numbers)
        bits[w / 64] |= std::uint64_t{1} << (w % 64);
    std::vector<std::uint32_t> before(blocks + 1, 0);
    for (std::size_t b = 0; b < blocks; ++b)
        before[b + 1] = before[b] + static_cast<std::uint32_t>(__builtin_popcountll(bits[b]));
    const auto dense_rank = [&](std::uint32_t w) {
        return before[w / 64] + static_cast<std::uint32_t>(__builtin_popcountll(
                                    bits[w / 64] & ((std::uint64_t{1} << (w % 64)) - 1)));
    };
    const std::size_t picked_words = before[blocks];
    std::vector<std::string_view> file_words(picked_words);
    std::vector<std::uint32_t> file_levels(picked_words);
    std::size_t letters_at = 0;
    for (std::size_t i = 0; i + 1 < picked.word_start.size(); ++i) {
        const std::size_t length = static_cast<std::size_t>(picked.lengths[i]);
        for (std::uint32_t k = picked.word_start[i]; k < picked.word_start[i + 1]; ++k) {
            const std::uint32_t r = dense_rank(picked.numbers[k]);
            file_words[r] = std::string_view(picked.letters.data() + letters_at, length);
            file_levels[r] = picked.levels[k];
            letters_at += length;
        }
    }

    // The contain words, in their order, each placed after the words of
    // the file that do not come after it.
    std::vector<std::size_t> contain(search.contain.size());
    for (std::size_t i = 0; i < contain.size(); ++i)
        contain[i] = i;
    std::stable_sort(contain.begin(), contain.end(), [&](std::size_t a, std::size_t b) {
        return by_length_then_alphabet(search.contain[a], search.contain[b]);
    });
    std::vector<std::size_t> contain_at; // words of the file before each
    for (const std::size_t c : contain) {
        const std::string_view word = search.contain[c];
        contain_at.push_back(static_cast<std::size_t>(
            std::upper_bound(file_words.begin(), file_words.end(), word, by_length_then_alphabet) -
            file_words.begin()));
    }
    std::vector<int> final_rank(picked_words);
    ix.by_rank.reserve(picked_words + contain.size());
    ix.level_of_rank.reserve(picked_words + contain.size());
    std::size_t next_contain = 0;
    for (std::size_t r = 0; r <= picked_words; ++r) {
        while (next_contain < contain.size() && contain_at[next_contain] == r) {
            ix.contain_ranks.push_back(static_cast<int>(ix.by_rank.size()));
            ix.by_rank.push_back(search.contain[contain[next_contain++]]);
            ix.level_of_rank.push_back(0);
        }
        if (r == picked_words)
            break;
        final_rank[r] = static_cast<int>(ix.by_rank.size());
        ix.by_rank.push_back(file_words[r]);
        ix.level_of_rank.push_back(file_levels[r]);
    }

    std::vector<Group> groups;
    groups.reserve(picked.lengths.size());
    std::vector<int> ranks;
    ranks.reserve(picked.numbers.size());
    for (std::size_t i = 0; i + 1 < picked.word_start.size(); ++i) {
        Group g{{},
                picked.lengths[i],
                static_cast<int>(ranks.size()),
                static_cast<int>(picked.word_start[i + 1] - picked.word_start[i])};
        std::copy(picked.counts[i].begin(), picked.counts[i].end(), g.key.w);
        for (std::uint32_t k = picked.word_start[i]; k < picked.word_start[i + 1]; ++k)
            ranks.push_back(final_rank[dense_rank(picked.numbers[k])]);
        groups.push_back(g);
    }
    place_groups(ix, groups, ranks, picked.holding);
    return ix;
}

} // namespace

Index build_index(const PhraseSearch& search)
{
    return search.picked != nullptr ? build_from_picked(search) : build_from_words(search);
}
