#include "heap.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

constexpr std::uintptr_t LARGE_PAGE_BYTES = std::uintptr_t{2} << 20;
// Requests from this size up may be given their own mapping instead of
// heap space.
constexpr std::size_t OWN_MAPPING_BYTES = 128 << 10;

std::uintptr_t heap_end()
{
    return reinterpret_cast<std::uintptr_t>(sbrk(0));
}

// The free space at the top of the heap, where new allocations go.
std::size_t free_top()
{
    return mallinfo2().keepcost;
}

// Takes heap space until the heap grows (by the pad), then gives it back.
void grow_heap()
{
    void* taken[4];
    int count = 0;
    for (const std::uintptr_t end = heap_end(); count < 4 && heap_end() == end;)
        taken[count++] = std::malloc(OWN_MAPPING_BYTES - 4096);
    while (count > 0)
        std::free(taken[--count]);
}

} // namespace

void heap_in_large_pages(std::size_t bytes)
{
#if defined(__GLIBC__) && defined(MADV_HUGEPAGE)
    if (mallinfo2().arena == 0)
        return; // not the C library's allocator, or no heap of its own
    // Every growth of the heap from now on takes this much more, so the
    // one forced below covers what is asked for in one piece.
    if (mallopt(M_TOP_PAD, static_cast<int>(bytes + 2 * LARGE_PAGE_BYTES)) != 1)
        return;
    grow_heap();
    const std::uintptr_t end = heap_end(), top = end - free_top();
    const std::uintptr_t first = (top + 64 + LARGE_PAGE_BYTES - 1) & ~(LARGE_PAGE_BYTES - 1);
    if (first + LARGE_PAGE_BYTES > end || bytes < LARGE_PAGE_BYTES)
        return;
    // Advice comes first: a 4 KB page touched in a stretch keeps it from
    // becoming a large page. Allocations then go on from the first large
    // page, the space below it taken once and never touched.
    const std::uintptr_t large = std::min<std::uintptr_t>(end - first, bytes) & ~(LARGE_PAGE_BYTES - 1);
    if (madvise(reinterpret_cast<void*>(first), large, MADV_HUGEPAGE) != 0)
        return;
    // (Kept where the compiler cannot drop it as an allocation never used.)
    [[maybe_unused]] static void* volatile below;
    below = std::malloc(first - top - 2 * sizeof(std::size_t));
#else
    (void)bytes;
#endif
}
