#include "files.h"

#include <cerrno>
#include <cstdio>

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
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        fail("mkdict: cannot write standard output\n");
}
