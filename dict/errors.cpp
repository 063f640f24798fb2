#include "errors.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>

constexpr std::size_t WRITE_BYTES = 16384;
static char progress[WRITE_BYTES]; // queued for standard error
static std::size_t progress_size;

void write_progress_out()
{
    std::fwrite(progress, 1, progress_size, stderr);
    progress_size = 0;
}

void write_progress(std::string_view text)
{
    if (text.size() > WRITE_BYTES - progress_size)
        write_progress_out();
    if (text.size() > WRITE_BYTES) {
        std::fwrite(text.data(), 1, text.size(), stderr);
        return;
    }
    std::memcpy(progress + progress_size, text.data(), text.size());
    progress_size += text.size();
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
