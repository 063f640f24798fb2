#include "check.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <unordered_set>

#include "dict/dictionary_names.h"
#include "dict/errors.h"
#include "dict/file_contents.h"
#include "dict/records.h"
#include "files.h"

bool has_problem(const FileReport& report)
{
    return report.missing || report.read_error != 0 || report.partial_bytes > 0 || report.bad_sum > 0 ||
           report.bad_byte > 0;
}

FileReport check_records(const std::string& bytes, int length)
{
    FileReport report;
    std::unordered_set<std::string_view> seen;
    const auto* first = reinterpret_cast<const unsigned char*>(bytes.data());
    report.partial_bytes =
        static_cast<long>(for_each_record(first, bytes.size(), length, [&](const unsigned char* record) {
            ++report.records;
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
            const std::string_view word(reinterpret_cast<const char*>(record) + RECORD_HEADER_BYTES,
                                        static_cast<std::size_t>(length));
            if (!seen.insert(word).second)
                ++report.duplicates;
        }));
    return report;
}

static void require_directory(const std::string& dir)
{
    std::error_code error;
    if (!std::filesystem::exists(dir, error))
        fail("mkdict: %s: No such file or directory\n", dir.c_str());
    if (!std::filesystem::is_directory(dir, error))
        fail("mkdict: %s: Not a directory\n", dir.c_str());
}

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

void run_check(const CheckOptions& options)
{
    require_directory(options.dir);
    std::printf(ROW_FORMAT, "file", "records", "partial", "bad-sum", "bad-byte", "duplicates");
    int checked = 0;
    int damaged = 0;
    for (int length = SHORTEST_WORD_LENGTH; length <= options.max_length; ++length) {
        FileReport report;
        std::string bytes;
        const int error = read_file(dictionary_path(options.dir, length), bytes);
        if (error == ENOENT && length > PROGRAMS_MAX_LENGTH)
            continue;
        if (error == ENOENT)
            report.missing = true;
        else if (error != 0)
            report.read_error = error;
        else
            report = check_records(bytes, length);
        print_report(dictionary_name(length).c_str(), report);
        ++checked;
        damaged += has_problem(report) ? 1 : 0;
    }
    finish_output();
    if (damaged > 0)
        fail("mkdict: %s: %d of %d files have problems\n", options.dir.c_str(), damaged, checked);
}
