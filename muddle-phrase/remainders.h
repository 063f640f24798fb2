#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "count.h"
#include "index.h"

// Remainders of a search, with the number of words left, and what is known
// of them: that they lead to no anagram, or (counting) how many anagrams
// they lead to. Shared by the threads of a search: what one thread finds,
// the others need not search again. The table is bounded and forgets an
// old remainder to make room for a new one, so a lookup may miss what was
// added; what it finds is always what was added for that key. A lookup
// writes nothing, so threads that look up the same slots do not slow each
// other down. Its memory is taken from the system as it is used.
class RemainderTable {
  public:
    // A table of `slots` remainders (a power of two, at least WAYS), each
    // with a count when `with_counts`.
    RemainderTable(std::size_t slots, bool with_counts);
    ~RemainderTable();
    RemainderTable(const RemainderTable&) = delete;
    RemainderTable& operator=(const RemainderTable&) = delete;

    // The key of `remainder` with `words_left` words: lanes 26 to 31 are
    // free, so the number fits beside the letters.
    static Packed key(const Packed& remainder, int words_left)
    {
        Packed k = remainder;
        k.w[3] |= static_cast<std::uint64_t>(words_left) << 48;
        return k;
    }

    // Whether `key` is held; if so, and the table holds counts, its count
    // in `count`. Thread-safe.
    bool find(const Packed& key, AnagramCount& count) const;

    // Holds `key` with `count` (ignored without counts), unless another
    // thread is writing the slot it would take. Thread-safe.
    void add(const Packed& key, AnagramCount count);

  private:
    // Slots of a set, one of which a key may take.
    static constexpr std::size_t WAYS = 4;

    std::atomic<std::uint64_t>* slot(std::size_t set, std::size_t way) const
    {
        return words_ + (set * WAYS + way) * slot_words_;
    }

    std::size_t sets_mask_;
    // Per slot: a version, odd while the slot is written; the four words of
    // the key, whose last is never zero but for none; with counts, the count's low and high
    // words.
    std::size_t slot_words_;
    std::atomic<std::uint64_t>* words_;
};
