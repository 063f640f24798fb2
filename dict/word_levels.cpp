/*
 * Turns a levels file into per-length runs and back, and answers which level a record has. Parsing
 * goes line by line through the static helpers, and each accepted line is stored by set_runs(),
 * which also adds up the running totals that records() and level_of() read. The state is one
 * vector indexed by word length, with a flag that tells a length that was given from a gap. A
 * failed parse leaves that vector empty, so no partial result remains.
 */
#include "word_levels.h"

#include <algorithm>

#include "dict/dictionary.h"
#include "dict/dictionary_names.h"

static const char LEVELS_HEADER[] = "mkdict levels 1";
static const char END_LINE[] = "end";

// Decimal digits without a leading zero, at most `most`.
static bool parse_number(const std::string& text, std::uint64_t most, std::uint64_t& value)
{
    if (text.empty() || (text[0] == '0' && text.size() > 1))
        return false;
    value = 0;
    for (const char c : text) {
        const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
        // Checks before multiplying, so `value` can't pass `most` or wrap. With `most` 4294967295
        // and `value` 429496729, a digit 5 passes, as (4294967295 - 5) / 10 is 429496729, but a
        // digit 6 gives 429496728 and fails.
        if (c < '0' || c > '9' || value > (most - digit) / 10)
            return false;
        value = value * 10 + digit;
    }
    return true;
}

// One run, "LEVEL:COUNT".
static bool parse_run(const std::string& text, LevelRun& run)
{
    const std::string::size_type colon = text.find(':');
    std::uint64_t level = 0;
    if (colon == std::string::npos || !parse_number(text.substr(0, colon), UINT32_MAX, level) ||
        !parse_number(text.substr(colon + 1), UINT64_MAX, run.count) || run.count == 0)
        return false;
    run.level = static_cast<std::uint32_t>(level);
    return true;
}

// One line after the header: a file name and its runs.
static bool parse_line(const std::string& line, int& length, std::vector<LevelRun>& runs)
{
    runs.clear();
    std::string::size_type start = 0;
    std::string::size_type space = line.find(' ');
    length = length_from_name(line.substr(0, space));
    if (length == 0 || line.find('/') != std::string::npos)
        return false;
    std::uint64_t total = 0;
    while (space != std::string::npos) {
        start = space + 1;
        space = line.find(' ', start);
        LevelRun run;
        // On the last field `space` is npos, and substr() cuts the huge count to the end of the
        // line. A doubled or trailing space yields an empty field, which parse_run() rejects for
        // lack of a colon. The last test keeps the sum of counts from wrapping, so the totals in
        // `ends` stay increasing.
        if (!parse_run(line.substr(start, space - start), run) ||
            (!runs.empty() && run.level <= runs.back().level) || run.count > UINT64_MAX - total)
            return false;
        total += run.count;
        runs.push_back(run);
    }
    return true;
}

bool WordLevels::parse(const std::string& text)
{
    lengths_.clear();
    std::string::size_type start = 0;
    bool header = true;
    bool ended = false;
    while (start < text.size()) {
        const std::string::size_type end = text.find('\n', start);
        if (end == std::string::npos || ended)
            break;
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        int length = 0;
        std::vector<LevelRun> runs;
        if (header) {
            header = false;
            if (line != LEVELS_HEADER)
                break;
        } else if (line == END_LINE) {
            ended = true;
        } else if (!parse_line(line, length, runs) || has_length(length)) {
            break;
        } else {
            set_runs(length, runs);
        }
    }
    // Every early break ends up here: a bad line or missing line feed leaves `ended` false, and
    // text after the end line leaves `start` short of the size.
    if (!ended || start != text.size()) {
        lengths_.clear();
        return false;
    }
    return true;
}

std::string WordLevels::format() const
{
    std::string text = std::string(LEVELS_HEADER) + "\n";
    for (const int length : lengths()) {
        text += dictionary_name(length);
        for (const LevelRun& run : runs(length))
            text += " " + std::to_string(run.level) + ":" + std::to_string(run.count);
        text += "\n";
    }
    return text + END_LINE + "\n";
}

void WordLevels::set_runs(int length, const std::vector<LevelRun>& runs)
{
    if (lengths_.size() <= static_cast<std::size_t>(length))
        lengths_.resize(static_cast<std::size_t>(length) + 1);
    Length& entry = lengths_[static_cast<std::size_t>(length)];
    // Set even when `runs` is empty, so a file without records still counts as given and format()
    // writes its name.
    entry.given = true;
    entry.runs = runs;
    entry.ends.clear();
    std::uint64_t total = 0;
    for (const LevelRun& run : runs)
        entry.ends.push_back(total += run.count);
}

bool WordLevels::has_length(int length) const
{
    return length >= 0 && static_cast<std::size_t>(length) < lengths_.size() &&
           lengths_[static_cast<std::size_t>(length)].given;
}

std::vector<int> WordLevels::lengths() const
{
    std::vector<int> given;
    for (std::size_t length = 0; length < lengths_.size(); ++length) {
        if (lengths_[length].given)
            given.push_back(static_cast<int>(length));
    }
    return given;
}

const std::vector<LevelRun>& WordLevels::runs(int length) const
{
    // Static, so the reference returned for an absent length stays valid after the call.
    static const std::vector<LevelRun> NONE;
    return has_length(length) ? lengths_[static_cast<std::size_t>(length)].runs : NONE;
}

std::uint64_t WordLevels::records(int length) const
{
    if (!has_length(length))
        return 0;
    const std::vector<std::uint64_t>& ends = lengths_[static_cast<std::size_t>(length)].ends;
    return ends.empty() ? 0 : ends.back();
}

std::uint32_t WordLevels::level_of(int length, std::uint64_t index) const
{
    const Length& entry = lengths_[static_cast<std::size_t>(length)];
    // Finds the first end greater than `index`: with ends 38, 59 and 111, record 37 falls in run 0
    // and record 38 in run 1. An index past the last end would read beyond `runs`, hence the
    // precondition.
    const auto run = std::upper_bound(entry.ends.begin(), entry.ends.end(), index);
    return entry.runs[static_cast<std::size_t>(run - entry.ends.begin())].level;
}

std::vector<LevelRun> runs_of(const std::vector<std::uint32_t>& levels)
{
    std::vector<LevelRun> runs;
    for (const std::uint32_t level : levels) {
        // Compares with the last run only, so levels 10, 10, 20 become 10:2 and 20:1.
        if (!runs.empty() && runs.back().level == level)
            ++runs.back().count;
        else
            runs.push_back({level, 1});
    }
    return runs;
}
