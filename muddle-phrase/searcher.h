#pragma once

#include "best.h"
#include "index.h"
#include "output.h"
#include "parts.h"

// One thread's search: a runner of parts that turns each multiset of
// signatures found into its lines, handed on to `out`, or into a count;
// with `best` (not null), into the best lines of the thread there, `out`
// told only of each part's end.
PartRunner make_searcher(const Index& ix, const PhraseSearch& search, const Parts& parts,
                         const Packed& letters, int letter_count, OrderedOutput& out, BestPool* best);
