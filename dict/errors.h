#pragma once

#include <cstdarg>

// How every run ends, in all the programs.

// Writes the message exactly as formatted (messages carry their own line
// ends) to standard error and ends the process with status 1; std::exit
// writes out standard output first, so results already printed survive.
[[noreturn]] void fail(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Ends the run with "PROGRAM: WHAT: REASON\n", REASON the system's text for
// the errno `error` ("No such file or directory").
[[noreturn]] void fail_with_error(const char* program, const char* what, int error);

// Called first in main: makes every failed allocation end the run with
// "Insufficient memory", and makes a write past a file-size limit fail
// (EFBIG) instead of ending the process by SIGXFSZ, so that finish_run()
// reports it.
void start_run();

// Ends a completed run with status 0, or with status 1 and
// "ERROR: cannot write output" when standard output or standard error could
// not be written (the message is lost when it is standard error that fails).
[[noreturn]] void finish_run();

// A program that holds text back for standard error (muddle's progress
// lines) names the function that writes it out; every message, and the end
// of the run, writes it out first, so the text keeps its place.
void set_held_text_writer(void (*write_out)());

// Writes `text` to standard error, after the text held back, and goes on.
void warn(const char* text);

// What ends the run once the held-back text is written out: by default,
// write the message formatted from `format` and `args` to standard error
// and exit with `status`. A harness that runs the programs' code many times
// in one process puts its own in place; it must not return, and may throw.
// Returns the ending that was in place.
using RunEnding = void (*)(int status, const char* format, std::va_list args);
RunEnding set_run_ending(RunEnding ending);
