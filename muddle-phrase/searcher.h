#pragma once

#include "index.h"
#include "output.h"
#include "parts.h"

// One thread's search: a runner of parts that turns each multiset of
// signatures found into its lines, handed on to `out`, or into a count.
PartRunner make_searcher(const Index& ix, const PhraseSearch& search, const Parts& parts,
                         const Packed& letters, int letter_count, OrderedOutput& out);
