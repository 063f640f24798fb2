#pragma once

#include "best.h"
#include "index.h"
#include "output.h"
#include "parts.h"
#include "remainders.h"

#include <memory>

// What the threads of one search share: the words spelled out for lines,
// or, counting, how many anagrams each remainder met leads to. Made before
// the threads start.
struct SearchShared {
    // The bound of the counts remembered: 28 MB, of which a small search
    // takes only what it uses.
    static constexpr std::size_t COUNTED_SLOTS = std::size_t{1} << 19;

    SearchShared(const Index& ix, const PhraseSearch& search);

    SpelledWords spelled;
    std::unique_ptr<RemainderTable> counted; // counting only
};

// One thread's search: a runner of parts that turns each multiset of
// signatures found into its lines, handed on to `out`, or into a count;
// with `best` (not null), into the best lines of the thread there, `out`
// told only of each part's end.
PartRunner make_searcher(const Index& ix, const PhraseSearch& search, const Parts& parts,
                         const Packed& letters, int letter_count, SearchShared& shared, OrderedOutput& out,
                         BestPool* best);
