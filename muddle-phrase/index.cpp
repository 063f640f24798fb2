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
// length and its words at [start[g], start[g + 1]) of the index's
// word_ranks, ascending, and of `levels`, which holds their levels (null
// when the index is to have no levels).
struct Groups {
    const int* lengths;
    const std::uint32_t* start;
    const std::uint32_t* levels;
    std::size_t size;
};

// The bits set in `bits`, without a call where the instruction is not
// assumed.
std::uint32_t bits_set(std::uint64_t bits)
{
    bits -= bits >> 1 & 0x5555555555555555ULL;
    bits = (bits & 0x3333333333333333ULL) + (bits >> 2 & 0x3333333333333333ULL);
    bits = (bits + (bits >> 4)) & 0x0f0f0f0f0f0f0f0fULL;
    return static_cast<std::uint32_t>(bits * 0x0101010101010101ULL >> 56);
}

// The count of each letter in `key`, alphabetical lanes.
int lane_count(const Packed& key, int letter)
{
    return static_cast<int>(key.w[letter / 8] >> (letter % 8 * 8) & 0xff);
}

// The lane of the rarest letter of `key`, in the lanes of an index;
// ALPHABET_SIZE when it holds none.
int bucket_of_key(const Packed& key)
{
    int bucket = ALPHABET_SIZE;
    for (int i = 3; i >= 0; --i)
        bucket = key.w[i] != 0 ? i * 8 + __builtin_ctzll(key.w[i]) / 8 : bucket;
    return bucket;
}

// Moves the letters of a key from alphabetical lanes to those of an index.
// Most signatures hold no letter more than three times: their counts, two
// bits each, four letters at a time, are looked up in tables of what they
// give in the index's lanes.
class Relane {
  public:
    explicit Relane(const std::array<int, ALPHABET_SIZE>& lane_of) : lane_of_(lane_of), table_(CHUNKS * 256)
    {
        for (std::size_t chunk = 0; chunk < CHUNKS; ++chunk) {
            for (std::size_t code = 0; code < 256; ++code) {
                Packed& to = table_[chunk * 256 + code];
                for (std::size_t j = 0; j < 4 && 4 * chunk + j < ALPHABET_SIZE; ++j) {
                    const int lane = lane_of[4 * chunk + j];
                    to.w[lane / 8] |= static_cast<std::uint64_t>(code >> (2 * j) & 3) << (lane % 8 * 8);
                }
            }
        }
    }

    void operator()(Packed& key) const
    {
        constexpr std::uint64_t ABOVE_THREE = 0xfcfcfcfcfcfcfcfcULL;
        if (((key.w[0] | key.w[1] | key.w[2] | key.w[3]) & ABOVE_THREE) != 0)
            return relane_any(key);
        Packed to{};
        for (std::size_t chunk = 0; chunk < CHUNKS; ++chunk) {
            // The four counts' low bits brought together by one product:
            // no two of its partial sums meet in the byte taken.
            const std::uint64_t counts = key.w[chunk / 2] >> (chunk % 2 * 32) & 0x03030303U;
            const std::size_t code = static_cast<std::uint32_t>(counts * 0x01041040U) >> 24;
            const Packed& part = table_[chunk * 256 + code];
            for (int i = 0; i < 4; ++i)
                to.w[i] |= part.w[i];
        }
        key = to;
    }

  private:
    static constexpr std::size_t CHUNKS = (ALPHABET_SIZE + 3) / 4;

    void relane_any(Packed& key) const
    {
        Packed to{};
        for (int c = 0; c < ALPHABET_SIZE; ++c) {
            const int lane = lane_of_[static_cast<std::size_t>(c)];
            to.w[lane / 8] |= (key.w[c / 8] >> (c % 8 * 8) & 0xff) << (lane % 8 * 8);
        }
        key = to;
    }

    const std::array<int, ALPHABET_SIZE>& lane_of_;
    std::vector<Packed> table_;
};

// Fills `ix` with `groups`, whose letters are `keys` (alphabetical lanes,
// moved to the index's lanes in place) and whose words' ranks ix.word_ranks
// holds, letters taken in order of `holding`: how many signatures hold each
// letter, fewest first. Each list of the index is written once, in its
// order.
void place_groups(Index& ix, std::vector<Packed>& keys, const Groups& groups,
                  const std::array<long, ALPHABET_SIZE>& holding)
{
    std::array<int, ALPHABET_SIZE> by_rarity;
    for (int i = 0; i < ALPHABET_SIZE; ++i)
        by_rarity[i] = i;
    std::stable_sort(by_rarity.begin(), by_rarity.end(),
                     [&](int a, int b) { return holding[a] < holding[b]; });
    for (int lane = 0; lane < ALPHABET_SIZE; ++lane)
        ix.lane_of[by_rarity[lane]] = lane;

    const std::size_t size = groups.size;
    ix.shortest = 1 << 30;
    for (std::size_t g = 0; g < size; ++g) {
        ix.shortest = std::min(ix.shortest, groups.lengths[g]);
        ix.longest = std::max(ix.longest, groups.lengths[g]);
    }

    // Each group's bucket and its letters in the lanes of the index, and
    // how many groups each bucket has of each length.
    const std::size_t lengths = static_cast<std::size_t>(ix.longest) + 1;
    std::vector<int> in_bucket((ALPHABET_SIZE + 1) * lengths, 0);
    std::vector<unsigned char> bucket_of(size);
    const auto first_rank = [&](std::size_t g) { return ix.word_ranks[groups.start[g]]; };
    bool in_length_order = true;
    const Relane relane(ix.lane_of);
    for (std::size_t g = 0; g < size; ++g) {
        relane(keys[g]);
        const int bucket = bucket_of_key(keys[g]);
        bucket_of[g] = static_cast<unsigned char>(bucket);
        ++in_bucket[static_cast<std::size_t>(bucket) * lengths + static_cast<std::size_t>(groups.lengths[g])];
        if (g > 0)
            in_length_order &=
                groups.lengths[g - 1] > groups.lengths[g] ||
                (groups.lengths[g - 1] == groups.lengths[g] && first_rank(g - 1) < first_rank(g));
    }

    // Each bucket longest first: its first index of each length or less.
    ix.bucket_start.assign(ALPHABET_SIZE + 1, 0);
    ix.at_most.resize(ALPHABET_SIZE);
    int at = 0;
    for (std::size_t lane = 0; lane < ALPHABET_SIZE; ++lane) {
        std::vector<int>& of_lane = ix.at_most[lane];
        of_lane.resize(lengths);
        for (std::size_t l = lengths; l-- > 0;) {
            of_lane[l] = at;
            at += in_bucket[lane * lengths + l];
        }
        ix.bucket_start[lane + 1] = at;
    }

    // At most half full: a look-up that misses ends within a few entries.
    std::size_t capacity = 16;
    while (capacity < size * 2)
        capacity *= 2;
    ix.table.assign(capacity, -1);
    ix.table_mask = capacity - 1;
    ix.letters.resize(size);
    ix.length.resize(size);
    ix.first_word.resize(size);
    ix.word_count.resize(size);
    if (groups.levels != nullptr)
        ix.lowest_level.resize(size);
    Packed* const letters = ix.letters.data();
    int* const length = ix.length.data();
    int* const first_word = ix.first_word.data();
    int* const word_count = ix.word_count.data();
    std::uint32_t* const lowest_level = groups.levels != nullptr ? ix.lowest_level.data() : nullptr;
    int* const table = ix.table.data();
    const std::uint64_t mask = ix.table_mask;
    // Each signature's slot is asked for AHEAD signatures before it is
    // filled: the table's lines have left the cache by then, and a look
    // that waits for each one costs more than the rest.
    constexpr std::size_t AHEAD = 16;
    std::array<std::uint64_t, AHEAD> slot_of{};
    std::array<int, AHEAD> placed_at{};
    std::size_t placed = 0;
    const auto insert = [&](std::size_t i) {
        std::uint64_t h = slot_of[i % AHEAD];
        while (table[h] >= 0)
            h = (h + 1) & mask;
        table[h] = placed_at[i % AHEAD];
    };
    // Group g at index s.
    const auto place = [&](std::size_t g, std::size_t s) {
        const Packed key = keys[g];
        letters[s] = key;
        length[s] = groups.lengths[g];
        first_word[s] = static_cast<int>(groups.start[g]);
        word_count[s] = static_cast<int>(groups.start[g + 1] - groups.start[g]);
        if (lowest_level != nullptr) {
            std::uint32_t lowest = UINT32_MAX;
            for (std::uint32_t k = groups.start[g]; k < groups.start[g + 1]; ++k)
                lowest = std::min(lowest, groups.levels[k]);
            lowest_level[s] = lowest;
        }
        const std::uint64_t h = hash_of(key) & mask;
        __builtin_prefetch(table + h, 1);
        if (placed >= AHEAD)
            insert(placed - AHEAD);
        slot_of[placed % AHEAD] = h;
        placed_at[placed % AHEAD] = static_cast<int>(s);
        ++placed;
    };

    // The groups in order of bucket, longest first, by their first word.
    if (in_length_order) {
        // Longest first already: a stable pass by bucket is the whole sort,
        // each group read in turn and written where it goes.
        std::array<int, ALPHABET_SIZE + 1> next{};
        std::copy(ix.bucket_start.begin(), ix.bucket_start.end(), next.begin());
        for (std::size_t g = 0; g < size; ++g)
            place(g, static_cast<std::size_t>(next[bucket_of[g]]++));
    } else {
        std::vector<int> order(size);
        for (std::size_t g = 0; g < size; ++g)
            order[g] = static_cast<int>(g);
        std::sort(order.begin(), order.end(), [&](int a, int b) {
            if (bucket_of[a] != bucket_of[b])
                return bucket_of[a] < bucket_of[b];
            if (groups.lengths[a] != groups.lengths[b])
                return groups.lengths[a] > groups.lengths[b];
            return first_rank(a) < first_rank(b);
        });
        for (std::size_t s = 0; s < size; ++s)
            place(static_cast<std::size_t>(order[s]), s);
    }
    for (std::size_t i = placed > AHEAD ? placed - AHEAD : 0; i < placed; ++i)
        insert(i);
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
    std::vector<std::string_view> by_rank;
    by_rank.reserve(all.size());
    for (const std::string* w : all)
        by_rank.emplace_back(*w);
    ix.by_rank = SpelledWords(by_rank);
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
    std::vector<std::uint32_t> levels;
    ix.word_ranks.reserve(words.size());
    levels.reserve(words.size());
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
        ix.word_ranks.push_back(words[i].rank);
        levels.push_back(ix.level_of_rank[static_cast<std::size_t>(words[i].rank)]);
    }
    start.push_back(static_cast<std::uint32_t>(words.size()));
    const Groups groups{lengths.data(), start.data(), levels.data(), keys.size()};
    place_groups(ix, keys, groups, holding);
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
        before[b + 1] = before[b] + bits_set(bits[b]);
    const auto dense_rank = [&](std::uint32_t w) {
        return before[w / 64] + bits_set(bits[w / 64] & ((std::uint64_t{1} << (w % 64)) - 1));
    };
    const std::size_t picked_words = before[blocks];

    // The contain words in their order.
    std::vector<std::size_t> contain(search.contain.size());
    std::size_t contain_letters = 0;
    for (std::size_t i = 0; i < contain.size(); ++i) {
        contain[i] = i;
        contain_letters += search.contain[i].size();
    }
    std::stable_sort(contain.begin(), contain.end(), [&](std::size_t a, std::size_t b) {
        return by_length_then_alphabet(search.contain[a], search.contain[b]);
    });

    // The words' letters go to the spelled words in the order picked, each
    // taking its place by rank.
    ix.by_rank = SpelledWords(picked_words + contain.size(), picked.letters.size() + contain_letters);
    // Levels order only the best lines.
    const bool levels = search.best >= 0;
    if (levels) {
        ix.level_of_rank.resize(picked_words);
        ix.level_of_rank.reserve(picked_words + contain.size());
    }
    ix.word_ranks.resize(picked.numbers.size());
    const char* letters = picked.letters.data();
    const char* const letters_end = letters + picked.letters.size();
    for (std::size_t i = 0; i + 1 < picked.word_start.size(); ++i) {
        const std::size_t length = static_cast<std::size_t>(picked.lengths[i]);
        for (std::uint32_t k = picked.word_start[i]; k < picked.word_start[i + 1]; ++k) {
            const std::uint32_t r = dense_rank(picked.numbers[k]);
            if (letters_end - letters >= static_cast<std::ptrdiff_t>(SpelledWords::COPY_BYTES))
                ix.by_rank.put_ahead(r, letters, length);
            else
                ix.by_rank.put(r, letters, length);
            if (levels)
                ix.level_of_rank[r] = picked.levels[k];
            ix.word_ranks[k] = static_cast<int>(r);
            letters += length;
        }
    }

    if (!contain.empty()) {
        // Each contain word is placed after the words of the file that do
        // not come after it: a word of the file ranks after the contain
        // words placed at or before it.
        std::vector<std::size_t> contain_at; // words of the file before each
        for (const std::size_t c : contain) {
            const std::string_view word = search.contain[c];
            std::size_t low = 0, high = picked_words;
            while (low < high) {
                const std::size_t middle = low + (high - low) / 2;
                if (by_length_then_alphabet(word, ix.by_rank[middle]))
                    high = middle;
                else
                    low = middle + 1;
            }
            contain_at.push_back(low);
        }
        // From the last: each goes in before the file's words after it, and
        // the contain words placed after it move on past it.
        for (std::size_t i = contain.size(); i-- > 0;) {
            const std::size_t at = contain_at[i];
            const std::string& word = search.contain[contain[i]];
            ix.by_rank.open_rank(at, picked_words + (contain.size() - 1 - i));
            ix.by_rank.put(at, word.data(), word.size());
            if (levels)
                ix.level_of_rank.insert(ix.level_of_rank.begin() + static_cast<std::ptrdiff_t>(at), 0);
        }
        for (std::size_t i = 0; i < contain.size(); ++i)
            ix.contain_ranks.push_back(static_cast<int>(contain_at[i] + i));
        for (int& rank : ix.word_ranks) {
            std::size_t placed = 0;
            while (placed < contain_at.size() && contain_at[placed] <= static_cast<std::size_t>(rank))
                ++placed;
            rank += static_cast<int>(placed);
        }
    }

    // The picked lists are let go as soon as the index has what it needs of
    // them: their pages are taken again by what is made next.
    std::string().swap(picked.letters);
    std::vector<std::uint32_t>().swap(picked.numbers);
    const Groups groups{picked.lengths.data(), picked.word_start.data(),
                        levels ? picked.levels.data() : nullptr, picked.lengths.size()};
    place_groups(ix, picked.counts, groups, picked.holding);
    std::vector<Packed>().swap(picked.counts);
    std::vector<std::uint32_t>().swap(picked.levels);
    std::vector<int>().swap(picked.lengths);
    std::vector<std::uint32_t>().swap(picked.word_start);
    return ix;
}

} // namespace

Index build_index(const PhraseSearch& search)
{
    return search.picked != nullptr ? build_from_picked(search) : build_from_words(search);
}
