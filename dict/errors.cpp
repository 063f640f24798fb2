#include "errors.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <new>

void fail(const char* format, ...)
{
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
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        fail("ERROR: cannot write output");
    std::exit(0);
}
