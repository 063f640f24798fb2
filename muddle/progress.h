#pragma once

#include <cstddef>

// Progress text for standard error is queued and written out in large
// pieces, and always before anything else goes to standard error: the queue
// is the run's held-back text (dict/errors.h), and write_progress_out()
// empties it before a caller's own messages. Text is queued in place: put
// into the space at the end of the queue, then counted in by
// progress_added().
constexpr std::size_t PROGRESS_QUEUE_BYTES = 4096;

struct ProgressSpace {
    char* data;
    std::size_t size;
};

// Makes the queue the text that every message waits for.
void start_progress();

// The free end of the queue, at least `bytes` long (`bytes` at most
// PROGRESS_QUEUE_BYTES): the queue is written out first when it has less.
ProgressSpace progress_space(std::size_t bytes);

// Queues the first `bytes` bytes of the space that progress_space() gave.
void progress_added(std::size_t bytes);

// Writes out the queued progress text.
void write_progress_out();
