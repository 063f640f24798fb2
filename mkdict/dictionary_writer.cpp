#include "dictionary_writer.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>

#include "dict/dictionary.h"
#include "dict/errors.h"
#include "files.h"
#include "records.h"

// Temporary files written and not yet renamed; removed when the run ends.
static std::vector<std::string> temporary_files;

static void remove_temporary_files()
{
    for (const std::string& path : temporary_files)
        std::remove(path.c_str());
    temporary_files.clear();
}

void make_output_directory(const std::string& dir)
{
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    if (error)
        fail("mkdict: %s: %s\n", dir.c_str(), error.message().c_str());
}

// Opens a new file "PATH.tmp-XXXXXX" beside `path` that no other run can
// have open, and notes it for removal. Failures name `path`, the file being
// made.
static std::FILE* create_temporary(const std::string& path, std::string& temporary)
{
    static std::minstd_rand random(std::random_device{}());
    static const char DIGITS[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = path + ".tmp-";
        for (int i = 0; i < 6; ++i)
            temporary += DIGITS[random() % (sizeof DIGITS - 1)];
        std::FILE* file = std::fopen(temporary.c_str(), "wbx");
        if (file != nullptr) {
            temporary_files.push_back(temporary);
            return file;
        }
        if (errno != EEXIST)
            fail_with_errno(path);
    }
    fail_with_errno(path);
}

static std::string write_temporary(const std::string& path, const std::string& bytes)
{
    std::string temporary;
    std::FILE* file = create_temporary(path, temporary);
    const bool written =
        std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() && std::fflush(file) == 0;
    const int write_error = errno;
    const bool closed = std::fclose(file) == 0;
    if (!written)
        errno = write_error;
    if (!written || !closed)
        fail_with_errno(path);
    return temporary;
}

// Renaming a file onto a directory fails: find that before the first
// rename, so that the renames all succeed.
static void require_no_directory(const std::string& path)
{
    std::error_code error;
    if (std::filesystem::is_directory(path, error))
        fail("mkdict: %s: Is a directory\n", path.c_str());
}

static void rename_into_place(const std::string& temporary, const std::string& path)
{
    if (std::rename(temporary.c_str(), path.c_str()) != 0)
        fail_with_errno(path);
}

static void remove_longer_files(const std::string& dir, int max_length)
{
    for (int length = max_length + 1; length <= MAX_WORD_LENGTH; ++length) {
        const std::string path = dictionary_path(dir, length);
        std::error_code error;
        if (!std::filesystem::is_regular_file(path, error))
            continue;
        if (!std::filesystem::remove(path, error))
            fail("mkdict: %s: %s\n", path.c_str(), error.message().c_str());
    }
}

void write_dictionary(const std::string& dir, const std::vector<std::vector<std::string>>& files,
                      int max_length)
{
    std::atexit(remove_temporary_files);
    std::vector<std::string> written(max_length + 1);
    for (int length = SHORTEST_WORD_LENGTH; length <= max_length; ++length)
        written[length] = write_temporary(dictionary_path(dir, length), encode_records(files[length]));
    for (int length = SHORTEST_WORD_LENGTH; length <= max_length; ++length)
        require_no_directory(dictionary_path(dir, length));
    for (int length = SHORTEST_WORD_LENGTH; length <= max_length; ++length)
        rename_into_place(written[length], dictionary_path(dir, length));
    temporary_files.clear();
    remove_longer_files(dir, max_length);
}
