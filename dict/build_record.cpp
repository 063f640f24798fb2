/*
 * Writes and reads two line-based texts, the list of a build's files and the journal of its
 * renames, and decides which file names count as a build's own. Both parsers take the same path:
 * split_lines() cuts the text, the first and last lines are checked, then fields_of() cuts each
 * line between them and a repeated name is refused. A record accepts any plain name, while a
 * journal's names must pass is_own_name() and is_spare_name(). No state is kept between calls.
 * require_whole_build() asks only whether a journal exists, not what it holds.
 */
#include "build_record.h"

#include <cstring>
#include <set>
#include <sys/stat.h>

#include "dict/dictionary_names.h"
#include "dict/errors.h"
#include "dict/signature_file.h"
#include "dict/word_levels.h"

static const char RECORD_HEADER[] = "mkdict build record 1";
static const char JOURNAL_HEADER[] = "mkdict journal 1";
static const char END_LINE[] = "end";
static const char NONE[] = "-";

// `text` split at line feeds; false when it does not end with one.
static bool split_lines(const std::string& text, std::vector<std::string>& lines)
{
    lines.clear();
    std::string::size_type start = 0;
    // Empty text gives no lines and true, so callers check the number of lines before they use
    // front() or back().
    while (start < text.size()) {
        const std::string::size_type end = text.find('\n', start);
        if (end == std::string::npos)
            return false;
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return true;
}

static std::vector<std::string> fields_of(const std::string& line)
{
    std::vector<std::string> fields;
    std::string::size_type start = 0;
    for (;;) {
        const std::string::size_type space = line.find(' ', start);
        // For the last field `space` is npos, and substr() cuts the huge count down to the rest of
        // the line. Two spaces in a row give an empty field between them, so a record line with a
        // doubled space has three fields and is refused.
        fields.push_back(line.substr(start, space - start));
        if (space == std::string::npos)
            return fields;
        start = space + 1;
    }
}

// A file name of the directory itself: no slash, no blank or control byte,
// neither "." nor "..".
static bool is_plain_name(const std::string& name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    for (const char c : name) {
        if (c == '/' || static_cast<unsigned char>(c) <= ' ' || c == '\x7f')
            return false;
    }
    return true;
}

// Decimal digits without a leading zero, within 64 bits.
static bool parse_size(const std::string& text, std::uint64_t& value)
{
    if (text.empty() || (text[0] == '0' && text.size() > 1))
        return false;
    value = 0;
    for (const char c : text) {
        const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
        // Tested before multiplying, so `value` cannot wrap. After 1844674407370955161 a digit 5
        // gives that same number as the limit and passes, making the largest 64-bit value; a digit
        // 6 gives a limit one lower and is refused.
        if (c < '0' || c > '9' || value > (UINT64_MAX - digit) / 10)
            return false;
        value = value * 10 + digit;
    }
    return true;
}

std::string format_build_record(const std::vector<RecordedFile>& files)
{
    std::string text = std::string(RECORD_HEADER) + "\n";
    for (const RecordedFile& file : files)
        text += file.name + " " + std::to_string(file.bytes) + "\n";
    return text + END_LINE + "\n";
}

bool parse_build_record(const std::string& text, std::vector<RecordedFile>& files)
{
    // A refusal further down leaves the entries read so far in `files`, so they count only when
    // the result is true.
    files.clear();
    std::vector<std::string> lines;
    if (!split_lines(text, lines) || lines.size() < 2 || lines.front() != RECORD_HEADER ||
        lines.back() != END_LINE)
        return false;
    std::set<std::string> names;
    for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
        const std::vector<std::string> fields = fields_of(lines[i]);
        RecordedFile file;
        if (fields.size() != 2 || !is_plain_name(fields[0]) || !parse_size(fields[1], file.bytes) ||
            !names.insert(fields[0]).second)
            return false;
        file.name = fields[0];
        files.push_back(file);
    }
    return true;
}

std::string format_journal(const std::vector<JournalEntry>& entries)
{
    std::string text = std::string(JOURNAL_HEADER) + "\n";
    for (const JournalEntry& entry : entries) {
        text += entry.name + " " + (entry.temporary.empty() ? NONE : entry.temporary) + " " +
                (entry.earlier.empty() ? NONE : entry.earlier) + "\n";
    }
    return text + END_LINE + "\n";
}

// Whether `spare` is "-" (read as "") or `name` followed by `infix` and a
// suffix; sets `value`.
static bool parse_spare(const std::string& spare, const std::string& name, const char* infix,
                        std::string& value)
{
    value = spare == NONE ? "" : spare;
    // is_spare_name() shows that some own name stands before the infix; the prefix and the length
    // show that it is this one. For size2.dic the length must be 9 + 5 + 6 = 20;
    // size3.dic.tmp-k3j9x0 is as long but fails on the prefix.
    return value.empty() || (is_spare_name(value, infix) && value.compare(0, name.size(), name) == 0 &&
                             value.size() == name.size() + std::strlen(infix) + SPARE_SUFFIX_LENGTH);
}

bool parse_journal(const std::string& text, std::vector<JournalEntry>& entries)
{
    entries.clear();
    std::vector<std::string> lines;
    if (!split_lines(text, lines) || lines.size() < 2 || lines.front() != JOURNAL_HEADER ||
        lines.back() != END_LINE)
        return false;
    std::set<std::string> names;
    for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
        const std::vector<std::string> fields = fields_of(lines[i]);
        JournalEntry entry;
        if (fields.size() != 3 || !is_own_name(fields[0]) || !names.insert(fields[0]).second)
            return false;
        entry.name = fields[0];
        if (!parse_spare(fields[1], entry.name, TEMPORARY_INFIX, entry.temporary) ||
            !parse_spare(fields[2], entry.name, SECOND_NAME_INFIX, entry.earlier) ||
            (entry.temporary.empty() && entry.earlier.empty()))
            return false;
        entries.push_back(entry);
    }
    return true;
}

bool is_own_name(const std::string& name)
{
    // Tested first, so that a path such as d/size2.dic cannot pass for a name in the directory
    // itself.
    if (name.find('/') != std::string::npos)
        return false;
    return length_from_name(name) != 0 || name == BUILD_RECORD_NAME || name == LEVELS_NAME ||
           name == SIGNATURES_NAME || name == JOURNAL_NAME || name == ROLLBACK_NAME;
}

static bool has_spare_suffix(const std::string& name, const char* infix)
{
    const std::size_t infix_length = std::strlen(infix);
    // Keeps the unsigned subtraction below from wrapping, and leaves at least one character for
    // the name before the infix.
    if (name.size() <= infix_length + SPARE_SUFFIX_LENGTH)
        return false;
    // For size2.dic.tmp-a1b2c3, 20 characters long, `at` is 20 - 6 - 5 = 9, and the name before it
    // is size2.dic.
    const std::size_t at = name.size() - SPARE_SUFFIX_LENGTH - infix_length;
    if (name.compare(at, infix_length, infix) != 0 || !is_own_name(name.substr(0, at)))
        return false;
    for (std::size_t i = at + infix_length; i < name.size(); ++i) {
        const char c = name[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z')))
            return false;
    }
    return true;
}

bool is_spare_name(const std::string& name, const char* infix)
{
    if (infix != nullptr)
        return has_spare_suffix(name, infix);
    return has_spare_suffix(name, TEMPORARY_INFIX) || has_spare_suffix(name, SECOND_NAME_INFIX);
}

void require_whole_build(const char* program, const std::string& dir)
{
    for (const char* name : {JOURNAL_NAME, ROLLBACK_NAME}) {
        struct stat status;
        // lstat() does not follow links, so a symbolic link of this name counts even when its
        // target is gone.
        if (lstat((dir + "/" + name).c_str(), &status) == 0)
            fail("%s: %s: a build was interrupted while putting its files in place; build into %s again\n",
                 program, dir.c_str(), dir.c_str());
    }
}
