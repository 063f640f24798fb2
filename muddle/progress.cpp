/*
 * Collects progress text in one static buffer, filled in two steps: reserve space, then count in
 * the bytes put there.
 */
#include "progress.h"

#include <cstdio>

#include "dict/errors.h"

static char progress[PROGRESS_QUEUE_BYTES];
static std::size_t progress_size;

void write_progress_out()
{
    std::fwrite(progress, 1, progress_size, stderr);
    progress_size = 0;
}

void start_progress()
{
    set_held_text_writer(write_progress_out);
}

ProgressSpace progress_space(std::size_t bytes)
{
    // With 4080 bytes queued, 16 are free: a request for 32 empties the queue first and gets all
    // 4096.
    if (bytes > PROGRESS_QUEUE_BYTES - progress_size)
        write_progress_out();
    return {progress + progress_size, PROGRESS_QUEUE_BYTES - progress_size};
}

void progress_added(std::size_t bytes)
{
    progress_size += bytes;
}
