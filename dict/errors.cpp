#include "errors.h"

#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <new>

static char progress[PROGRESS_QUEUE_BYTES];
static std::size_t progress_size;

void write_progress_out()
{
    std::fwrite(progress, 1, progress_size, stderr);
    progress_size = 0;
}

ProgressSpace progress_space(std::size_t bytes)
{
    if (bytes > PROGRESS_QUEUE_BYTES - progress_size)
        write_progress_out();
    return {progress + progress_size, PROGRESS_QUEUE_BYTES - progress_size};
}

void progress_added(std::size_t bytes)
{
    progress_size += bytes;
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

void start_run()
{
    std::set_new_handler(report_insufficient_memory);
    std::signal(SIGXFSZ, SIG_IGN);
}

void finish_run()
{
    write_progress_out();
    if (std::fflush(stdout) != 0 || std::ferror(stdout) || std::ferror(stderr))
        fail("ERROR: cannot write output");
    std::exit(0);
}
