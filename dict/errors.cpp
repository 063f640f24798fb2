/*
 * Ends runs, failed or complete, by one route: the held-back text is written out, then run_ending
 * is called, with std::exit behind it should it return. The writer and the ending are process-wide
 * pointers that can be replaced, so each is read afresh when needed. Warnings share only the first
 * step and let the run go on.
 */
#include "errors.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

static void (*held_text_writer)() = nullptr; // writes out what is held back, if anything is

static void write_held_text()
{
    if (held_text_writer != nullptr)
        held_text_writer();
}

static void exit_run(int status, const char* format, std::va_list args)
{
    std::vfprintf(stderr, format, args);
    std::exit(status);
}

static RunEnding run_ending = exit_run;

void set_held_text_writer(void (*write_out)())
{
    held_text_writer = write_out;
}

RunEnding set_run_ending(RunEnding ending)
{
    const RunEnding previous = run_ending;
    run_ending = ending;
    return previous;
}

void warn(const char* text)
{
    write_held_text();
    std::fputs(text, stderr);
}

// Writes out the held-back text and ends the run through run_ending, with
// the arguments after `format`; an ending that throws leaves through here.
#define END_RUN(status, format)                                                                              \
    do {                                                                                                     \
        std::va_list args;                                                                                   \
        va_start(args, format);                                                                              \
        write_held_text();                                                                                   \
        try {                                                                                                \
            run_ending(status, format, args);                                                                \
        } catch (...) {                                                                                      \
            va_end(args);                                                                                    \
            throw;                                                                                           \
        }                                                                                                    \
        va_end(args);                                                                                        \
        std::exit(status);                                                                                   \
    } while (0)

void fail(const char* format, ...)
{
    // END_RUN is a macro because va_start works only inside the variadic function itself, and
    // va_end has to be reached in that same function even when the ending throws.
    END_RUN(1, format);
}

void fail_with_error(const char* program, const char* what, int error)
{
    fail("%s: %s: %s\n", program, what, std::strerror(error));
}

static void report_insufficient_memory()
{
    // operator new calls its handler again and again until memory is found, so the handler must
    // not simply return; fail() never does.
    fail("Insufficient memory");
}

void start_run()
{
    std::set_new_handler(report_insufficient_memory);
    std::signal(SIGXFSZ, SIG_IGN);
}

[[noreturn]] static void succeed(const char* format, ...)
{
    END_RUN(0, format);
}

void finish_run()
{
    write_held_text(); // its write errors count
    // The flush shows up failures on output still in the buffer, ferror() those of earlier writes,
    // whose flag stays set.
    if (std::fflush(stdout) != 0 || std::ferror(stdout) || std::ferror(stderr))
        fail("ERROR: cannot write output");
    // The empty message writes nothing, but a completed run still passes through run_ending, so a
    // replaced ending sees status 0 just as it sees a failure's 1.
    succeed("");
}
