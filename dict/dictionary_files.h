#pragma once

#include <cstddef>
#include <cstdio>

#include "dictionary.h"

// Opening and reading the dictionary files, shared by the two stores.
//
// The files are looked for where solver_dictionary_location() says
// (dictionary_location.h): the directory that the environment variable
// MUDDLE_DICT names, or the current directory when it is unset or empty.
// Both stores read whole records through read_dictionary(), which reads
// record-sized items, so a trailing partial record is never handed on.

// A length above MAX_WORD_LENGTH has no file: selecting it opens nothing.
inline bool has_dictionary_file(int length)
{
    return length <= MAX_WORD_LENGTH;
}

// The path by which the file of `length` (at most MAX_WORD_LENGTH) is
// opened and named in messages: DICT_NAMES[length], after MUDDLE_DICT and a
// slash when MUDDLE_DICT is set and does not end in one. Lengths 0 and 1
// have no file, and the empty path whatever MUDDLE_DICT holds. Valid until
// the next call.
const char* store_file_path(int length);

// Opens the file of `length` for reading as raw bytes; ends the run with
// "ERROR: file %s not found" when it cannot.
std::FILE* open_dictionary(int length);

// Ends the run with "ERROR: file %s could not be read".
[[noreturn]] void fail_unreadable(int length);

// Reads up to `count` items of `size` bytes from the file of `length` into
// `into`, like std::fread; ends the run with the unreadable-file message
// when the read fails. Returns the number of whole items read.
std::size_t read_dictionary(std::FILE* file, int length, void* into, std::size_t size, std::size_t count);
