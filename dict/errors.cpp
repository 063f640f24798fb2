#include "errors.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

static std::string progress; // queued for standard error

void write_progress_out()
{
    std::fwrite(progress.data(), 1, progress.size(), stderr);
    progress.clear();
}

void write_progress(const char* text)
{
    constexpr std::size_t WRITE_BYTES = 65536;
    progress += text;
    if (progress.size() >= WRITE_BYTES)
        write_progress_out();
}

void fail(const char* format, ...)
{
    write_progress_out();
    std::va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::exit(1);
}

static void report_insufficient_memory()
{
    fail("Insufficient memory");
}

void fail_when_memory_runs_out()
{
    std::set_new_handler(report_insufficient_memory);
}

void finish_run()
{
    write_progress_out();
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        fail("ERROR: cannot write output");
    std::exit(0);
}
