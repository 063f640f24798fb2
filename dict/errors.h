#pragma once

#include <cstddef>

// Writes the message exactly as formatted (messages carry their own line
// ends) to standard error and ends the process with status 1; std::exit
// writes out standard output first, so results already printed survive.
[[noreturn]] void fail(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Progress text for standard error is queued and written out in large
// pieces, and always before anything else goes to standard error: by
// fail(), and by write_progress_out() before a caller's own messages.
// Text is queued in place: put into the space at the end of the queue,
// then counted in by progress_added().
constexpr std::size_t PROGRESS_QUEUE_BYTES = 4096;

struct ProgressSpace {
    char* data;
    std::size_t size;
};

// The free end of the queue, at least `bytes` long (`bytes` at most
// PROGRESS_QUEUE_BYTES): the queue is written out first when it has less.
ProgressSpace progress_space(std::size_t bytes);

// Queues the first `bytes` bytes of the space that progress_space() gave.
void progress_added(std::size_t bytes);

// Writes out the queued progress text.
void write_progress_out();

// Called first in main: makes every failed allocation end the run with
// "Insufficient memory", and makes a write past a file-size limit fail
// (EFBIG) instead of ending the process by SIGXFSZ, so that finish_run()
// reports it.
void start_run();

// Ends a completed run with status 0, or with status 1 and
// "ERROR: cannot write output" when standard output or standard error could
// not be written (the message is lost when it is standard error that fails).
[[noreturn]] void finish_run();
