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

// The signatures before their places are known: per signature, its
// length and its words as ranks, ascending, at [start[g], start[g + 1]) of
// a list of ranks.
struct Groups {
    const int* lengths;
    const std::uint32_t* start;
    std::size_t size;
};

// The count of each letter in `key`, alphabetical lanes.
int lane_count(const Packed& key, int letter)
{
    return static_cast<int>(key.w[letter / 8] >> (letter % 8 * 8) & 0xff);
}

// The letters that `key` holds, bit 0 for 'a': each count is below 128, so
// adding 127 to a byte sets its top bit exactly when it is not 0.
std::uint32_t letters_held(const Packed& key)
{
    constexpr std::uint64_t LOW = 0x7f7f7f7f7f7f7f7fULL, HIGH = 0x8080808080808080ULL;
    std::uint32_t held = 0;
    for (int i = 0; i < 4; ++i) {
        const std::uint64_t tops = ((key.w[i] + LOW) | key.w[i]) & HIGH;
        held |= static_cast<std::uint32_t>((tops >> 7) * 0x0102040810204080ULL >> 56) << (8 * i);
    }
    return held;
}

// Moves the letters of `key` from alphabetical lanes to those of `ix`;
// returns its bucket: the lane of its rarest letter.
int relane(const Index& ix, Packed& key)
{
    // The counts moved a byte at a time, then read back as words: no step
    // waits for the one before it.
    unsigned char lanes_of_key[32] = {};
    int bucket = ALPHABET_SIZE;
    for (std::uint32_t held = letters_held(key); held != 0; held &= held - 1) {
        const int c = __builtin_ctz(held);
        const int lane = ix.lane_of[static_cast<std::size_t>(c)];
        lanes_of_key[lane] = static_cast<unsigned char>(lane_count(key, c));
        bucket = std::min(bucket, lane);
    }
    for (int i = 0; i < 4; ++i) {
        std::uint64_t w = 0;
        for (int j = 7; j >= 0; --j)
            w = w << 8 | lanes_of_key[8 * i + j];
        key.w[i] = w;
    }
    return bucket;
}

// Puts items[order[i]] at i for every i, in place, a cycle of the
// permutation at a time.
void permute(std::vector<Packed>& items, const std::vector<int>& order)
{
    std::vector<bool> placed(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (placed[i])
            continue;
        const Packed first = items[i];
        std::size_t at = i;
        for (;;) {
            placed[at] = true;
            const std::size_t from = static_cast<std::size_t>(order[at]);
            if (from == i)
                break;
            items[at] = items[from];
            at = from;
        }
        items[at] = first;
    }
}

// Fills `ix` with `groups`, whose letters are `keys` (alphabetical lanes),
// whose words' ranks are in `ranks` and whose levels ix.level_of_rank
// holds, letters taken in order of `holding`: how many signatures hold each
// letter, fewest first. The keys become the index's letters in place: no
// page is taken twice for them.
void place_groups(Index& ix, std::vector<Packed>&& keys, const Groups& groups, const std::vector<int>& ranks,
                  const std::array<long, ALPHABET_SIZE>& holding)
{
    std::array<int, ALPHABET_SIZE> by_rarity;
    for (int i = 0; i < ALPHABET_SIZE; ++i)
        by_rarity[i] = i;
    std::stable_sort(by_rarity.begin(), by_rarity.end(),
                     [&](int a, int b) { return holding[a] < holding[b]; });
    for (int lane = 0; lane < ALPHABET_SIZE; ++lane)
        ix.lane_of[by_rarity[lane]] = lane;

    // Each group's bucket, from the letters it holds, and its letters in
    // the lanes of the index; then the groups in order of bucket, longest
    // first, by their first word.
    std::vector<int> lanes(groups.size);
    std::vector<int> order(groups.size);
    for (std::size_t i = 0; i < groups.size; ++i) {
        lanes[i] = relane(ix, keys[i]);
        order[i] = static_cast<int>(i);
    }
    const auto first_rank = [&](int g) { return ranks[groups.start[g]]; };
    const bool in_length_order = std::is_sorted(order.begin(), order.end(), [&](int a, int b) {
        return groups.lengths[a] != groups.lengths[b] ? groups.lengths[a] > groups.lengths[b]
                                                      : first_rank(a) < first_rank(b);
    });
    if (in_length_order) {
        // Longest first already: a stable pass by lane is the whole sort.
        std::array<std::size_t, ALPHABET_SIZE + 2> at{};
        for (const int lane : lanes)
            ++at[static_cast<std::size_t>(lane) + 1];
        for (int lane = 0; lane <= ALPHABET_SIZE; ++lane)
            at[lane + 1] += at[lane];
        for (std::size_t i = 0; i < groups.size; ++i)
            order[at[static_cast<std::size_t>(lanes[i])]++] = static_cast<int>(i);
    } else {
        std::sort(order.begin(), order.end(), [&](int a, int b) {
            if (lanes[a] != lanes[b])
                return lanes[a] < lanes[b];
            if (groups.lengths[a] != groups.lengths[b])
                return groups.lengths[a] > groups.lengths[b];
            return first_rank(a) < first_rank(b);
        });
    }
    permute(keys, order);
    ix.letters = std::move(keys);

    ix.shortest = 1 << 30;
    ix.bucket_start.assign(ALPHABET_SIZE + 1, 0);
    ix.length.reserve(groups.size);
    ix.first_word.reserve(groups.size);
    ix.word_count.reserve(groups.size);
    ix.lowest_level.reserve(groups.size);
    ix.word_ranks.reserve(ranks.size());
    for (std::size_t at = 0; at < order.size(); ++at) {
        const std::size_t g = static_cast<std::size_t>(order[at]);
        const int length = groups.lengths[g];
        ix.length.push_back(length);
        ix.first_word.push_back(static_cast<int>(ix.word_ranks.size()));
        ix.word_count.push_back(static_cast<int>(groups.start[g + 1] - groups.start[g]));
        std::uint32_t lowest = UINT32_MAX;
        for (std::uint32_t k = groups.start[g]; k < groups.start[g + 1]; ++k) {
            const int rank = ranks[k];
            ix.word_ranks.push_back(rank);
            lowest = std::min(lowest, ix.level_of_rank[static_cast<std::size_t>(rank)]);
        }
        ix.lowest_level.push_back(lowest);
        ++ix.bucket_start[static_cast<std::size_t>(lanes[g]) + 1];
        ix.shortest = std::min(ix.shortest, length);
        ix.longest = std::max(ix.longest, length);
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

    // At most half full: a look-up that misses ends within a few entries.
    std::size_t capacity = 16;
    while (capacity < ix.letters.size() * 2)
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
    std::vector<Packed> keys;
    std::vector<int> lengths;
    std::vector<std::uint32_t> start;
    std::vector<int> ranks;
    ranks.reserve(words.size());
    std::array<long, ALPHABET_SIZE> holding{};
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i == 0 || !(words[i].key == words[i - 1].key)) {
            const Packed& key = words[i].key;
            int length = 0;
            for (int c = 0; c < ALPHABET_SIZE; ++c) {
                length += lane_count(key, c);
                holding[c] += lane_count(key, c) > 0;
            }
            keys.push_back(key);
            lengths.push_back(length);
            start.push_back(static_cast<std::uint32_t>(i));
        }
        ranks.push_back(words[i].rank);
    }
    start.push_back(static_cast<std::uint32_t>(words.size()));
    const Groups groups{lengths.data(), start.data(), keys.size()};
    place_groups(ix, std::move(keys), groups, ranks, holding);
    return ix;
}

// The index of the signatures that `search` picked from a signature file.
// The words of the file are ranked by their number, the contain words
// among them; a word of the file and a contain word that are equal rank
// the file's first, as a word of the dictionary and a contain word do.
Index build_from_picked(const PhraseSearch& search)
{
    PickedSignatures& picked = *search.picked;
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
    ix.by_rank.resize(picked_words);
    ix.level_of_rank.resize(picked_words);
    std::size_t letters_at = 0;
    for (std::size_t i = 0; i + 1 < picked.word_start.size(); ++i) {
        const std::size_t length = static_cast<std::size_t>(picked.lengths[i]);
        for (std::uint32_t k = picked.word_start[i]; k < picked.word_start[i + 1]; ++k) {
            const std::uint32_t r = dense_rank(picked.numbers[k]);
            ix.by_rank[r] = std::string_view(picked.letters.data() + letters_at, length);
            ix.level_of_rank[r] = picked.levels[k];
            letters_at += length;
        }
    }

    // The contain words, in their order, each placed after the words of
    // the file that do not come after it: a word of the file ranks after
    // the contain words placed at or before it.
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
            std::upper_bound(ix.by_rank.begin(), ix.by_rank.end(), word, by_length_then_alphabet) -
            ix.by_rank.begin()));
    }
    // From the last: each goes in before the file's words after it, and
    // the contain words placed after it move on past it.
    for (std::size_t i = contain.size(); i-- > 0;) {
        const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(contain_at[i]);
        ix.by_rank.insert(ix.by_rank.begin() + at, search.contain[contain[i]]);
        ix.level_of_rank.insert(ix.level_of_rank.begin() + at, 0);
    }
    for (std::size_t i = 0; i < contain.size(); ++i)
        ix.contain_ranks.push_back(static_cast<int>(contain_at[i] + i));
    const auto final_rank = [&](std::uint32_t r) {
        std::size_t placed = 0;
        while (placed < contain_at.size() && contain_at[placed] <= r)
            ++placed;
        return static_cast<int>(r + placed);
    };

    std::vector<int> ranks;
    ranks.reserve(picked.numbers.size());
    for (const std::uint32_t number : picked.numbers)
        ranks.push_back(final_rank(dense_rank(number)));
    // Of the picked lists, only the words' letters are needed once the
    // index is made: the pages of the others are taken again by what is
    // made next.
    std::vector<std::uint32_t>().swap(picked.numbers);
    std::vector<std::uint32_t>().swap(picked.levels);
    const Groups groups{picked.lengths.data(), picked.word_start.data(), picked.lengths.size()};
    place_groups(ix, std::move(picked.counts), groups, ranks, picked.holding);
    std::vector<Packed>().swap(picked.counts);
    std::vector<int>().swap(picked.lengths);
    std::vector<std::uint32_t>().swap(picked.word_start);
    return ix;
}

} // namespace

Index build_index(const PhraseSearch& search)
{
    return search.picked != nullptr ? build_from_picked(search) : build_from_words(search);
}
