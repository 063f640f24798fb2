/*
 * Checks a directory of dictionary files and reports on each, then ends the run with an error when
 * something is damaged. The walk over the word lengths comes first, because it collects the record
 * counts and file contents that the later levels and signature checks compare against. Those two
 * checks therefore depend on what the walk read whole, and the signature check may add longer
 * files to the shared contents. When the directory has a build record, it decides which optional
 * files are looked at and what size each listed file must have; without one, the files present
 * decide.
 */
#include "check.h"

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string_view>
#include <unordered_set>

#include "dict/build_record.h"
#include "dict/dictionary.h"
#include "dict/dictionary_names.h"
#include "dict/errors.h"
#include "dict/file_contents.h"
#include "dict/records.h"
#include "dict/signature_file.h"
#include "dict/word_levels.h"
#include "files.h"

bool has_problem(const FileReport& report)
{
    return report.missing || report.read_error != 0 || report.partial_bytes > 0 || report.bad_sum > 0 ||
           report.bad_byte > 0;
}

FileReport check_records(const std::string& bytes, int length)
{
    FileReport report;
    // Holds views into the caller's bytes, not copies of the words, so the bytes must stay
    // unchanged until the count is done.
    std::unordered_set<std::string_view> seen;
    const auto* first = reinterpret_cast<const unsigned char*>(bytes.data());
    // What the walk returns is the number of bytes left after the last whole record. With length 3
    // a record takes 5 bytes, so a 12-byte file gives two records and 2 partial bytes.
    report.partial_bytes =
        static_cast<long>(for_each_record(first, bytes.size(), length, [&](const unsigned char* record) {
            ++report.records;
            // A record has one fault at most: "Cab" with the stored sum 3 counts as a bad byte and
            // not as a bad sum as well.
            switch (record_fault(record, length)) {
            case RecordFault::NONE:
                break;
            case RecordFault::BAD_BYTE:
                ++report.bad_byte;
                break;
            case RecordFault::BAD_SUM:
                ++report.bad_sum;
                break;
            }
            // The view starts after the stored sum, so a second "cab" with a wrong sum counts both
            // as a bad sum and as a duplicate.
            const std::string_view word(reinterpret_cast<const char*>(record) + RECORD_HEADER_BYTES,
                                        static_cast<std::size_t>(length));
            // The first copy is inserted and not counted; a word held three times adds 2.
            if (!seen.insert(word).second)
                ++report.duplicates;
        }));
    return report;
}

static void require_directory(const std::string& dir)
{
    // The overloads that take an error code return false instead of throwing, so a failure here
    // ends in one of these messages.
    std::error_code error;
    if (!std::filesystem::exists(dir, error))
        fail("mkdict: %s: No such file or directory\n", dir.c_str());
    if (!std::filesystem::is_directory(dir, error))
        fail("mkdict: %s: Not a directory\n", dir.c_str());
}

// Reads the build record of `dir` into `files`; false when there is none.
static bool read_build_record(const std::string& dir, std::vector<RecordedFile>& files)
{
    const std::string path = dir + "/" + BUILD_RECORD_NAME;
    std::string text;
    if (!read_file_if_there("mkdict", path, text))
        return false;
    // A record that is there but cannot be parsed ends the run instead of counting as none, since
    // it decides which files are required.
    if (!parse_build_record(text, files))
        fail("mkdict: %s: not a build record that mkdict wrote\n", path.c_str());
    return true;
}

// The result points into the vector, so it holds only while the vector is unchanged. Null when the
// name is not listed, which includes a directory without a record.
static const RecordedFile* find_recorded(const std::vector<RecordedFile>& files, const std::string& name)
{
    for (const RecordedFile& file : files) {
        if (file.name == name)
            return &file;
    }
    return nullptr;
}

// Used for the heading alone; its widths must stay equal to those of the counts in print_report,
// or the columns no longer line up.
static const char ROW_FORMAT[] = "%-10s %8s %8s %8s %8s %10s\n";

static void print_report(const char* name, const FileReport& report)
{
    if (report.missing) {
        std::printf("%-10s %8s\n", name, "missing");
        return;
    }
    if (report.read_error != 0) {
        std::printf("%-10s %8s (%s)\n", name, "unreadable", std::strerror(report.read_error));
        return;
    }
    std::printf("%-10s %8ld %8ld %8ld %8ld %10ld\n", name, report.records, report.partial_bytes,
                report.bad_sum, report.bad_byte, report.duplicates);
}

// Prints the line of the levels file, whose text `text` is, and one per
// length whose records it does not match; `records` holds the records of
// each length whose file was read whole, `checked` every length looked
// for. Whether it matches.
static bool check_levels(const std::string& text, const std::map<int, long>& records,
                         const std::map<int, bool>& checked, int max_length)
{
    WordLevels levels;
    if (!levels.parse(text)) {
        std::printf("%-10s %s\n", LEVELS_NAME, "not a levels file that mkdict wrote");
        return false;
    }
    bool matches = true;
    // Files that are missing, unreadable or of a changed size are not in this map, so they get no
    // second complaint here.
    for (const auto& [length, count] : records) {
        const std::string name = dictionary_name(length);
        if (!levels.has_length(length)) {
            std::printf("%-10s %s: %ld records, no levels\n", LEVELS_NAME, name.c_str(), count);
            matches = false;
        } else if (levels.records(length) != static_cast<std::uint64_t>(count)) {
            std::printf("%-10s %s: %ld records, levels for %" PRIu64 "\n", LEVELS_NAME, name.c_str(), count,
                        levels.records(length));
            matches = false;
        }
    }
    // Used as an ordered set: a level found in several lengths counts once, and the first and last
    // keys are the lowest and highest level.
    std::map<std::uint32_t, bool> distinct;
    for (const int length : levels.lengths()) {
        for (const LevelRun& run : levels.runs(length))
            distinct[run.level] = true;
        // Lengths above the limit were not looked for, so nothing is said of them. A required file
        // that is missing was looked for and already has its own line.
        if (length <= max_length && checked.count(length) == 0) {
            std::printf("%-10s %s: no such file, levels for %" PRIu64 "\n", LEVELS_NAME,
                        dictionary_name(length).c_str(), levels.records(length));
            matches = false;
        }
    }
    // Without this case the next one would read the first key of an empty map.
    if (matches && distinct.empty())
        std::printf("%-10s %s\n", LEVELS_NAME, "no levels");
    else if (matches)
        std::printf("%-10s %zu levels, %" PRIu32 " to %" PRIu32 "\n", LEVELS_NAME, distinct.size(),
                    distinct.begin()->first, distinct.rbegin()->first);
    return matches;
}

// Prints the line of the signature file, read with `error` into `bytes`,
// listed in the record as `listed` (null when not): whether it is what
// mkdict build makes of `contents`, the files read whole, and of those
// longer than options.max_length. A file of the build that could not be
// read whole makes it unmatched too.
static bool check_signatures(int error, const std::string& bytes, const RecordedFile* listed,
                             const std::vector<RecordedFile>& recorded, std::map<int, std::string>& contents,
                             const CheckOptions& options)
{
    if (error == ENOENT) {
        std::printf("%-10s %8s\n", SIGNATURES_NAME, "missing");
        return false;
    }
    if (error != 0) {
        std::printf("%-10s %8s (%s)\n", SIGNATURES_NAME, "unreadable", std::strerror(error));
        return false;
    }
    if (listed != nullptr && bytes.size() != listed->bytes) {
        std::printf("%-10s %8s (%zu bytes; the build wrote %llu)\n", SIGNATURES_NAME, "changed", bytes.size(),
                    static_cast<unsigned long long>(listed->bytes));
        return false;
    }
    const std::shared_ptr<const SignatureFile> file = SignatureFile::from_bytes(bytes);
    if (file == nullptr) {
        std::printf("%-10s %s\n", SIGNATURES_NAME, "not a signature file that mkdict wrote");
        return false;
    }
    std::vector<std::string> names; // of the files the signatures stand for
    for (const auto& input : file->inputs())
        names.push_back(input.first == 0 ? LEVELS_NAME : dictionary_name(input.first));
    // Each listed dictionary or levels file must be among the inputs of the signatures. Without a
    // listing the loop runs over an empty vector and demands nothing.
    for (const RecordedFile& file_listed : listed != nullptr ? recorded : std::vector<RecordedFile>()) {
        const bool input = file_listed.name == LEVELS_NAME || length_from_name(file_listed.name) != 0;
        if (input && std::find(names.begin(), names.end(), file_listed.name) == names.end()) {
            std::printf("%-10s %s: %s\n", SIGNATURES_NAME, "does not match", file_listed.name.c_str());
            return false;
        }
    }
    std::vector<SignatureInput> inputs;
    for (const auto& [length, input] : file->inputs()) {
        // Longer files than those checked are read for this alone.
        std::string longer;
        if (length > options.max_length && contents.count(length) == 0 &&
            read_file(dictionary_path(options.dir, length), longer) == 0)
            contents[length] = std::move(longer);
        const auto found = contents.find(length);
        // Comparing sizes first lets the line name the file that differs; the comparison of the
        // whole encoding below cannot tell which one it is.
        if (found == contents.end() || found->second.size() != input) {
            std::printf("%-10s %s: %s\n", SIGNATURES_NAME, "does not match",
                        length == 0 ? LEVELS_NAME : dictionary_name(length).c_str());
            return false;
        }
        // Points into a map, whose elements stay where they are when later rounds insert longer
        // files.
        inputs.push_back({length, &found->second});
    }
    // Length 0 stands for the levels and is ranked as 1000 to come last: 0, 2, 3 becomes 2, 3, 0.
    std::sort(inputs.begin(), inputs.end(), [](const SignatureInput& a, const SignatureInput& b) {
        return (a.length == 0 ? 1000 : a.length) < (b.length == 0 ? 1000 : b.length);
    });
    // Catches what sizes cannot show, such as signatures that belong to other words in files of
    // the same size.
    if (encode_signature_file(inputs) != bytes) {
        std::printf("%-10s %s\n", SIGNATURES_NAME, "does not match the dictionary files");
        return false;
    }
    std::printf("%-10s %" PRIu32 " signatures, %" PRIu32 " words\n", SIGNATURES_NAME, file->signatures(),
                file->words());
    return true;
}

void run_check(const CheckOptions& options)
{
    require_directory(options.dir);
    require_whole_build("mkdict", options.dir);
    std::vector<RecordedFile> recorded;
    const bool has_record = read_build_record(options.dir, recorded);
    std::printf(ROW_FORMAT, "file", "records", "partial", "bad-sum", "bad-byte", "duplicates");
    int checked = 0;
    int damaged = 0;
    std::map<int, long> records;         // of each file read whole
    std::map<int, bool> looked_for;      // every file checked
    std::map<int, std::string> contents; // of each file read whole, the levels as length 0
    for (int length = SHORTEST_FILE_LENGTH; length <= options.max_length; ++length) {
        const std::string name = dictionary_name(length);
        const RecordedFile* listed = find_recorded(recorded, name);
        const bool required =
            (length >= SHORTEST_WORD_LENGTH && length <= PROGRAMS_MAX_LENGTH) || listed != nullptr;
        // An unlisted file outside the required lengths is skipped unread when there is a record.
        // Without one it is tried, and skipped below only if it does not exist.
        if (has_record && !required)
            continue;
        FileReport report;
        std::string bytes;
        const int error = read_file(dictionary_path(options.dir, length), bytes);
        if (error == ENOENT && !required)
            continue;
        ++checked;
        // Noted before the outcome is known, so that check_levels does not also report a missing
        // or changed file as absent.
        looked_for[length] = true;
        // A changed file is left out of the counts and contents, so the signature check will not
        // match on it either.
        if (error == 0 && listed != nullptr && bytes.size() != listed->bytes) {
            std::printf("%-10s %8s (%zu bytes; the build wrote %llu)\n", name.c_str(), "changed",
                        bytes.size(), static_cast<unsigned long long>(listed->bytes));
            ++damaged;
            continue;
        }
        if (error == ENOENT) {
            report.missing = true;
        } else if (error != 0) {
            report.read_error = error;
        } else {
            report = check_records(bytes, length);
            records[length] = report.records;
            // Moved only after check_records has finished with the bytes.
            contents[length] = std::move(bytes);
        }
        print_report(name.c_str(), report);
        damaged += has_problem(report) ? 1 : 0;
    }

    // The levels, when the record lists them or, without a record, when
    // they are there.
    const RecordedFile* listed = find_recorded(recorded, LEVELS_NAME);
    std::string text;
    // Read before deciding whether to report, because without a record the error tells whether the
    // file is there.
    const int error = read_file(options.dir + "/" + LEVELS_NAME, text);
    if (listed != nullptr || (!has_record && error != ENOENT)) {
        ++checked;
        bool whole = false;
        if (error == ENOENT)
            std::printf("%-10s %8s\n", LEVELS_NAME, "missing");
        else if (error != 0)
            std::printf("%-10s %8s (%s)\n", LEVELS_NAME, "unreadable", std::strerror(error));
        else if (listed != nullptr && text.size() != listed->bytes)
            std::printf("%-10s %8s (%zu bytes; the build wrote %llu)\n", LEVELS_NAME, "changed", text.size(),
                        static_cast<unsigned long long>(listed->bytes));
        else
            whole = check_levels(text, records, looked_for, options.max_length);
        damaged += whole ? 0 : 1;
        // Kept even when the levels did not match, under the key that the signature check uses for
        // them.
        if (error == 0)
            contents[0] = text;
    }

    // The signatures, likewise, made again from the files read and compared.
    const RecordedFile* listed_signatures = find_recorded(recorded, SIGNATURES_NAME);
    std::string signatures;
    const int signatures_error = read_file(options.dir + "/" + SIGNATURES_NAME, signatures);
    if (listed_signatures != nullptr || (!has_record && signatures_error != ENOENT)) {
        ++checked;
        damaged +=
            check_signatures(signatures_error, signatures, listed_signatures, recorded, contents, options)
                ? 0
                : 1;
    }
    finish_output();
    // One missing file can count twice. If a recorded build of lengths 2 to 10 with levels and
    // signatures loses size5.dic, the signatures fail too, giving 2 of 11.
    if (damaged > 0)
        fail("mkdict: %s: %d of %d files have problems\n", options.dir.c_str(), damaged, checked);
}
