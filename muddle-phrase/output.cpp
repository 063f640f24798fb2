#include "output.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <unistd.h>

#include "dict/errors.h"

// The bytes of small pieces gathered for one write, unless a terminal
// shows them.
static constexpr std::size_t OUT_BYTES = 1 << 18;
// The most bytes one write is given. A signal taken on another thread
// does not cut short a write blocked on a full pipe: between slices, the
// writer sees it.
static constexpr std::size_t WRITE_SLICE = 1 << 16;
// What a held piece costs besides its lines, so that many small ones are
// bounded too.
static constexpr std::size_t HELD_PIECE_BYTES = 128;

OrderedOutput::OrderedOutput(std::size_t parts, long long limit, Progress* progress, std::size_t held_bytes)
    : held_(parts), bound_(held_bytes), left_(limit), limit_(limit), progress_(progress),
      output_on_terminal_(isatty(STDOUT_FILENO) == 1), gather_bytes_(output_on_terminal_ ? 0 : OUT_BYTES)
{
    // Made at its size: a string grown by copies takes twice the pages,
    // each costing more than the lines written into it; pages never
    // written to are never taken.
    out_.reserve(gather_bytes_);
}

void OrderedOutput::stop(StopReason reason)
{
    std::lock_guard<std::mutex> lock(mutex_);
    stop_.request(reason);
    wake_all();
}

void OrderedOutput::wake_all()
{
    changed_.notify_all();
    for (std::condition_variable& head : head_changed_)
        head.notify_all();
}

// Takes `mutex`, trying for a while before the thread sleeps on it: it
// is held for a short time, many times a millisecond when many threads
// hand on small parts, and a sleep and a wake-up cost far more.
static std::unique_lock<std::mutex> lock_soon(std::mutex& mutex)
{
    for (int tries = 0; tries < 2048; ++tries) {
        if (mutex.try_lock())
            return std::unique_lock<std::mutex>(mutex, std::adopt_lock);
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }
    return std::unique_lock<std::mutex>(mutex);
}

bool OrderedOutput::hand_on(std::size_t part, Piece& piece, bool finished)
{
    std::unique_lock<std::mutex> lock = lock_soon(mutex_);
    return hand_on_locked(lock, part, nullptr, 0, piece, finished);
}

bool OrderedOutput::hand_on(std::size_t part, const char* lines, std::size_t size, Piece& piece,
                            bool finished)
{
    // A part at the head stays there until its thread finishes it; one
    // not there yet is copied without the lock, which the others wait for.
    if (head_now_.load(std::memory_order_relaxed) == part) {
        std::unique_lock<std::mutex> lock = lock_soon(mutex_);
        return hand_on_locked(lock, part, lines, size, piece, finished);
    }
    piece.lines.assign(lines, size);
    return hand_on(part, piece, finished);
}

// hand_on() of the lines at `lines`, or of those of `piece` if null, with
// `lock` held; a part not at the head waits with it.
bool OrderedOutput::hand_on_locked(std::unique_lock<std::mutex>& lock, std::size_t part, const char* lines,
                                   std::size_t size, Piece& piece, bool finished)
{
    if (progress_ != nullptr) {
        progress_->add_found(piece.count);
        if (finished)
            progress_->part_done(part);
    }
    piece.count = 0;
    if (head_ != part) {
        if (lines != nullptr)
            piece.lines.assign(lines, size);
        Held& held = held_[part];
        // A small piece is copied, so that the thread keeps its large space.
        if (piece.lines.size() < PIECE_BYTES / 2) {
            held.pieces.push_back(piece);
            piece.lines.clear();
        } else {
            held.pieces.push_back(std::move(piece));
            piece.lines = std::string();
            if (!spare_.empty()) {
                piece.lines.swap(spare_.back());
                spare_.pop_back();
            }
        }
        held_bytes_ += held.pieces.back().lines.capacity() + HELD_PIECE_BYTES;
        held.finished = finished;
        if (!finished) {
            ++waiting_;
            head_changed_[part % HEAD_WAITS].wait(
                lock, [&] { return head_ == part || held_bytes_ <= bound_ || stop_.stopping(); });
            --waiting_;
        }
        return !stop_.stopping();
    }
    if (lines != nullptr)
        write_lines(lines, size, piece.since);
    else
        write_lines(piece.lines.data(), piece.lines.size(), piece.since);
    piece.lines.clear();
    if (!finished)
        return !stop_.stopping();
    for (++head_; head_ < held_.size(); ++head_) {
        Held& next = held_[head_];
        for (Piece& held : next.pieces) {
            held_bytes_ -= held.lines.capacity() + HELD_PIECE_BYTES;
            write_lines(held.lines.data(), held.lines.size(), held.since);
            held.lines.clear();
            if (held.lines.capacity() >= PIECE_BYTES / 2)
                spare_.push_back(std::move(held.lines));
        }
        next.pieces = std::vector<Piece>();
        if (!next.finished)
            break;
    }
    head_now_.store(head_, std::memory_order_relaxed);
    // Threads that wait for room are woken when there is room for many
    // pieces, not one at a time as each part is written.
    if (waiting_ > 0) {
        if (held_bytes_ <= bound_ / 2)
            wake_all();
        else if (head_ < held_.size())
            head_changed_[head_ % HEAD_WAITS].notify_all();
    }
    return !stop_.stopping();
}

void OrderedOutput::add_found(std::uint64_t found)
{
    if (progress_ != nullptr)
        progress_->add_found(found);
}

void OrderedOutput::add_count(std::size_t part, AnagramCount count)
{
    std::lock_guard<std::mutex> lock(mutex_);
    counted_ = add_counts(counted_, count);
    rough_count_.store(counted_ > UINT64_MAX ? UINT64_MAX : static_cast<std::uint64_t>(counted_),
                       std::memory_order_relaxed);
    if (progress_ != nullptr) {
        progress_->add_found(count);
        progress_->part_done(part);
    }
    if (limit_ >= 0 && counted_ >= static_cast<AnagramCount>(limit_)) {
        stop_.request(StopReason::Limit);
        wake_all();
    }
}

AnagramCount OrderedOutput::count() const
{
    if (limit_ >= 0)
        return std::min(counted_, static_cast<AnagramCount>(limit_));
    return counted_;
}

bool OrderedOutput::wait_for_room()
{
    if (held_bytes_ <= bound_)
        return !stop_.stopping();
    std::unique_lock<std::mutex> lock(mutex_);
    ++waiting_;
    changed_.wait(lock, [&] { return held_bytes_ <= bound_ || stop_.stopping(); });
    --waiting_;
    return !stop_.stopping();
}

// Writes the `size` bytes of lines at `lines` up to the limit; the mutex
// is held.
void OrderedOutput::write_lines(const char* lines, std::size_t size, Clock::time_point since)
{
    if (stop_.stopping())
        return;
    if (left_ >= 0) {
        std::size_t end = 0;
        while (left_ > 0 && end < size) {
            end = static_cast<const char*>(std::memchr(lines + end, '\n', size - end)) - lines + 1;
            --left_;
        }
        size = end;
        if (left_ == 0) {
            stop_.request(StopReason::Limit);
            wake_all();
        }
    }
    // Small pieces are gathered, so that a write takes many, but not for
    // long: a reader waits for the first lines.
    if (out_.size() + size > gather_bytes_ || size >= gather_bytes_ / 2)
        flush_locked();
    if (size >= gather_bytes_ / 2) {
        if (output_on_terminal_)
            erase_progress_locked();
        write_all(lines, size);
    } else if (size > 0) {
        if (out_.empty() || since < out_since_)
            out_since_ = since;
        out_.append(lines, size);
        const Clock::time_point now = Clock::now();
        if (now - out_since_ >= FLUSH_AFTER)
            flush_locked();
        else
            flush_due_.store((out_since_ + FLUSH_AFTER).time_since_epoch().count(),
                             std::memory_order_relaxed);
    }
}

void OrderedOutput::flush_due_lines()
{
    std::lock_guard<std::mutex> lock(mutex_);
    const long long due = flush_due_.load(std::memory_order_relaxed);
    if (due != 0 && Clock::now().time_since_epoch().count() >= due)
        flush_locked();
}

void OrderedOutput::flush_locked()
{
    flush_due_.store(0, std::memory_order_relaxed);
    if (out_.empty())
        return;
    if (output_on_terminal_)
        erase_progress_locked();
    const StopReason reason = stop_.reason();
    if (reason == StopReason::None || reason == StopReason::Limit)
        write_all(out_.data(), out_.size());
    out_.clear();
}

// Writes whole lines. After a signal it still ends the line it is in,
// unless `even_after_signal`; after a failure it takes back the part of a
// line that reached a file.
void OrderedOutput::write_all(const char* data, std::size_t size, bool even_after_signal)
{
    std::size_t done = 0;
    while (done < size) {
        if (!even_after_signal && caught_signal.load(std::memory_order_relaxed) != 0) {
            if (done == 0 || data[done - 1] == '\n')
                return;
            const char* line_end = static_cast<const char*>(std::memchr(data + done, '\n', size - done));
            size = static_cast<std::size_t>(line_end - data) + 1;
        }
        const ssize_t wrote = write(STDOUT_FILENO, data + done, std::min(size - done, WRITE_SLICE));
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote < 0) {
            write_error_ = errno;
            stop_.request(StopReason::WriteFailed);
            wake_all();
            std::size_t partial = 0;
            while (partial < done && data[done - partial - 1] != '\n')
                ++partial;
            const off_t at = lseek(STDOUT_FILENO, 0, SEEK_CUR);
            if (partial > 0 && at >= static_cast<off_t>(partial))
                (void)!ftruncate(STDOUT_FILENO, at - static_cast<off_t>(partial));
            return;
        }
        done += static_cast<std::size_t>(wrote);
    }
}

void OrderedOutput::erase_progress_locked()
{
    if (progress_ != nullptr)
        progress_->erase();
}

void OrderedOutput::draw_progress()
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (progress_ != nullptr && !stop_.stopping())
        progress_->draw();
}

void OrderedOutput::end_lines()
{
    std::lock_guard<std::mutex> lock(mutex_);
    flush_locked();
    erase_progress_locked();
}

void OrderedOutput::finish(const std::string& line)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        flush_locked();
        erase_progress_locked();
        if (!line.empty() && write_error_ == 0)
            write_all(line.data(), line.size(), true);
    }
    end_by_caught_signal();
    if (write_error_ == EPIPE) {
        std::signal(SIGPIPE, SIG_DFL);
        std::raise(SIGPIPE);
    }
    if (write_error_ != 0)
        fail("muddle-phrase: cannot write standard output: %s\n", std::strerror(write_error_));
}
