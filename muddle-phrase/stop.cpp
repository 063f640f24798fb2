#include "stop.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

std::atomic<int> caught_signal{0};

// The self-pipe the handler writes to; set before the handler is installed.
static int wake_read_fd = -1;
static int wake_write_fd = -1;

static const int STOP_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};

static void handle_stop_signals(void (*handler)(int))
{
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    for (int s : STOP_SIGNALS)
        sigaction(s, &action, nullptr);
}

static void note_signal(int signal)
{
    const int saved_errno = errno;
    caught_signal.store(signal, std::memory_order_relaxed);
    handle_stop_signals(SIG_DFL);
    wake_watcher();
    errno = saved_errno;
}

static bool open_wake_pipe()
{
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    for (int fd : fds) {
        const int flags = fcntl(fd, F_GETFL);
        if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0 || fcntl(fd, F_SETFD, FD_CLOEXEC) != 0) {
            close(fds[0]);
            close(fds[1]);
            return false;
        }
    }
    wake_read_fd = fds[0];
    wake_write_fd = fds[1];
    return true;
}

void catch_signals()
{
    // Without the pipe, the watcher wakes now and then instead.
    (void)open_wake_pipe();
    handle_stop_signals(note_signal);
    std::signal(SIGPIPE, SIG_IGN);
}

int watcher_fd()
{
    return wake_read_fd;
}

void wake_watcher()
{
    // A full pipe is awake already.
    if (wake_write_fd >= 0)
        (void)!write(wake_write_fd, "", 1);
}

void end_by_caught_signal()
{
    const int signal = caught_signal.load();
    if (signal == 0)
        return;
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}
