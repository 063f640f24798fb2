#include "files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "dict/errors.h"
#include "dict/file_contents.h"

void fail_with_errno(const std::string& what)
{
    fail_with_error("mkdict", what.c_str(), errno);
}

std::string read_input(const std::string& path)
{
    std::string contents;
    const int error = read_file_or_input(path, contents);
    if (error != 0)
        fail_with_error("mkdict", path == "-" ? "standard input" : path.c_str(), error);
    return contents;
}

void finish_output()
{
    // A write that failed earlier leaves its bytes buffered, so the flush
    // tries them again and tells why; EIO stands for a reason lost.
    errno = 0;
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        fail("mkdict: cannot write standard output: %s\n", std::strerror(errno != 0 ? errno : EIO));
}
