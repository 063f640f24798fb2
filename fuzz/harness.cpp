#include "harness.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sanitizer/common_interface_defs.h>
#include <unistd.h>

#include "dict/errors.h"
#include "run_ended.h"

void fuzz_check_failed(const char* condition, const char* file, int line)
{
    // Where the sanitizers report, which is still open when libFuzzer has
    // closed the target's standard error.
    const std::string summary =
        std::string(file) + ":" + std::to_string(line) + ": expectation failed: " + condition;
    __sanitizer_report_error_summary(summary.c_str());
    std::abort();
}

[[noreturn]] static void throw_run_ended(int status, const char* format, std::va_list args)
{
    std::va_list again;
    va_copy(again, args);
    const int size = std::vsnprintf(nullptr, 0, format, args);
    std::string message(size > 0 ? static_cast<std::size_t>(size) : 0, '\0');
    std::vsnprintf(message.data(), message.size() + 1, format, again);
    va_end(again);
    throw RunEnded{status, message};
}

void end_runs_by_throwing()
{
    set_run_ending(throw_run_ended);
}

static std::string scratch_directory;

static void remove_scratch_directory()
{
    std::error_code ignored;
    std::filesystem::remove_all(scratch_directory, ignored);
}

void enter_scratch_directory()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "muddle-fuzz-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr || chdir(pattern.c_str()) != 0) {
        std::perror("cannot make a scratch directory");
        std::exit(2);
    }
    scratch_directory = pattern;
    std::atexit(remove_scratch_directory);
}

void write_scratch_file(const char* name, const std::string& bytes)
{
    std::FILE* file = std::fopen(name, "wb");
    if (file == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() ||
        std::fclose(file) != 0) {
        std::perror(name);
        std::exit(2);
    }
}

std::string record_of(const std::string& word)
{
    unsigned sum = 0;
    for (unsigned char c : word)
        sum += c - unsigned{'a'};
    std::string record;
    record += static_cast<char>(sum & 0xff);
    record += static_cast<char>(sum >> 8 & 0xff);
    return record + word;
}
