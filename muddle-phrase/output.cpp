#include "output.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <utility>

#include "dict/errors.h"

// The bytes of finished tasks held back before threads wait.
static constexpr std::size_t HELD_BYTES = 1 << 23;
// The bytes of small pieces gathered for one write, unless a terminal
// shows them.
static constexpr std::size_t OUT_BYTES = 1 << 18;
// What a held piece costs besides its lines, so that many small ones are
// bounded too.
static constexpr std::size_t HELD_PIECE_BYTES = 128;

static volatile std::sig_atomic_t caught_signal = 0;

// The run stops after its last whole line; a second signal ends it at once.
static void note_signal(int signal)
{
    caught_signal = signal;
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = SIG_DFL;
    sigaction(signal, &action, nullptr);
}

void catch_signals()
{
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = note_signal;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaction(signal, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
}

OrderedOutput::OrderedOutput(std::vector<int> task_words, long long limit, bool show_progress)
    : task_words_(std::move(task_words)), done_(task_words_.size(), 0), held_(task_words_.size()),
      left_(limit), show_progress_(show_progress), output_on_terminal_(isatty(STDOUT_FILENO) == 1),
      gather_bytes_(output_on_terminal_ ? 0 : OUT_BYTES)
{
}

void OrderedOutput::task_done(std::size_t task)
{
    std::lock_guard<std::mutex> lock(mutex_);
    done_[task] = 1;
}

bool OrderedOutput::stopping() const
{
    return stop_.load(std::memory_order_relaxed) || caught_signal != 0;
}

// Waits on `changed_` a little at a time: a signal handler cannot wake it.
template <typename Ready> static bool
wait_until(std::condition_variable& changed, std::unique_lock<std::mutex>& lock, int& waiting, Ready ready)
{
    while (!ready()) {
        if (caught_signal != 0)
            return false;
        ++waiting;
        changed.wait_for(lock, std::chrono::milliseconds(50));
        --waiting;
    }
    return true;
}

bool OrderedOutput::hand_on(std::size_t task, std::string& lines, std::uint64_t count, bool finished)
{
    found_ += count;
    std::unique_lock<std::mutex> lock(mutex_);
    if (finished)
        done_[task] = 1;
    if (head_ != task) {
        Held& held = held_[task];
        held_bytes_ += lines.size() + HELD_PIECE_BYTES;
        // A small piece is copied, so that the thread keeps its large space.
        if (lines.size() < PIECE_BYTES / 2) {
            held.pieces.emplace_back(lines);
            lines.clear();
        } else {
            held.pieces.push_back(std::move(lines));
            lines = std::string();
        }
        held.finished = finished;
        if (!finished && !wait_until(changed_, lock, waiting_,
                                     [&] { return head_ == task || held_bytes_ <= HELD_BYTES || stop_; }))
            return false;
        return !stopping();
    }
    write_lines(lines);
    if (!finished) {
        if (stop_ && waiting_ > 0)
            changed_.notify_all();
        return !stopping();
    }
    for (++head_; head_ < held_.size(); ++head_) {
        Held& next = held_[head_];
        for (std::string& piece : next.pieces) {
            held_bytes_ -= piece.size() + HELD_PIECE_BYTES;
            write_lines(piece);
        }
        next.pieces = std::vector<std::string>();
        if (!next.finished)
            break;
    }
    if (waiting_ > 0)
        changed_.notify_all();
    return !stopping();
}

bool OrderedOutput::wait_for_room()
{
    if (held_bytes_ <= HELD_BYTES)
        return !stopping();
    std::unique_lock<std::mutex> lock(mutex_);
    return wait_until(changed_, lock, waiting_, [&] { return held_bytes_ <= HELD_BYTES || stop_; }) &&
           !stopping();
}

// Writes `lines` up to the limit and empties it; the mutex is held.
void OrderedOutput::write_lines(std::string& lines)
{
    if (stop_) {
        lines.clear();
        return;
    }
    std::size_t size = lines.size();
    if (left_ >= 0) {
        std::size_t end = 0;
        while (left_ > 0 && end < size) {
            end = static_cast<const char*>(std::memchr(lines.data() + end, '\n', size - end)) - lines.data() +
                  1;
            --left_;
        }
        size = end;
        if (left_ == 0)
            stop_ = true;
    }
    // Small pieces are gathered, so that a write takes many.
    if (out_.size() + size > gather_bytes_ || size >= gather_bytes_ / 2)
        flush_locked();
    if (size >= gather_bytes_ / 2) {
        if (output_on_terminal_)
            erase_progress_locked();
        write_all(lines.data(), size);
    } else {
        out_.append(lines.data(), size);
    }
    lines.clear();
}

void OrderedOutput::flush_locked()
{
    if (out_.empty())
        return;
    if (output_on_terminal_)
        erase_progress_locked();
    if (!stop_ || left_ == 0)
        write_all(out_.data(), out_.size());
    out_.clear();
}

// Writes whole lines. After a signal it still ends the line it is in; after
// a failure it takes back the part of a line that reached a file.
void OrderedOutput::write_all(const char* data, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        if (caught_signal != 0) {
            if (done == 0 || data[done - 1] == '\n')
                return;
            const char* line_end = static_cast<const char*>(std::memchr(data + done, '\n', size - done));
            size = static_cast<std::size_t>(line_end - data) + 1;
        }
        const ssize_t wrote = write(STDOUT_FILENO, data + done, size - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote < 0) {
            write_error_ = errno;
            stop_ = true;
            std::size_t partial = 0;
            while (partial < done && data[done - partial - 1] != '\n')
                ++partial;
            const off_t at = lseek(STDOUT_FILENO, 0, SEEK_CUR);
            if (partial > 0 && at >= static_cast<off_t>(partial))
                (void)ftruncate(STDOUT_FILENO, at - static_cast<off_t>(partial));
            return;
        }
        done += static_cast<std::size_t>(wrote);
    }
}

void OrderedOutput::erase_progress_locked()
{
    if (!progress_shown_)
        return;
    std::string blank(progress_shown_, ' ');
    blank.front() = '\r';
    blank += '\r';
    (void)!write(STDERR_FILENO, blank.data(), blank.size());
    progress_shown_ = 0;
}

void OrderedOutput::update_progress(double seconds)
{
    if (!show_progress_ || seconds < 0.5)
        return;
    std::lock_guard<std::mutex> lock(mutex_);
    if (stop_)
        return;
    while (first_undone_ < done_.size() && done_[first_undone_])
        ++first_undone_;
    if (first_undone_ == done_.size())
        return;
    // Searches with more words cost much more: the share shown is that of
    // the searches with as many words as the first one not done.
    const int words = task_words_[first_undone_];
    std::size_t of_words = 0, done = 0;
    for (std::size_t t = first_undone_; t > 0 && task_words_[t - 1] == words; --t)
        ++of_words, ++done;
    for (std::size_t t = first_undone_; t < done_.size() && task_words_[t] == words; ++t)
        ++of_words, done += done_[t];
    char text[96];
    const int length =
        std::snprintf(text, sizeof text, "\rmuddle-phrase: %d words, %3d%% searched, %llu found", words,
                      static_cast<int>(100.0 * static_cast<double>(done) / static_cast<double>(of_words)),
                      static_cast<unsigned long long>(found_.load()));
    const std::size_t size = std::min(static_cast<std::size_t>(length), sizeof text - 1);
    (void)!write(STDERR_FILENO, text, size);
    progress_shown_ = std::max(progress_shown_, size);
}

void OrderedOutput::end_progress()
{
    std::lock_guard<std::mutex> lock(mutex_);
    flush_locked();
    erase_progress_locked();
}

void OrderedOutput::finish()
{
    end_progress();
    if (caught_signal != 0) {
        std::signal(caught_signal, SIG_DFL);
        std::raise(caught_signal);
    }
    if (write_error_ == EPIPE) {
        std::signal(SIGPIPE, SIG_DFL);
        std::raise(SIGPIPE);
    }
    if (write_error_ != 0)
        fail("muddle-phrase: cannot write standard output: %s\n", std::strerror(write_error_));
}
