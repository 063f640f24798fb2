#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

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

// A code for each remainder of one search and number of words left, at
// most CODE_BITS bits and never zero, that tells them apart exactly: each
// letter's count left is a digit whose base is one more than the search's
// count of that letter.
class RemainderCode {
  public:
    static constexpr int CODE_BITS = 40;

    // The codes of the remainders of `letters` with at most `most_words`
    // words left; fits() tells whether they all take CODE_BITS bits.
    RemainderCode(const Packed& letters, int most_words);

    bool fits() const { return fits_; }

    // The code of `remainder`, which `letters` contains, with `words_left`
    // words, at most `most_words`. Requires fits().
    std::uint64_t code(const Packed& remainder, int words_left) const
    {
        return code_of_part(letters_part(remainder), words_left);
    }

    // The part of a code that the letters of `remainder` make: that of a
    // remainder less some letters is that of the remainder less that of
    // the letters, so that a step need not add up the digits again.
    std::uint64_t letters_part(const Packed& remainder) const
    {
        std::uint64_t c = 0;
        for (const Digit& d : digits_)
            c += (remainder.w[d.word] >> d.shift & 0xFF) * d.weight;
        return c;
    }

    // The code of the remainder whose letters_part() is `part`.
    std::uint64_t code_of_part(std::uint64_t part, int words_left) const
    {
        return 1 + static_cast<std::uint64_t>(words_left) * per_word_ + part;
    }

  private:
    struct Digit {
        int word, shift;
        std::uint64_t weight;
    };
    std::vector<Digit> digits_; // of the letters the search holds
    std::uint64_t per_word_ = 1;
    bool fits_ = true;
};

// Counts of remainders by their RemainderCode: two words a slot instead of
// RemainderTable's seven, so that far more remainders fit in the same
// memory. A count past 64 bits is not held. Shared, bounded and forgetting
// as RemainderTable is: a lookup may miss what was added; what it finds is
// always what was added for that code.
class CodedCounts {
  public:
    // A table of `slots` counts (a power of two, at least WAYS).
    explicit CodedCounts(std::size_t slots);
    ~CodedCounts();
    CodedCounts(const CodedCounts&) = delete;
    CodedCounts& operator=(const CodedCounts&) = delete;

    // Whether `code` is held; if so, its count in `count`. Thread-safe.
    bool find(std::uint64_t code, AnagramCount& count) const;

    // Holds `code` with `count`, unless the count is past 64 bits or
    // another thread is writing the slot it would take. Thread-safe.
    void add(std::uint64_t code, AnagramCount count);

    // Starts to bring in the slots that `code` may take, for a find() soon.
    void prefetch(std::uint64_t code) const { __builtin_prefetch(slot(set_of(code) & sets_mask_, 0)); }

  private:
    static constexpr std::size_t WAYS = 4;
    static constexpr std::size_t LINE_WORDS = 8;
    static constexpr std::uint64_t CODE_MASK = (std::uint64_t{1} << RemainderCode::CODE_BITS) - 1;
    static constexpr std::uint64_t VERSION_ONE = CODE_MASK + 1;

    std::atomic<std::uint64_t>* slot(std::size_t set, std::size_t way) const
    {
        return words_ + (set * WAYS + way) * 2;
    }

    static std::size_t set_of(std::uint64_t code)
    {
        const std::uint64_t h = code * 0x9E3779B97F4A7C15ULL;
        return static_cast<std::size_t>(h ^ (h >> 29));
    }

    std::size_t sets_mask_;
    // Per slot: the code, zero for none, below a version in the high bits
    // that is odd while the slot is written; then the count. The sets of
    // WAYS slots start at a cache line within the block allocated.
    std::atomic<std::uint64_t>* words_;
    void* block_;
};
