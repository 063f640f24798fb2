/*
 * Finds, opens and reads the dictionary file of a given length, ending the run with a message that
 * names the file when opening or reading fails.
 */
#include "dictionary_files.h"

#include <string>

#include "dictionary_location.h"
#include "errors.h"

const char* store_file_path(int length)
{
    static const std::string directory = solver_dictionary_location().dir;
    static std::string path;
    const char* name = DICT_NAMES[length];
    if (directory.empty() || *name == '\0')
        return name;
    path = directory;
    if (path.back() != '/')
        path += '/';
    path += name;
    // Points into the static string, which a later call overwrites: use or copy the path before
    // then.
    return path.c_str();
}

std::FILE* open_dictionary(int length)
{
    const char* path = store_file_path(length);
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr)
        fail("ERROR: file %s not found", path);
    return file;
}

void fail_unreadable(int length)
{
    fail("ERROR: file %s could not be read", store_file_path(length));
}

std::size_t read_dictionary(std::FILE* file, int length, void* into, std::size_t size, std::size_t count)
{
    const std::size_t got = std::fread(into, size, count, file);
    // A short count may just be the end of the file; only the stream's error flag ends the run.
    if (std::ferror(file))
        fail_unreadable(length);
    return got;
}
