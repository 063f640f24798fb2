#pragma once

#include <cstdint>
#include <vector>

#include "dictionary.h"
#include "store.h"

// The records of one dictionary, grouped by their letter signature, file
// order kept within a group. A record matches exactly the multiset of its
// own letters; it is given only records that hold nothing but 'a' to 'z',
// none of them more than 15 times, with the right stored letter sum.
//
// Signatures are sorted by the count of 'a', then of 'b', and so on, so the
// words whose counts of the first letters are fixed form one run of
// signatures: a WordRange, which narrow() shrinks letter by letter.
class SignatureIndex {
  public:
    struct Key {
        std::uint64_t high; // 4 bits per letter, 'a' to 'p', 'a' uppermost
        std::uint64_t low;  // 'q' to 'z', the same way
    };

    // Positions [begin, end) for record().
    struct Span {
        std::int32_t begin;
        std::int32_t end;
    };

    // Building: start(), then add() for every record of `length` letters in
    // file order, `count` records back to back at a time, then finish().
    // `records` is how many will be added, at most 2^32.
    void start(int length, std::size_t records);
    void add(const unsigned char* records, int count);
    void finish();

    // The records spelling exactly `counts`, in file order. `likely` holds
    // the signatures among which the one sought probably is, tried first.
    Span find(const LetterCounts& counts, WordRange likely = {0, 0}) const;

    // Every signature.
    WordRange all() const { return {0, static_cast<std::int32_t>(keys_.size())}; }

    // The signatures in `range` with `count` copies of `letter`; `range`
    // holds signatures that agree on every letter before `letter`.
    WordRange narrow(WordRange range, int letter, std::int32_t count) const;

    // The letter counts of signature `position`.
    LetterCounts counts_of(std::int32_t position) const;

    const unsigned char* record(std::int32_t position) const { return records_[position]; }

    struct KeyedRecord {
        Key key;
        std::uint32_t order; // of add()
        const unsigned char* record;
    };

  private:
    int length_ = 0;
    std::vector<KeyedRecord> keyed_;            // the records added, until finish()
    std::vector<Key> keys_;                     // distinct signatures, sorted
    std::vector<std::int32_t> group_start_;     // per signature, into records_
    std::vector<const unsigned char*> records_; // grouped by signature
};
