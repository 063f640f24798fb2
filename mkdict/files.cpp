#include "files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "dict/errors.h"

void fail_with_errno(const std::string& what)
{
    fail("mkdict: %s: %s\n", what.c_str(), std::strerror(errno));
}

static std::string read_stream(std::FILE* stream, const std::string& name)
{
    std::string contents;
    char buffer[65536];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, stream)) > 0)
        contents.append(buffer, got);
    if (std::ferror(stream))
        fail_with_errno(name);
    return contents;
}

static std::string read_open_file(std::FILE* file, const std::string& path)
{
    std::string contents = read_stream(file, path);
    std::fclose(file);
    return contents;
}

std::string read_input(const std::string& path)
{
    if (path == "-")
        return read_stream(stdin, "standard input");
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        fail_with_errno(path);
    return read_open_file(file, path);
}

bool read_if_present(const std::string& path, std::string& contents)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr && errno == ENOENT)
        return false;
    if (file == nullptr)
        fail_with_errno(path);
    contents = read_open_file(file, path);
    return true;
}

void finish_output()
{
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        fail("mkdict: cannot write standard output\n");
}
