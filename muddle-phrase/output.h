#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

// The search is cut into tasks, numbered in the order of their output; each
// is run by one thread, which hands its lines here in pieces. The lines of
// task t go to standard output after those of every task before t, so the
// output is the same bytes whatever the number of threads, and only whole
// lines are ever written. Lines of tasks that cannot be written yet are
// held up to a bound: a thread with more waits, so memory does not grow
// with the output.
class OrderedOutput {
  public:
    // `task_words[t]`: the number of words that task t looks for, for the
    // progress line. `limit`: the most lines written, -1 for no limit.
    // `show_progress`: whether a progress line may be drawn on standard error.
    OrderedOutput(std::vector<int> task_words, long long limit, bool show_progress);

    // The bytes of lines a thread gathers before it hands them on.
    static constexpr std::size_t PIECE_BYTES = 1 << 18;

    // Hands on `lines`, whole lines, `count` of them, from task `task`, and
    // empties it; `finished` tells that the task has no more. Lines that
    // cannot be written yet are held; while more than the bound is held, a
    // task that is not finished waits. Returns false when the run is to
    // stop: the limit is reached, a write failed, or a signal came.
    bool hand_on(std::size_t task, std::string& lines, std::uint64_t count, bool finished);

    // Waits until the lines held back fit the bound; false when the run is
    // to stop. Called before a thread takes its next task, never while it
    // holds one: the lines held can only shrink as the task at the head
    // is written, and that task must not be left waiting.
    bool wait_for_room();

    bool stopping() const;

    // Counts anagrams found for the progress line, when they are not
    // handed on as lines.
    void add_found(std::uint64_t count) { found_ += count; }

    // Marks a task done for the progress line, when it is not handed on.
    void task_done(std::size_t task);

    // Draws the progress line when at least half a second has passed; the
    // caller calls it now and then until the search ends.
    void update_progress(double seconds);

    // Writes out the lines gathered and erases the progress line, if one
    // is shown.
    void end_progress();

    // After the search: 0 when all went well, else ends the run as its
    // failure or signal asks.
    void finish();

  private:
    void write_lines(std::string& lines);
    void write_all(const char* data, std::size_t size);
    void erase_progress_locked();
    void flush_locked();

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<int> task_words_;
    std::vector<char> done_;       // per task
    std::size_t first_undone_ = 0; // every task before it is done
    std::size_t head_ = 0;         // the next task to print
    struct Held {
        std::vector<std::string> pieces;
        bool finished = false;
    };
    std::vector<Held> held_;                 // per task: lines of tasks after head_, not yet written
    std::atomic<std::size_t> held_bytes_{0}; // changed with the mutex held
    int waiting_ = 0;                        // threads waiting on changed_
    long long left_;                         // lines still allowed, -1 for no limit
    bool show_progress_;
    std::size_t progress_shown_ = 0; // the length of the progress line shown, 0 for none
    std::atomic<bool> stop_{false};
    std::atomic<std::uint64_t> found_{0};
    int write_error_ = 0;      // errno of a failed write
    bool output_on_terminal_;  // the progress line is erased before lines are written there
    std::size_t gather_bytes_; // lines are gathered up to this size before a write
    std::string out_;          // whole lines gathered, not yet written
};

// Makes SIGINT, SIGTERM and SIGHUP stop the run after its last whole line,
// and a closed output pipe a failed write instead of a signal.
void catch_signals();
