#pragma once

#include <string>

// File access for mkdict. Every failure ends the run with status 1 and
// "mkdict: PATH: REASON\n" on standard error, REASON being the system's
// text for the error ("No such file or directory"), unless said otherwise.
// Reading a file without ending the run is read_file() of
// dict/file_contents.h.

// Ends the run with "mkdict: `what`: " and the text of the current errno.
[[noreturn]] void fail_with_errno(const std::string& what);

// The whole contents of the file `path`, or of standard input when `path`
// is "-".
std::string read_input(const std::string& path);

// Writes standard output out; ends the run with "mkdict: cannot write
// standard output: REASON\n" when that failed at any point.
void finish_output();
