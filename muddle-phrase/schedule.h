#pragma once

#include <cstddef>
#include <functional>

#include "output.h"
#include "parts.h"

// Runs parts 0 to `parts` - 1 on up to `threads` threads, each with its
// own runner from `make_runner`, taking the next part not taken until none
// is left or `out` is stopping, and waiting for room in `out` before each.
// The calling thread is the first; a watcher thread starts the others on
// stacks of `stack_bytes`, none in the first 3 ms and more as the run goes
// on after (a short run keeps to one or a few), and meanwhile turns a signal into a stop of `out` and, with
// `show_progress`, draws the progress line after half a second, every
// tenth of a second. Returns when every part taken is done. A thread that
// cannot start means fewer threads; without a watcher (none is started for
// one thread without progress), the calling thread runs the parts alone.
void run_parts(std::size_t parts, std::size_t threads, std::size_t stack_bytes, OrderedOutput& out,
               bool show_progress, const std::function<PartRunner()>& make_runner);
