// The run's ending for the fuzz targets, in place of dict/errors.cpp: the
// same functions, throwing RunEnded instead of ending the process.
// Progress text is dropped.

#include "dict/errors.h"

#include <cstdarg>
#include <cstdio>
#include <new>
#include <string>

#include "run_ended.h"

ProgressSpace progress_space(std::size_t)
{
    static char dropped[PROGRESS_QUEUE_BYTES];
    return {dropped, sizeof dropped};
}

void progress_added(std::size_t) {}

void write_progress_out() {}

void fail(const char* format, ...)
{
    std::va_list args;
    va_start(args, format);
    std::va_list again;
    va_copy(again, args);
    const int size = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string message(size > 0 ? static_cast<std::size_t>(size) : 0, '\0');
    std::vsnprintf(message.data(), message.size() + 1, format, again);
    va_end(again);
    throw RunEnded{1, message};
}

static void report_insufficient_memory()
{
    fail("Insufficient memory");
}

void start_run()
{
    std::set_new_handler(report_insufficient_memory);
}

void finish_run()
{
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        fail("ERROR: cannot write output");
    throw RunEnded{0, ""};
}
