#include "files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "dict/errors.h"

void fail_with_errno(const std::string& what)
{
    fail("mkdict: %s: %s\n", what.c_str(), std::strerror(errno));
}

// Appends all of `stream` to `contents`; the errno of a failed read, or 0.
// The buffer is on the heap: mkdict runs in a small stack.
static int read_stream(std::FILE* stream, std::string& contents)
{
    std::vector<char> buffer(65536);
    std::size_t got;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), stream)) > 0)
        contents.append(buffer.data(), got);
    if (!std::ferror(stream))
        return 0;
    return errno != 0 ? errno : EIO;
}

int read_file(const std::string& path, std::string& contents)
{
    contents.clear();
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return errno;
    const int error = read_stream(file, contents);
    if (std::fclose(file) != 0 && error == 0)
        return errno;
    return error;
}

std::string read_input(const std::string& path)
{
    std::string contents;
    errno = path == "-" ? read_stream(stdin, contents) : read_file(path, contents);
    if (errno != 0)
        fail_with_errno(path == "-" ? "standard input" : path);
    return contents;
}

void finish_output()
{
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        fail("mkdict: cannot write standard output\n");
}
