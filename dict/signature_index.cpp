#include "signature_index.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

using Key = SignatureIndex::Key;

constexpr int LETTERS_IN_HIGH = 16;
constexpr int BITS_PER_LETTER = 4;
constexpr std::int32_t LARGEST_COUNT = 15;

static bool operator<(const Key& a, const Key& b)
{
    return a.high != b.high ? a.high < b.high : a.low < b.low;
}

static bool operator==(const Key& a, const Key& b)
{
    return a.high == b.high && a.low == b.low;
}

static int shift_of(int letter)
{
    return 60 - BITS_PER_LETTER * (letter < LETTERS_IN_HIGH ? letter : letter - LETTERS_IN_HIGH);
}

static std::int32_t count_in(const Key& key, int letter)
{
    const std::uint64_t part = letter < LETTERS_IN_HIGH ? key.high : key.low;
    return static_cast<std::int32_t>(part >> shift_of(letter) & LARGEST_COUNT);
}

// What one letter adds to a key.
static Key key_of_letter(int letter)
{
    Key key = {0, 0};
    (letter < LETTERS_IN_HIGH ? key.high : key.low) = std::uint64_t{1} << shift_of(letter);
    return key;
}

// False when some count does not fit in a key; no record has such counts.
static bool key_of(const LetterCounts& counts, Key& key)
{
    std::uint32_t all_bits = 0; // a count below 0 or above 15 sets a bit above 3
    std::uint64_t high = 0;
    std::uint64_t low = 0;
    for (int letter = 0; letter < LETTERS_IN_HIGH; ++letter) {
        const std::uint32_t count = static_cast<std::uint32_t>(counts[letter]);
        all_bits |= count;
        high = high << BITS_PER_LETTER | (count & LARGEST_COUNT);
    }
    for (int letter = LETTERS_IN_HIGH; letter < ALPHABET_SIZE; ++letter) {
        const std::uint32_t count = static_cast<std::uint32_t>(counts[letter]);
        all_bits |= count;
        low = low << BITS_PER_LETTER | (count & LARGEST_COUNT);
    }
    key = {high, low << shift_of(ALPHABET_SIZE - 1)};
    return (all_bits & ~std::uint32_t{LARGEST_COUNT}) == 0;
}

static const std::array<Key, ALPHABET_SIZE> LETTER_KEYS = [] {
    std::array<Key, ALPHABET_SIZE> keys;
    for (int letter = 0; letter < ALPHABET_SIZE; ++letter)
        keys[letter] = key_of_letter(letter);
    return keys;
}();

// The number of multisets of `total` letters drawn from `letters` letters:
// the binomial coefficient (total + letters - 1, letters - 1).
constexpr std::uint64_t multisets(int letters, int total)
{
    if (total < 0 || (letters == 0 && total > 0))
        return 0;
    std::uint64_t count = 1;
    for (int k = 1; k < letters; ++k)
        count = count * static_cast<std::uint64_t>(total + k) / static_cast<std::uint64_t>(k);
    return count;
}

// The terms of rank_of(), by letter and by the number of a record's letters
// from that letter on.
static constexpr std::array<std::array<std::uint64_t, LARGEST_COUNT + 1>, ALPHABET_SIZE> RANK_TERMS = [] {
    std::array<std::array<std::uint64_t, LARGEST_COUNT + 1>, ALPHABET_SIZE> terms{};
    for (int from = 0; from <= LARGEST_COUNT; ++from) {
        terms[0][from] = multisets(ALPHABET_SIZE, from) - 1;
        for (int letter = 1; letter < ALPHABET_SIZE; ++letter)
            terms[letter][from] = multisets(ALPHABET_SIZE + 1 - letter, from - 1);
    }
    return terms;
}();

static_assert(SignatureIndex::LONGEST_RECORD <= LARGEST_COUNT, "a record's letters add up within a count");

constexpr int LETTER_PAIRS = ALPHABET_SIZE / 2;

// The terms of rank_of() two letters at a time: by pair of letters and by
// the byte that holds, for each of the two, the number of a record's
// letters from it on, the earlier letter's in the upper half. Added up
// modulo 2^64, they give the rank, as the first letter's term is added and
// the others taken away.
static constexpr std::array<std::array<std::uint64_t, 256>, LETTER_PAIRS> PAIR_TERMS = [] {
    std::array<std::array<std::uint64_t, 256>, LETTER_PAIRS> terms{};
    for (int pair = 0; pair < LETTER_PAIRS; ++pair) {
        for (int byte = 0; byte < 256; ++byte) {
            const std::uint64_t first = RANK_TERMS[2 * pair][byte >> BITS_PER_LETTER];
            const std::uint64_t second = RANK_TERMS[2 * pair + 1][byte & LARGEST_COUNT];
            terms[pair][byte] = (pair == 0 ? first : 0 - first) - second;
        }
    }
    return terms;
}();

// The place of a key of n letters among the keys of all multisets of n
// letters, in the order of the index: the number of keys below it. Counting
// them letter by letter and adding up telescopes into one term per letter,
// which depends only on how many of the record's letters lie at or after
// that letter, so no letter needs visiting in order.
static std::uint64_t rank_of(const Key& key)
{
    // Multiplied by this, each count becomes the sum of itself and the
    // counts below it, those of the letters after it; no sum passes
    // LONGEST_RECORD, so none carries into the next count.
    constexpr std::uint64_t EVERY_COUNT = 0x1111111111111111;
    const std::uint64_t low_from = key.low * EVERY_COUNT;
    const std::uint64_t high_from =
        key.high * EVERY_COUNT + (low_from >> shift_of(LETTERS_IN_HIGH)) * EVERY_COUNT;
    constexpr int BYTE_BITS = 8;
    std::uint64_t rank = 0;
    for (int pair = 0; pair < LETTERS_IN_HIGH / 2; ++pair)
        rank += PAIR_TERMS[pair][high_from >> (56 - BYTE_BITS * pair) & 0xff];
    for (int pair = LETTERS_IN_HIGH / 2; pair < LETTER_PAIRS; ++pair)
        rank += PAIR_TERMS[pair][low_from >> (56 - BYTE_BITS * (pair - LETTERS_IN_HIGH / 2)) & 0xff];
    return rank;
}

void SignatureIndex::start(int length, std::size_t records)
{
    length_ = length;
    keys_.clear();
    keys_.reserve(records);
    records_.clear();
    records_.reserve(records);
}

// The key of each of `count` records of LENGTH letters, stored at `keys`:
// with the length known to the compiler, the loop over the letters is
// unrolled.
template <int LENGTH> static void keys_of(const unsigned char* records, int count, Key* keys)
{
    for (const unsigned char* record = records; count > 0; --count, record += LENGTH + RECORD_HEADER_BYTES) {
        Key key = {0, 0};
        for (int i = RECORD_HEADER_BYTES; i < LENGTH + RECORD_HEADER_BYTES; ++i) {
            key.high += LETTER_KEYS[record[i] - 'a'].high;
            key.low += LETTER_KEYS[record[i] - 'a'].low;
        }
        *keys++ = key;
    }
}

template <std::size_t... LENGTHS>
static constexpr std::array<void (*)(const unsigned char*, int, Key*), sizeof...(LENGTHS)>
keys_of_lengths(std::index_sequence<LENGTHS...>)
{
    return {keys_of<static_cast<int>(LENGTHS)>...};
}

// keys_of() by length, from 0 to LONGEST_RECORD.
static constexpr auto KEYS_OF =
    keys_of_lengths(std::make_index_sequence<SignatureIndex::LONGEST_RECORD + 1>());

void SignatureIndex::add(const unsigned char* records, int count)
{
    const std::size_t first = keys_.size();
    keys_.resize(first + static_cast<std::size_t>(count));
    KEYS_OF[static_cast<std::size_t>(length_)](records, count, keys_.data() + first);
    const int record_size = length_ + RECORD_HEADER_BYTES;
    for (const unsigned char* record = records; count > 0; --count, record += record_size)
        records_.push_back(record);
}

// Sorts `size` positions, `from` holding each once, by their ranks, a byte
// at a time from the lowest, each pass stable, so that the records of one
// signature keep the order in which they were added. A byte that every rank
// shares needs no pass. Returns the buffer, `from` or `to`, that holds the
// sorted positions.
static std::uint32_t* sort_by_rank(const std::uint64_t* ranks, std::uint32_t* from, std::uint32_t* to,
                                   std::size_t size)
{
    constexpr int DIGIT_BITS = 8;
    constexpr std::size_t DIGITS = std::size_t{1} << DIGIT_BITS;
    std::uint64_t all_bits = 0;
    for (std::size_t i = 0; i < size; ++i)
        all_bits |= ranks[i];
    for (int shift = 0; shift < 64 && (all_bits >> shift) != 0; shift += DIGIT_BITS) {
        const auto digit = [&](std::uint32_t position) { return ranks[position] >> shift & (DIGITS - 1); };
        std::size_t starts[DIGITS] = {};
        for (std::size_t i = 0; i < size; ++i)
            ++starts[digit(from[i])];
        if (starts[digit(from[0])] == size)
            continue;
        std::size_t start = 0;
        for (std::size_t& digit_start : starts) {
            const std::size_t count = digit_start;
            digit_start = start;
            start += count;
        }
        for (std::size_t i = 0; i < size; ++i)
            to[starts[digit(from[i])]++] = from[i];
        std::swap(from, to);
    }
    return from;
}

void SignatureIndex::finish()
{
    const std::size_t size = keys_.size();
    if (size == 0)
        return;
    std::unique_ptr<std::uint64_t[]> ranks(new std::uint64_t[size]);
    std::unique_ptr<std::uint32_t[]> positions(new std::uint32_t[2 * size]);
    for (std::size_t i = 0; i < size; ++i) {
        ranks[i] = rank_of(keys_[i]);
        positions[i] = static_cast<std::uint32_t>(i);
    }
    std::uint32_t* order = sort_by_rank(ranks.get(), positions.get(), positions.get() + size, size);
    // Moves the entry at order[i] to i, a cycle of the permutation at a
    // time, in place: new arrays would cost more in fresh pages than the
    // sort itself. A position done is marked by order[i] == i.
    for (std::uint32_t i = 0; i < size; ++i) {
        if (order[i] == i)
            continue;
        const Key key = keys_[i];
        const unsigned char* const record = records_[i];
        std::uint32_t to = i;
        for (std::uint32_t from = order[to]; from != i; to = from, from = order[to]) {
            keys_[to] = keys_[from];
            records_[to] = records_[from];
            order[to] = to;
        }
        keys_[to] = key;
        records_[to] = record;
        order[to] = to;
    }
}

SignatureIndex::Span SignatureIndex::find(const LetterCounts& counts, WordRange likely) const
{
    Key key;
    if (keys_.empty() || !key_of(counts, key))
        return {0, 0};
    auto first = keys_.begin();
    auto last = keys_.end();
#ifdef MUDDLE_SANITIZE
    // Looking at the keys beside the range on every search would cost the
    // programs measurably; only the checking build does.
    if (likely.begin < likely.end && !holds_whole_signatures(likely)) {
        std::fputs("SignatureIndex::find: the likely range cuts a signature\n", stderr);
        std::abort();
    }
#endif
    // The keys are sorted: if the key lies between the first and the last
    // of the likely range, it is there or nowhere.
    if (likely.begin < likely.end && likely.end <= static_cast<std::int32_t>(keys_.size()) &&
        !(key < keys_[likely.begin]) && !(keys_[likely.end - 1] < key)) {
        first += likely.begin;
        last = keys_.begin() + likely.end;
    }
    auto found = std::lower_bound(first, last, key);
    auto past = found;
    while (past != last && *past == key)
        ++past;
    return {static_cast<std::int32_t>(found - keys_.begin()),
            static_cast<std::int32_t>(past - keys_.begin())};
}

// Per byte of a key, which holds the counts of two letters, the earlier in
// its upper half: the two counts as they lie in memory in LetterCounts.
static const std::array<std::array<std::int32_t, 2>, 256> BYTE_COUNTS = [] {
    std::array<std::array<std::int32_t, 2>, 256> counts{};
    for (int byte = 0; byte < 256; ++byte)
        counts[byte] = {byte >> BITS_PER_LETTER, byte & LARGEST_COUNT};
    return counts;
}();

// Stores the counts of `key` in `counts`, two letters at a time, from the
// uppermost byte of each half down.
static void counts_of(const Key& key, LetterCounts& counts)
{
    constexpr int BYTE_BITS = 8;
    for (int pair = 0; pair < LETTERS_IN_HIGH / 2; ++pair) {
        const auto byte = static_cast<unsigned char>(key.high >> (56 - BYTE_BITS * pair));
        std::memcpy(&counts[2 * pair], BYTE_COUNTS[byte].data(), sizeof BYTE_COUNTS[byte]);
    }
    for (int pair = 0; pair < (ALPHABET_SIZE - LETTERS_IN_HIGH) / 2; ++pair) {
        const auto byte = static_cast<unsigned char>(key.low >> (56 - BYTE_BITS * pair));
        std::memcpy(&counts[LETTERS_IN_HIGH + 2 * pair], BYTE_COUNTS[byte].data(), sizeof BYTE_COUNTS[byte]);
    }
}

bool SignatureIndex::single_signature(WordRange range, LetterCounts& counts) const
{
    if (range.begin >= range.end || !(keys_[range.begin] == keys_[range.end - 1]))
        return false;
    counts_of(keys_[range.begin], counts);
    return true;
}

WordRange SignatureIndex::first_signature(WordRange range, LetterCounts& counts) const
{
    if (range.begin >= range.end)
        return {range.begin, range.begin};
    const Key& key = keys_[range.begin];
    std::int32_t past = range.begin + 1;
    while (past < range.end && keys_[past] == key)
        ++past;
    counts_of(key, counts);
    return {range.begin, past};
}

WordRange SignatureIndex::narrow(WordRange range, int letter, std::int32_t count) const
{
    // The counts of `letter` ascend through the range.
    constexpr std::int32_t SCANNED_RANGE = 8;
    std::int32_t begin = range.begin;
    std::int32_t end = range.end;
    if (end - begin <= SCANNED_RANGE) {
        while (begin < end && count_in(keys_[begin], letter) < count)
            ++begin;
        std::int32_t past = begin;
        while (past < end && count_in(keys_[past], letter) == count)
            ++past;
        return {begin, past};
    }
    const auto first = keys_.begin() + begin;
    const auto last = keys_.begin() + end;
    const auto below = [letter](const Key& key, std::int32_t n) { return count_in(key, letter) < n; };
    const auto above = [letter](std::int32_t n, const Key& key) { return n < count_in(key, letter); };
    const auto low = std::lower_bound(first, last, count, below);
    const auto high = std::upper_bound(low, last, count, above);
    return {static_cast<std::int32_t>(low - keys_.begin()), static_cast<std::int32_t>(high - keys_.begin())};
}
