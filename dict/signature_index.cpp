#include "signature_index.h"

#include <algorithm>
#include <array>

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

void SignatureIndex::start(int length, std::size_t records)
{
    length_ = length;
    keyed_.clear();
    keyed_.reserve(records);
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
        keyed_.push_back({key, static_cast<std::uint32_t>(keyed_.size()), record});
    }
}

void SignatureIndex::finish()
{
    // The order added breaks ties: file order within a signature, without
    // the buffer that a stable sort allocates.
    std::sort(keyed_.begin(), keyed_.end(), [](const KeyedRecord& a, const KeyedRecord& b) {
        return a.key < b.key || (a.key == b.key && a.order < b.order);
    });
    keys_.clear();
    group_start_.clear();
    records_.clear();
    keys_.reserve(keyed_.size());
    group_start_.reserve(keyed_.size() + 1);
    records_.reserve(keyed_.size());
    for (const auto& [key, order, record] : keyed_) {
        if (keys_.empty() || !(keys_.back() == key)) {
            keys_.push_back(key);
            group_start_.push_back(static_cast<std::int32_t>(records_.size()));
        }
        records_.push_back(record);
    }
    group_start_.push_back(static_cast<std::int32_t>(records_.size()));
    keyed_ = std::vector<KeyedRecord>();
}

SignatureIndex::Span SignatureIndex::find(const LetterCounts& counts, WordRange likely) const
{
    Key key;
    if (keys_.empty() || !key_of(counts, key))
        return {0, 0};
    auto first = keys_.begin();
    auto last = keys_.end();
    // The keys are sorted: if the key lies between the first and the last
    // of the likely range, it is there or nowhere.
    if (likely.begin < likely.end && likely.end <= static_cast<std::int32_t>(keys_.size()) &&
        !(key < keys_[likely.begin]) && !(keys_[likely.end - 1] < key)) {
        first += likely.begin;
        last = keys_.begin() + likely.end;
    }
    const auto found = std::lower_bound(first, last, key);
    if (found == last || !(*found == key))
        return {0, 0};
    const auto group = static_cast<std::size_t>(found - keys_.begin());
    return {group_start_[group], group_start_[group + 1]};
}

LetterCounts SignatureIndex::counts_of(std::int32_t position) const
{
    LetterCounts counts;
    std::uint64_t high = keys_[position].high;
    std::uint64_t low = keys_[position].low >> shift_of(ALPHABET_SIZE - 1);
    for (int letter = LETTERS_IN_HIGH - 1; letter >= 0; --letter, high >>= BITS_PER_LETTER)
        counts[letter] = static_cast<std::int32_t>(high & LARGEST_COUNT);
    for (int letter = ALPHABET_SIZE - 1; letter >= LETTERS_IN_HIGH; --letter, low >>= BITS_PER_LETTER)
        counts[letter] = static_cast<std::int32_t>(low & LARGEST_COUNT);
    return counts;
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
