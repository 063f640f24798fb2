#pragma once

#include <cstddef>
#include <string>

// Reading whole files, or standard input, as the programs that read word
// lists and dictionaries for their own checks do. Each returns 0, or the
// errno of the open, read or close that failed (ENOENT for a missing file,
// EISDIR for a directory, ELOOP for a loop of symbolic links), and ends
// nothing.

// Sets `contents` to the whole file `path`.
int read_file(const std::string& path, std::string& contents);

// Sets `contents` to the whole file `path` and returns true, or returns
// false when there is no such file (ENOENT); any other failure ends the
// run with "PROGRAM: PATH: REASON\n". For the files that a directory may or
// may not hold beside its dictionary files.
bool read_file_if_there(const char* program, const std::string& path, std::string& contents);

// Sets `contents` to the whole file `path`, or to all of standard input
// when `path` is "-".
int read_file_or_input(const std::string& path, std::string& contents);

// Opens `path` for reading ("-": standard input); the descriptor, or -1
// with errno set.
int open_input(const std::string& path);

// Reads up to `size` bytes from `fd` into `into`, retrying when a signal
// interrupts it; what read() returns.
long read_some(int fd, char* into, std::size_t size);

// Closes `fd` unless it is standard input; 0 or the errno of the close.
int close_input(int fd);
