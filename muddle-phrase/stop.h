#pragma once

#include <atomic>

// Why a run ends before its search does. A signal is one of the reasons, so
// the process's signal state lives here too.
enum class StopReason : int { None, Limit, WriteFailed, Signal };

// The signal caught, 0 for none; set by the handler on whichever thread
// takes the signal, read by every thread.
extern std::atomic<int> caught_signal;
static_assert(std::atomic<int>::is_always_lock_free, "a signal handler may only touch a lock-free atomic");

// Makes SIGINT, SIGTERM and SIGHUP stop the run after its last whole line,
// and a closed output pipe a failed write instead of a signal. A second
// one ends the process at once, unless it comes within 50 ms of the first
// (as `timeout` sends one to the process and one to its group).
void catch_signals();

// A descriptor that becomes readable when a signal is caught, so that a
// thread can wait for one without polling; -1 when none could be made.
// The caller drains it; bytes also come from `wake_watcher()`.
int watcher_fd();

// Makes `watcher_fd()` readable, from any thread.
void wake_watcher();

// Ends the process by the signal caught, if one was: with its default
// action back, the signal is raised again. Returns when none was.
void end_by_caught_signal();

// The one place that decides whether a run is stopping: set once, by the
// first reason given, or by a signal.
class Stop {
  public:
    // Records `reason` unless one is recorded already; true when it was.
    bool request(StopReason reason)
    {
        int none = static_cast<int>(StopReason::None);
        return reason_.compare_exchange_strong(none, static_cast<int>(reason));
    }

    bool stopping() const
    {
        return reason_.load(std::memory_order_relaxed) != 0 ||
               caught_signal.load(std::memory_order_relaxed) != 0;
    }

    // The reason recorded; Signal when a signal came before any other.
    StopReason reason() const
    {
        const int recorded = reason_.load();
        if (recorded == 0 && caught_signal.load() != 0)
            return StopReason::Signal;
        return static_cast<StopReason>(recorded);
    }

  private:
    std::atomic<int> reason_{0};
};
