/*
 * Chooses the dictionary directory: both rules ask named_directory() first and part only when it
 * gives null, one for the current directory, the other for a path worked out from the running
 * executable.
 */
#include "dictionary_location.h"

#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

// $MUDDLE_DICT when it is set and not empty, else null.
static const char* named_directory()
{
    const char* named = std::getenv("MUDDLE_DICT");
    return named != nullptr && *named != '\0' ? named : nullptr;
}

DictionaryLocation solver_dictionary_location()
{
    if (const char* named = named_directory())
        return {named, DictionarySource::MUDDLE_DICT};
    return {"", DictionarySource::CURRENT_DIRECTORY};
}

static std::string program_dir()
{
    char path[4096];
    // readlink() writes no terminating null, so one byte of the buffer is kept back for it.
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return ".";
    path[length] = '\0';
    // "/opt/bin/x" leaves "/opt/bin"; "/x" leaves the empty string, to which "/dict" can still be
    // added.
    char* slash = std::strrchr(path, '/');
    if (slash == nullptr)
        return ".";
    *slash = '\0';
    return path;
}

DictionaryLocation phrase_dictionary_location()
{
    if (const char* named = named_directory())
        return {named, DictionarySource::MUDDLE_DICT};
    const std::string dir = program_dir();
    struct stat info;
    if (stat((dir + "/dict").c_str(), &info) == 0 && S_ISDIR(info.st_mode))
        return {dir + "/dict", DictionarySource::DEFAULT};
    return {dir + "/../share/muddle/dict", DictionarySource::DEFAULT};
}
