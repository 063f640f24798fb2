#include "stop.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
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

// When the first stop signal came, in nanoseconds of CLOCK_MONOTONIC.
static std::atomic<long long> first_signal_at{0};
static_assert(std::atomic<long long>::is_always_lock_free,
              "a signal handler may only touch a lock-free atomic");

// Signals this close together are one request: `timeout` and a process
// group's kill send one to the process and another to its group.
static constexpr long long ONE_REQUEST_NS = 50'000'000;

static long long monotonic_ns()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// The first signal stops the run; a second, asked for apart from the
// first, ends it at once.
static void note_signal(int signal)
{
    const int saved_errno = errno;
    const long long now = monotonic_ns();
    int none = 0;
    if (caught_signal.compare_exchange_strong(none, signal)) {
        first_signal_at.store(now);
        wake_watcher();
    } else if (now - first_signal_at.load() >= ONE_REQUEST_NS) {
        handle_stop_signals(SIG_DFL);
        std::raise(signal);
    }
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
