#pragma once

#include "best.h"
#include "index.h"
#include "output.h"
#include "pair_filter.h"
#include "parts.h"
#include "remainders.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

// Dead ends met by all the threads of a search, each a number that stands
// for a remainder and the words left: a bounded cache, a number kept in one
// of the eight slots of a cache line, a full line giving one up. Slots are
// read and written whole and in no order, as any number found in one is a
// dead end. Pages are zeroed as first touched, so a small search takes
// only what it uses; not usable if it could not be allocated.
class SharedDeadEnds {
  public:
    static constexpr std::size_t SLOTS = std::size_t{1} << 21;

    explicit SharedDeadEnds(bool wanted);
    ~SharedDeadEnds();
    SharedDeadEnds(const SharedDeadEnds&) = delete;
    SharedDeadEnds& operator=(const SharedDeadEnds&) = delete;

    bool usable() const { return slots_ != nullptr; }
    bool has(std::uint64_t code) const;
    void add(std::uint64_t code);
    // The slots that may hold `code`, to be asked for ahead.
    const std::uint64_t* line(std::uint64_t code) const;

  private:
    std::uint64_t* slots_ = nullptr;
};

// What the threads of one search share beyond the index: listing, the
// words of signatures with one; counting, how many anagrams each remainder
// met leads to. Made before the threads start.
struct SearchShared {
    // The bounds of the counts remembered, by code (32 MB) or, for
    // searches whose remainders take too many bits for a code, by letters
    // (28 MB); a small search takes only what it uses.
    static constexpr std::size_t CODED_SLOTS = std::size_t{1} << 21;
    static constexpr std::size_t COUNTED_SLOTS = std::size_t{1} << 19;

    SearchShared(const Index& ix, const PhraseSearch& search);

    // Listing: per signature, the rank of its word if it has one, else
    // INT_MAX.
    std::vector<int> one_word;
    // Counting only: one of the two.
    RemainderCode codes;
    std::unique_ptr<CodedCounts> coded;
    std::unique_ptr<RemainderTable> counted;
    // When the codes fit: the letters_part() of each signature.
    std::vector<std::uint64_t> signature_parts;
    SharedDeadEnds dead_ends; // listing only
    // Listing only: made by the first thread whose search for the last two
    // words of lines is large enough to pay for it.
    std::once_flag pair_filter_once;
    std::unique_ptr<PairFilter> pair_filter;
};

// One thread's search: a runner of parts that turns each multiset of
// signatures found into its lines, handed on to `out`, or into a count;
// with `best` (not null), into the best lines of the thread there, `out`
// told only of each part's end.
PartRunner make_searcher(const Index& ix, const PhraseSearch& search, const Parts& parts,
                         const Packed& letters, int letter_count, SearchShared& shared, OrderedOutput& out,
                         BestPool* best);
