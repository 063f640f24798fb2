#pragma once

#include <string>

#include "dict/dictionary.h"

// What `mkdict check` finds in the dictionary file of one length.
struct FileReport {
    bool missing = false;
    int read_error = 0;     // the errno of a file that is there but cannot be read
    long records = 0;       // whole records
    long partial_bytes = 0; // bytes after the last whole record
    long bad_sum = 0;       // records of letters 'a' to 'z' whose stored letter sum is wrong
    long bad_byte = 0;      // records holding a byte outside 'a' to 'z'
    long duplicates = 0;    // records whose word an earlier record holds
};

// Whether the programs would misbehave on the file: it is missing or cannot
// be read, or some of its bytes can never match (a trailing partial record, a wrong letter
// sum, a byte outside 'a' to 'z'). Duplicates are reported but allowed: the
// programs print such a word once per copy, as designed.
bool has_problem(const FileReport& report);

// Examines `bytes`, the contents of the dictionary file of `length`.
FileReport check_records(const std::string& bytes, int length);

struct CheckOptions {
    std::string dir = ".";
    int max_length = MAX_DICTIONARY_LENGTH; // check size1.dic to this length
};

// `mkdict check`: prints one line per file to standard output, for every
// length from 2 to 10 (to max_length when that is below) and for length 1
// and each longer length up to max_length whose file is there, or, when
// the directory holds a build record (build_record.h), that the record
// lists; a listed file whose size is not the one recorded is "changed".
// Then, likewise when listed or there, a line for the levels file
// (word_levels.h), and one more for each length whose records it does not
// match: those of a file checked, or a length without a file checked. A file
// that cannot be read gets its line and the check goes on. Ends the run
// with status 1 and "mkdict: DIR: N of M files have problems\n" on standard
// error when any file has one; before any line, when a journal says that a
// build into the directory was interrupted.
void run_check(const CheckOptions& options);
