/*
 * Gives the fuzz targets a private dictionary directory, a way to carry on after a run has ended,
 * and two kinds of failure. A broken expectation is reported and aborts; a fault of the harness
 * exits with its own status. Both paths end without atexit handlers, so each removes the directory
 * itself. make_scratch_directory() must come before write_scratch_file(), because they share
 * scratch_directory.
 */
#include "harness.h"

#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sanitizer/common_interface_defs.h>
#include <unistd.h>

#include "dict/errors.h"

static std::string scratch_directory; // absolute; empty until it is made

static void remove_scratch_directory()
{
    if (scratch_directory.empty())
        return;
    // The error_code overload does not report a failed removal by throwing, which would be fatal
    // in an atexit handler.
    std::error_code ignored;
    std::filesystem::remove_all(scratch_directory, ignored);
}

// Where the sanitizers report, which is still open when libFuzzer has
// closed the target's standard error.
static void report(const std::string& text)
{
    __sanitizer_report_error_summary(text.c_str());
}

void fuzz_check_failed(const char* condition, const char* file, int line)
{
    report(std::string(file) + ":" + std::to_string(line) + ": expectation failed: " + condition);
    // abort() skips the atexit handlers.
    remove_scratch_directory();
    std::abort();
}

void fuzz_run_ended(const RunEnded& ended, const char* file, int line)
{
    report(std::string(file) + ":" + std::to_string(line) +
           ": expectation failed: the run ended with status " + std::to_string(ended.status) + " and \"" +
           ended.message + "\"");
    remove_scratch_directory();
    std::abort();
}

void fuzz_harness_failed(const std::string& what)
{
    // Saved first, because building and reporting the text may change errno.
    const int error = errno;
    report("fuzz harness failed, which is no finding: " + what + ": " + std::strerror(error));
    remove_scratch_directory();
    // Not std::exit(): libFuzzer would save the input as a finding.
    std::_Exit(HARNESS_FAILED);
}

[[noreturn]] static void throw_run_ended(int status, const char* format, std::va_list args)
{
    // Measuring the message uses up `args`, so the second vsnprintf() needs its own copy. A
    // negative size, an encoding error, gives an empty message.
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

void make_scratch_directory()
{
    std::error_code error;
    const std::filesystem::path temp = std::filesystem::temp_directory_path(error);
    if (error) {
        // fuzz_harness_failed() takes the reason from errno, while std::filesystem leaves it in
        // `error`.
        errno = error.value();
        fuzz_harness_failed("cannot find the temporary directory");
    }
    std::string pattern = (std::filesystem::absolute(temp, error) / "muddle-fuzz-XXXXXX").string();
    if (error) {
        errno = error.value();
        fuzz_harness_failed("cannot make " + temp.string() + " absolute");
    }
    // mkdtemp() replaces the six X's in place, so `pattern` then holds the real name.
    if (mkdtemp(pattern.data()) == nullptr)
        fuzz_harness_failed("cannot make a directory " + pattern);
    // Set before the steps below, so that a failure in one of them still removes the directory.
    scratch_directory = pattern;
    if (std::atexit(remove_scratch_directory) != 0)
        fuzz_harness_failed("cannot arrange to remove " + scratch_directory);
    if (setenv("MUDDLE_DICT", scratch_directory.c_str(), 1) != 0)
        fuzz_harness_failed("cannot set MUDDLE_DICT");
    // A write past a file-size limit then fails, and is reported, instead
    // of ending the process.
    if (std::signal(SIGXFSZ, SIG_IGN) == SIG_ERR)
        fuzz_harness_failed("cannot ignore SIGXFSZ");
}

void write_scratch_file(const char* name, const std::string& bytes)
{
    const std::string path = scratch_directory + "/" + name;
    // "wb" empties the file that an earlier input left under this name.
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        fuzz_harness_failed("cannot open " + path);
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose() stands first so that the file is closed even after a short write; it also flushes,
    // so a late write error shows up here.
    if (std::fclose(file) != 0 || !written)
        fuzz_harness_failed("cannot write " + path);
}

std::string record_of(const std::string& word)
{
    // The header is the sum of the letters' places from a = 0, low byte first: "zz" gives 25 + 25
    // = 50, stored as 50, 0.
    unsigned sum = 0;
    for (unsigned char c : word)
        sum += c - unsigned{'a'};
    std::string record;
    record += static_cast<char>(sum & 0xff);
    record += static_cast<char>(sum >> 8 & 0xff);
    return record + word;
}
