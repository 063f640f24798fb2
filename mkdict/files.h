#pragma once

#include <string>

// File access for mkdict. Every failure ends the run with status 1 and
// "mkdict: PATH: REASON\n" on standard error, REASON being the system's
// text for the error ("No such file or directory"), unless said otherwise.

// Ends the run with "mkdict: `what`: " and the text of the current errno.
[[noreturn]] void fail_with_errno(const std::string& what);

// The whole contents of the file `path`, or of standard input when `path`
// is "-".
std::string read_input(const std::string& path);

// Sets `contents` to the whole file `path` and returns 0, or returns the
// errno of the open or read that failed (ENOENT for a missing file,
// EISDIR for a directory, ELOOP for a loop of symbolic links) and ends
// nothing.
int read_file(const std::string& path, std::string& contents);

// Writes standard output out; ends the run with "mkdict: cannot write
// standard output\n" when that failed at any point.
void finish_output();
