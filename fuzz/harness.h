#pragma once

#include <string>

// Helpers shared by the fuzz targets.

// Reports a broken expectation and aborts, which libFuzzer records as a
// crash with the input that caused it.
#define FUZZ_CHECK(condition)                                                                                \
    do {                                                                                                     \
        if (!(condition))                                                                                    \
            fuzz_check_failed(#condition, __FILE__, __LINE__);                                               \
    } while (0)

[[noreturn]] void fuzz_check_failed(const char* condition, const char* file, int line);

// Makes every end of a run, by fail() or finish_run(), throw RunEnded in
// place of ending the process, so that one process runs input after input.
void end_runs_by_throwing();

// Makes a fresh temporary directory the current directory, where the
// stores look for their files; it is removed with its files when the
// process ends.
void enter_scratch_directory();

// Writes `bytes` as the file `name` of the current directory.
void write_scratch_file(const char* name, const std::string& bytes);

// The record of `word` as a dictionary file stores it.
std::string record_of(const std::string& word);
