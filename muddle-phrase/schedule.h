#pragma once

#include <cstddef>
#include <functional>

#include "output.h"

// Runs a part to its end or until the run stops; one per thread.
using PartRunner = std::function<void(std::size_t part)>;

// Runs parts 0 to `parts` - 1 on up to `threads` threads, each thread with
// its own runner from `make_runner`, taking the next part not taken until
// none is left or `out` is stopping, on a stack of `stack_bytes`, and waiting for room in `out` before
// each. The calling thread starts the threads (the first at once, more as
// the run goes on: a short run keeps to a few) and meanwhile watches: a
// signal stops `out`, and with `show_progress` the progress line is drawn
// after half a second, every tenth of a second. Returns when every part
// taken is done. A thread that cannot start means fewer threads; when not
// even one can, the calling thread runs the parts itself.
void run_parts(std::size_t parts, std::size_t threads, std::size_t stack_bytes, OrderedOutput& out,
               bool show_progress, const std::function<PartRunner()>& make_runner);
