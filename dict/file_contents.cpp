#include "file_contents.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "errors.h"

int open_input(const std::string& path)
{
    if (path == "-")
        return STDIN_FILENO;
    return open(path.c_str(), O_RDONLY | O_CLOEXEC);
}

long read_some(int fd, char* into, std::size_t size)
{
    for (;;) {
        const ssize_t got = read(fd, into, size);
        if (got >= 0 || errno != EINTR)
            return static_cast<long>(got);
    }
}

int close_input(int fd)
{
    if (fd == STDIN_FILENO || close(fd) == 0)
        return 0;
    return errno;
}

// Appends all that `fd` holds to `contents`, in room made ahead: a regular
// file's size and one byte, so that the read that finds the end needs no
// more, then more as it turns out to be needed.
static int read_all(int fd, std::string& contents)
{
    struct stat info;
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0)
        contents.reserve(static_cast<std::size_t>(info.st_size) + 1);
    std::size_t size = 0;
    for (;;) {
        if (contents.capacity() == size)
            contents.reserve(contents.capacity() * 2 + 65536);
        contents.resize(contents.capacity());
        const long got = read_some(fd, &contents[size], contents.size() - size);
        if (got < 0) {
            contents.resize(size);
            return errno != 0 ? errno : EIO;
        }
        if (got == 0)
            break;
        size += static_cast<std::size_t>(got);
    }
    contents.resize(size);
    return 0;
}

// Sets `contents` to all that the descriptor opened as `fd` holds.
static int read_opened(int fd, std::string& contents)
{
    contents.clear();
    if (fd < 0)
        return errno;
    const int error = read_all(fd, contents);
    const int closed = close_input(fd);
    return error != 0 ? error : closed;
}

int read_file_or_input(const std::string& path, std::string& contents)
{
    return read_opened(open_input(path), contents);
}

int read_file(const std::string& path, std::string& contents)
{
    return read_opened(open(path.c_str(), O_RDONLY | O_CLOEXEC), contents);
}

bool read_file_if_there(const char* program, const std::string& path, std::string& contents)
{
    const int error = read_file(path, contents);
    if (error == ENOENT)
        return false;
    if (error != 0)
        fail_with_error(program, path.c_str(), error);
    return true;
}
