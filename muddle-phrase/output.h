#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "count.h"
#include "progress.h"
#include "spelled_words.h"
#include "stop.h"

using Clock = std::chrono::steady_clock;

// Lines a thread has gathered: whole lines, `count` of them, the first
// found at `since`.
struct Piece {
    std::string lines;
    std::uint64_t count = 0;
    Clock::time_point since;
};

// The search is cut into parts, numbered in the order of their output; each
// is run by one thread, which hands its lines here in pieces. The lines of
// part p go to standard output after those of every part before p, so the
// output is the same bytes whatever the number of threads, and only whole
// lines are ever written. Lines of parts that cannot be written yet are
// held up to a bound: a thread with more waits, so memory does not grow
// with the output. Lines reach standard output at most about FLUSH_AFTER
// after the piece that holds them is handed on while its part is the first
// not written.
class OrderedOutput {
  public:
    // The bytes of lines a thread gathers before it hands them on.
    static constexpr std::size_t PIECE_BYTES = 1 << 17;
    // The room that lines held back for later parts take before threads
    // wait: enough for a few large parts of each of 15 threads, with the
    // index of a large dictionary, in 64 MB.
    static constexpr std::size_t HELD_BYTES = std::size_t{24} << 20;
    // How long a line found waits at most, in a thread or here, before it
    // is handed on or written.
    static constexpr Clock::duration FLUSH_AFTER = std::chrono::milliseconds(20);

    // `parts`: the number of parts. `limit`: the most anagrams, lines
    // written or counted, -1 for no limit. `progress`: the progress line to
    // keep up, or null.
    OrderedOutput(std::size_t parts, long long limit, Progress* progress,
                  std::size_t held_bytes = HELD_BYTES);

    // Hands on the lines of `piece` from part `part`, and empties it;
    // `finished` tells that the part has no more. Lines that cannot be
    // written yet are held; while more than the bound is held, a part that
    // is not finished waits. Returns false when the run is to stop.
    bool hand_on(std::size_t part, Piece& piece, bool finished);
    // The same for the `size` bytes of lines at `lines` instead of the
    // lines of `piece`, which are written from there if they can be now,
    // and else copied into `piece` to be held.
    bool hand_on(std::size_t part, const char* lines, std::size_t size, Piece& piece, bool finished);

    // Tells the progress line of `found` anagrams kept aside (for --best).
    void add_found(std::uint64_t found);

    // Counting instead of printing: adds `count` anagrams of part `part`,
    // which is then done.
    void add_count(std::size_t part, AnagramCount count);

    // The anagrams counted so far, at most the limit, as a whole and as a
    // number that fits a word (for a quick look at the limit).
    AnagramCount count() const;
    std::uint64_t rough_count() const { return rough_count_.load(std::memory_order_relaxed); }

    // Waits until the lines held back fit the bound; false when the run is
    // to stop. Called before a thread takes its next part, never while it
    // holds one: the lines held can only shrink as the part at the head is
    // written, and that part must not be left waiting.
    bool wait_for_room();

    // Writes out the lines gathered when the first of them has waited
    // FLUSH_AFTER; cheap when it has not.
    void flush_if_due(Clock::time_point now)
    {
        const long long due = flush_due_.load(std::memory_order_relaxed);
        if (due != 0 && now.time_since_epoch().count() >= due)
            flush_due_lines();
    }

    // Stops the run for `reason` and wakes every thread that waits here.
    void stop(StopReason reason);
    bool stopping() const { return stop_.stopping(); }

    // Draws the progress line, unless the run is stopping.
    void draw_progress();

    // Writes out the lines gathered and erases the progress line.
    void end_lines();

    // After the search, with end_lines() done: writes `line` (signal or
    // not), then ends the run as its failure or signal asks; returns when
    // all went well.
    void finish(const std::string& line = std::string());

    // The bytes held back now, for tests of the bound.
    std::size_t held_bytes() const { return held_bytes_.load(); }

  private:
    bool hand_on_locked(std::unique_lock<std::mutex>& lock, std::size_t part, const char* lines,
                        std::size_t size, Piece& piece, bool finished);
    void write_lines(const char* lines, std::size_t size, Clock::time_point since);
    void write_all(const char* data, std::size_t size, bool even_after_signal = false);
    void flush_locked();
    void flush_due_lines();
    void erase_progress_locked();
    void wake_all();

    Stop stop_;
    std::mutex mutex_;
    std::condition_variable changed_; // room, a stop
    // A thread that waits with a part waits on the one of its part, so
    // that the head's moving on wakes it alone while the lines held are
    // still over the bound.
    static constexpr std::size_t HEAD_WAITS = 64;
    std::condition_variable head_changed_[HEAD_WAITS];
    std::size_t head_ = 0;                 // the next part to print
    std::atomic<std::size_t> head_now_{0}; // head_, to be read without the mutex
    struct Held {
        std::vector<Piece> pieces;
        bool finished = false;
    };
    std::vector<Held> held_;                 // per part: lines of parts after head_, not yet written
    std::size_t bound_;                      // of held_bytes_ before threads wait
    std::atomic<std::size_t> held_bytes_{0}; // changed with the mutex held
    int waiting_ = 0;                        // threads waiting on changed_ or head_changed_
    long long left_;                         // lines still allowed, -1 for no limit
    long long limit_;
    AnagramCount counted_ = 0; // counting: the anagrams so far
    std::atomic<std::uint64_t> rough_count_{0};
    Progress* progress_;
    int write_error_ = 0;      // errno of a failed write
    bool output_on_terminal_;  // the progress line is erased before lines are written there
    std::size_t gather_bytes_; // lines are gathered up to this size before a write
    std::string out_;          // whole lines gathered, not yet written
    Clock::time_point out_since_;
    std::atomic<long long> flush_due_{0}; // when out_ is due to be written, 0 when empty
    // The room of large pieces written, for those a thread hands on to be
    // held: the memory of pieces stays that of the most held at once.
    std::vector<std::string> spare_;
};
