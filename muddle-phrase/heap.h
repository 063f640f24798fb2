#pragma once

#include <cstddef>

// Asks for large pages over the next `bytes` of the main thread's heap, so
// that a run's first megabytes of allocations are backed by a few 2 MB
// pages instead of hundreds of 4 KB ones, each of which takes microseconds
// on its first touch on some machines. Only speed depends on it: with an
// allocator or a kernel it does not fit, it does nothing.
void heap_in_large_pages(std::size_t bytes);
