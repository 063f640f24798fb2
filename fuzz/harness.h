#pragma once

#include <string>

#include "run_ended.h"

// Helpers shared by the fuzz targets.

// Reports a broken expectation and aborts, which libFuzzer records as a
// crash with the input that caused it.
#define FUZZ_CHECK(condition)                                                                                \
    do {                                                                                                     \
        if (!(condition))                                                                                    \
            fuzz_check_failed(#condition, __FILE__, __LINE__);                                               \
    } while (0)

[[noreturn]] void fuzz_check_failed(const char* condition, const char* file, int line);

// Reports a run of the programs' code that ended where the target expects
// none to end, with its status and message, as a broken expectation.
[[noreturn]] void fuzz_run_ended(const RunEnded& ended, const char* file, int line);

// Reports that the harness itself could not do its part (`what`, then the
// reason errno gives) and ends the process with HARNESS_FAILED, bypassing
// libFuzzer: the input is no finding and is not saved as one.
constexpr int HARNESS_FAILED = 2;
[[noreturn]] void fuzz_harness_failed(const std::string& what);

// Makes every end of a run, by fail() or finish_run(), throw RunEnded in
// place of ending the process, so that one process runs input after input.
void end_runs_by_throwing();

// Makes a fresh temporary directory, removed with its files when the
// process ends, and points MUDDLE_DICT at it, so that the stores read the
// files the target writes there whatever the shell's MUDDLE_DICT names.
// Called before anything opens a dictionary. The current directory is left
// alone: libFuzzer opens the paths it was given, relative ones too, after
// the target has started.
void make_scratch_directory();

// Writes `bytes` as the file `name` of the scratch directory.
void write_scratch_file(const char* name, const std::string& bytes);

// The record of `word` as a dictionary file stores it.
std::string record_of(const std::string& word);
