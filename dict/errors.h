#pragma once

#include <string_view>

// Writes the message exactly as formatted (messages carry their own line
// ends) to standard error and ends the process with status 1; std::exit
// writes out standard output first, so results already printed survive.
[[noreturn]] void fail(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Queues `text` for standard error. Queued text is written out in large
// pieces, and always before anything else goes to standard error: by
// fail(), and by write_progress_out() before a caller's own messages.
void write_progress(std::string_view text);

// Writes out the queued progress text.
void write_progress_out();

// Makes every failed allocation end the run with "Insufficient memory".
void fail_when_memory_runs_out();

// Ends a completed run with status 0, or with status 1 and
// "ERROR: cannot write output" when standard output could not be written.
[[noreturn]] void finish_run();
