#include "remainders.h"

#include <cstdlib>

#include "dict/errors.h"

static_assert(sizeof(std::atomic<std::uint64_t>) == sizeof(std::uint64_t) &&
                  std::atomic<std::uint64_t>::is_always_lock_free,
              "the slots are words of zeros to begin with");

RemainderTable::RemainderTable(std::size_t slots, bool with_counts)
    : sets_mask_(slots / WAYS - 1), slot_words_(with_counts ? 7 : 5)
{
    // calloc() hands large blocks over as fresh pages of zeros that take
    // no memory until written: a small search pays only for what it uses.
    void* words = std::calloc(slots * slot_words_, sizeof(std::uint64_t));
    if (words == nullptr)
        fail("muddle-phrase: out of memory\n");
    words_ = static_cast<std::atomic<std::uint64_t>*>(words);
}

RemainderTable::~RemainderTable()
{
    std::free(words_);
}

bool RemainderTable::find(const Packed& key, AnagramCount& count) const
{
    const std::size_t set = hash_of(key) & sets_mask_;
    for (std::size_t way = 0; way < WAYS; ++way) {
        const std::atomic<std::uint64_t>* s = slot(set, way);
        const std::uint64_t version = s[0].load(std::memory_order_acquire);
        if (s[1].load(std::memory_order_acquire) != key.w[0] ||
            s[2].load(std::memory_order_acquire) != key.w[1] ||
            s[3].load(std::memory_order_acquire) != key.w[2] ||
            s[4].load(std::memory_order_acquire) != key.w[3])
            continue;
        std::uint64_t low = 0, high = 0;
        if (slot_words_ == 7) {
            low = s[5].load(std::memory_order_acquire);
            high = s[6].load(std::memory_order_acquire);
        }
        // What was read is the slot's as one write left it only when no
        // write began meanwhile: a word a write stored is read only with
        // the version that write began with.
        if (version % 2 != 0 || s[0].load(std::memory_order_relaxed) != version)
            return false;
        count = static_cast<AnagramCount>(high) << 64 | low;
        return true;
    }
    return false;
}

void RemainderTable::add(const Packed& key, AnagramCount count)
{
    // Each thread forgets in its own turn among the ways of a full set.
    static thread_local std::size_t turn = 0;
    const std::size_t set = hash_of(key) & sets_mask_;
    std::size_t way = 0;
    while (way < WAYS && slot(set, way)[4].load(std::memory_order_relaxed) != 0)
        ++way;
    if (way == WAYS)
        way = turn++ % WAYS;
    std::atomic<std::uint64_t>* s = slot(set, way);
    std::uint64_t version = s[0].load(std::memory_order_relaxed);
    if (version % 2 != 0 || !s[0].compare_exchange_strong(version, version + 1, std::memory_order_acquire))
        return;
    for (int i = 0; i < 4; ++i)
        s[1 + i].store(key.w[i], std::memory_order_release);
    if (slot_words_ == 7) {
        s[5].store(static_cast<std::uint64_t>(count), std::memory_order_release);
        s[6].store(static_cast<std::uint64_t>(count >> 64), std::memory_order_release);
    }
    s[0].store(version + 2, std::memory_order_release);
}

// The largest code, (most_words + 1) * the product of the bases, is
// within CODE_BITS bits; a product past them stops the loop before it
// could overflow.
RemainderCode::RemainderCode(const Packed& letters, int most_words)
{
    constexpr std::uint64_t LARGEST = (std::uint64_t{1} << CODE_BITS) - 1;
    for (int word = 0; word < 4 && fits_; ++word) {
        for (int shift = 0; shift < 64 && fits_; shift += 8) {
            const std::uint64_t count = letters.w[word] >> shift & 0xFF;
            if (count == 0)
                continue;
            digits_.push_back({word, shift, per_word_});
            per_word_ *= count + 1;
            fits_ = per_word_ <= LARGEST;
        }
    }
    fits_ = fits_ && static_cast<std::uint64_t>(most_words) + 1 <= LARGEST / per_word_;
}

CodedCounts::CodedCounts(std::size_t slots) : sets_mask_(slots / WAYS - 1)
{
    // A set on a cache line of its own: a lookup waits for one line.
    block_ = std::calloc(slots * 2 + LINE_WORDS, sizeof(std::uint64_t));
    if (block_ == nullptr)
        fail("muddle-phrase: out of memory\n");
    const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(block_);
    const std::uintptr_t line = LINE_WORDS * sizeof(std::uint64_t);
    words_ = reinterpret_cast<std::atomic<std::uint64_t>*>((at + line - 1) / line * line);
}

CodedCounts::~CodedCounts()
{
    std::free(block_);
}

bool CodedCounts::find(std::uint64_t code, AnagramCount& count) const
{
    const std::size_t set = set_of(code) & sets_mask_;
    for (std::size_t way = 0; way < WAYS; ++way) {
        const std::atomic<std::uint64_t>* s = slot(set, way);
        const std::uint64_t head = s[0].load(std::memory_order_acquire);
        if ((head & CODE_MASK) != code)
            continue;
        const std::uint64_t held = s[1].load(std::memory_order_acquire);
        // As in RemainderTable: the count is the code's only if no write
        // began before it was read.
        if ((head / VERSION_ONE) % 2 != 0 || s[0].load(std::memory_order_relaxed) != head)
            return false;
        count = held;
        return true;
    }
    return false;
}

void CodedCounts::add(std::uint64_t code, AnagramCount count)
{
    if (count >> 64 != 0)
        return;
    static thread_local std::size_t turn = 0;
    const std::size_t set = set_of(code) & sets_mask_;
    std::size_t way = 0;
    while (way < WAYS && (slot(set, way)[0].load(std::memory_order_relaxed) & CODE_MASK) != 0)
        ++way;
    if (way == WAYS)
        way = turn++ % WAYS;
    std::atomic<std::uint64_t>* s = slot(set, way);
    std::uint64_t head = s[0].load(std::memory_order_relaxed);
    if ((head / VERSION_ONE) % 2 != 0 ||
        !s[0].compare_exchange_strong(head, head + VERSION_ONE, std::memory_order_acquire))
        return;
    s[1].store(static_cast<std::uint64_t>(count), std::memory_order_release);
    // The version wraps within its bits; the code keeps its own.
    const std::uint64_t version = (head / VERSION_ONE + 2) * VERSION_ONE;
    s[0].store(version | code, std::memory_order_release);
}
