/*
 * Keeps a one-line report of the search on standard error. part_done() and add_found() record
 * progress, draw() turns it into a share and a line written over the last one, and erase() blanks
 * as many columns as draw() noted in `shown_`. One mutex guards this state, so threads can report
 * while another draws.
 */
#include "progress.h"

#include <algorithm>
#include <cstdio>
#include <sys/ioctl.h>
#include <unistd.h>
#include <utility>

ProgressShare progress_share(const std::vector<int>& part_words, const std::vector<char>& done,
                             std::size_t& first_done)
{
    while (first_done < done.size() && done[first_done])
        ++first_done;
    if (first_done == done.size())
        return {0, 100};
    const int words = part_words[first_done];
    std::size_t of_words = 0, finished = 0;
    // Parts of equal word numbers must stand side by side, since both loops stop at the first
    // different one. Those before `first_done` count as done without a look at `done`.
    for (std::size_t p = first_done; p > 0 && part_words[p - 1] == words; --p)
        ++of_words, ++finished;
    for (std::size_t p = first_done; p < done.size() && part_words[p] == words; ++p)
        ++of_words, finished += done[p] != 0;
    // `of_words` is at least 1, as the second loop counts `first_done` itself; that part is not
    // done, so rounding down keeps the percent under 100.
    return {words, static_cast<int>(100 * finished / of_words)};
}

std::string progress_text(const ProgressShare& share, AnagramCount found, int columns)
{
    char text[64];
    const int length = std::snprintf(text, sizeof text, "muddle-phrase: %d words, %3d%% searched, ",
                                     share.words, share.percent);
    std::string line(text, static_cast<std::size_t>(std::max(length, 0)));
    line += count_text(found);
    line += " found";
    if (columns > 0 && line.size() > static_cast<std::size_t>(columns - 1))
        line.resize(static_cast<std::size_t>(columns - 1));
    return line;
}

// The width of the terminal on standard error, 0 when it is not known.
static int terminal_columns()
{
    winsize size{};
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0)
        return 0;
    return size.ws_col;
}

// `done_` takes its size from the member, as the move has emptied the parameter; this needs
// `part_words_` declared before it.
Progress::Progress(std::vector<int> part_words)
    : part_words_(std::move(part_words)), done_(part_words_.size(), 0)
{
}

void Progress::part_done(std::size_t part)
{
    std::lock_guard<std::mutex> lock(mutex_);
    done_[part] = 1;
}

void Progress::add_found(AnagramCount count)
{
    std::lock_guard<std::mutex> lock(mutex_);
    found_ = add_counts(found_, count);
}

// The writes to the terminal are not checked: a line that cannot be drawn
// changes nothing in the run.
void Progress::draw()
{
    std::lock_guard<std::mutex> lock(mutex_);
    const ProgressShare share = progress_share(part_words_, done_, first_done_);
    if (share.words == 0)
        return;
    const int columns = terminal_columns();
    if (columns == 1)
        return;
    const std::string line = "\r" + progress_text(share, found_, columns);
    (void)!write(STDERR_FILENO, line.data(), line.size());
    // The widest line stays on record, less its CR, so that erase() also clears what a shorter one
    // left to its right. In a terminal narrowed to 40 columns the cap below makes it 39, so the
    // blanks do not wrap.
    shown_ = std::max(shown_, line.size() - 1);
    if (columns > 0)
        shown_ = std::min(shown_, static_cast<std::size_t>(columns - 1));
}

void Progress::erase()
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (shown_ == 0)
        return;
    std::string blank = "\r" + std::string(shown_, ' ') + "\r";
    (void)!write(STDERR_FILENO, blank.data(), blank.size());
    shown_ = 0;
}
