#include "signature_index.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>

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

// While the index is built, the order of adding sits in the bits below
// the last letter's count, so that a plain sort keeps file order within a
// signature.
constexpr std::uint64_t ORDER_BITS = (std::uint64_t{1} << 24) - 1;

void SignatureIndex::start(int length, std::size_t records)
{
    length_ = length;
    entries_.clear();
    entries_.reserve(records);
}

void SignatureIndex::add(const unsigned char* records, int count)
{
    const int record_size = length_ + RECORD_HEADER_BYTES;
    for (const unsigned char* record = records; count > 0; --count, record += record_size) {
        Key key = {0, 0};
        for (const unsigned char* letter = record + RECORD_HEADER_BYTES; letter != record + record_size;
             ++letter) {
            key.high += LETTER_KEYS[*letter - 'a'].high;
            key.low += LETTER_KEYS[*letter - 'a'].low;
        }
        key.low |= entries_.size() & ORDER_BITS;
        entries_.push_back({key, record});
    }
}

void SignatureIndex::finish()
{
    const auto by_key = [](const Entry& a, const Entry& b) { return a.key < b.key; };
    if (entries_.size() <= ORDER_BITS + 1) {
        // Sorting in place needs no buffer, unlike a stable sort.
        std::sort(entries_.begin(), entries_.end(), by_key);
        for (Entry& entry : entries_)
            entry.key.low &= ~ORDER_BITS;
    } else {
        for (Entry& entry : entries_)
            entry.key.low &= ~ORDER_BITS;
        std::stable_sort(entries_.begin(), entries_.end(), by_key);
    }
}

SignatureIndex::Span SignatureIndex::find(const LetterCounts& counts, WordRange likely) const
{
    Key key;
    if (entries_.empty() || !key_of(counts, key))
        return {0, 0};
    auto first = entries_.begin();
    auto last = entries_.end();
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
    if (likely.begin < likely.end && likely.end <= static_cast<std::int32_t>(entries_.size()) &&
        !(key < entries_[likely.begin].key) && !(entries_[likely.end - 1].key < key)) {
        first += likely.begin;
        last = entries_.begin() + likely.end;
    }
    const auto below = [](const Entry& entry, const Key& k) { return entry.key < k; };
    auto found = std::lower_bound(first, last, key, below);
    auto past = found;
    while (past != last && past->key == key)
        ++past;
    return {static_cast<std::int32_t>(found - entries_.begin()),
            static_cast<std::int32_t>(past - entries_.begin())};
}

bool SignatureIndex::single_signature(WordRange range, LetterCounts& counts) const
{
    if (range.begin >= range.end || !(entries_[range.begin].key == entries_[range.end - 1].key))
        return false;
    const Key& key = entries_[range.begin].key;
    std::uint64_t high = key.high;
    std::uint64_t low = key.low >> shift_of(ALPHABET_SIZE - 1);
    for (int letter = LETTERS_IN_HIGH - 1; letter >= 0; --letter, high >>= BITS_PER_LETTER)
        counts[letter] = static_cast<std::int32_t>(high & LARGEST_COUNT);
    for (int letter = ALPHABET_SIZE - 1; letter >= LETTERS_IN_HIGH; --letter, low >>= BITS_PER_LETTER)
        counts[letter] = static_cast<std::int32_t>(low & LARGEST_COUNT);
    return true;
}

WordRange SignatureIndex::narrow(WordRange range, int letter, std::int32_t count) const
{
    // The counts of `letter` ascend through the range.
    constexpr std::int32_t SCANNED_RANGE = 8;
    std::int32_t begin = range.begin;
    std::int32_t end = range.end;
    if (end - begin <= SCANNED_RANGE) {
        while (begin < end && count_in(entries_[begin].key, letter) < count)
            ++begin;
        std::int32_t past = begin;
        while (past < end && count_in(entries_[past].key, letter) == count)
            ++past;
        return {begin, past};
    }
    const auto first = entries_.begin() + begin;
    const auto last = entries_.begin() + end;
    const auto below = [letter](const Entry& entry, std::int32_t n) {
        return count_in(entry.key, letter) < n;
    };
    const auto above = [letter](std::int32_t n, const Entry& entry) {
        return n < count_in(entry.key, letter);
    };
    const auto low = std::lower_bound(first, last, count, below);
    const auto high = std::upper_bound(low, last, count, above);
    return {static_cast<std::int32_t>(low - entries_.begin()),
            static_cast<std::int32_t>(high - entries_.begin())};
}
