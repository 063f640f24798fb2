#pragma once

#include <cstdint>
#include <vector>

#include "dictionary.h"
#include "store.h"

// The records of one dictionary, sorted by their letter signature, file
// order kept within a signature. A record matches exactly the multiset of
// its own letters; it is given only records of at most LONGEST_RECORD
// letters that hold nothing but 'a' to 'z', with the right stored letter
// sum.
//
// Signatures are sorted by the count of 'a', then of 'b', and so on, so the
// words whose counts of the first letters are fixed form one run of
// positions: a WordRange, which narrow() shrinks letter by letter.
class SignatureIndex {
  public:
    static constexpr int LONGEST_RECORD = 15;

    struct Key {
        std::uint64_t high; // 4 bits per letter, 'a' to 'p', 'a' uppermost
        std::uint64_t low;  // 'q' to 'z', the same way, from bit 63 down to bit 24; the rest 0
    };

    // Positions [begin, end) for record().
    struct Span {
        std::int32_t begin;
        std::int32_t end;
    };

    // Building: start(), then add() for every record of `length` letters in
    // file order, `count` records back to back at a time, then finish().
    // `records` is how many will be added, fewer than 2^31.
    void start(int length, std::size_t records);
    void add(const unsigned char* records, int count);
    void finish();

    // The records spelling exactly `counts`, in file order. `likely` holds
    // the positions among which they probably are, tried first: it must be
    // empty or hold whole signatures, as the ranges of all() and narrow()
    // do, or only part of a signature's records may be found. The sanitized
    // build checks it and aborts.
    Span find(const LetterCounts& counts, WordRange likely = {0, 0}) const;

    // Every record.
    WordRange all() const { return {0, static_cast<std::int32_t>(keys_.size())}; }

    // The records in `range` with `count` copies of `letter`; `range` holds
    // records that agree on every letter before `letter`.
    WordRange narrow(WordRange range, int letter, std::int32_t count) const;

    // True when every record in `range` has the same letters; their counts
    // are then stored in `counts`.
    bool single_signature(WordRange range, LetterCounts& counts) const;

    // The records at the start of `range` whose key is that of its first
    // record, whose counts are stored in `counts`; empty when `range` is.
    WordRange first_signature(WordRange range, LetterCounts& counts) const;

    const unsigned char* record(std::int32_t position) const { return records_[position]; }

    // True when `range`, not empty, lies within the index and no signature
    // has records both inside and outside it. Defined here, so that a build
    // that does not check find() has no code of it.
    bool holds_whole_signatures(WordRange range) const
    {
        const std::int32_t size = static_cast<std::int32_t>(keys_.size());
        const auto same = [this](std::int32_t a, std::int32_t b) {
            return keys_[a].high == keys_[b].high && keys_[a].low == keys_[b].low;
        };
        return range.begin >= 0 && range.end <= size && range.begin < range.end &&
               (range.begin == 0 || !same(range.begin - 1, range.begin)) &&
               (range.end == size || !same(range.end - 1, range.end));
    }

  private:
    int length_ = 0;
    // Position by position: the key of a record, and the record.
    std::vector<Key> keys_;
    std::vector<const unsigned char*> records_;
};
