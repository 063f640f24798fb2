#include "dictionary_writer.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "dict/build_record.h"
#include "dict/dictionary.h"
#include "dict/dictionary_names.h"
#include "dict/errors.h"
#include "dict/file_contents.h"
#include "dict/records.h"
#include "dict/signature_file.h"
#include "dict/word_levels.h"
#include "files.h"

// Files that hold nothing anyone needs: new files and second names made
// before the journal names them. Removed when the run ends.
static std::vector<std::string> spare_files;

// The directory being built into, open for syncing and locking; -1 when it
// cannot be opened.
static int directory_fd = -1;

static void remove_spare_files()
{
    for (const std::string& path : spare_files)
        std::remove(path.c_str());
    spare_files.clear();
}

// The symbolic link among `dir` and its parents whose target is missing,
// or "".
static std::string dangling_link(const std::filesystem::path& dir)
{
    std::filesystem::path prefix;
    for (const std::filesystem::path& part : dir) {
        prefix /= part;
        std::error_code error;
        if (std::filesystem::is_symlink(prefix, error) && !std::filesystem::exists(prefix, error))
            return prefix.string();
    }
    return "";
}

void make_output_directory(const std::string& dir)
{
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    if (!error)
        return;
    const std::string link = dangling_link(dir);
    if (!link.empty()) {
        std::error_code ignored;
        fail("mkdict: %s: a symbolic link to %s, which does not exist\n", link.c_str(),
             std::filesystem::read_symlink(link, ignored).c_str());
    }
    fail("mkdict: %s: %s\n", dir.c_str(), error.message().c_str());
}

static std::string path_in(const std::string& dir, const std::string& name)
{
    return dir + "/" + name;
}

// Whether `path` names anything, a dangling symbolic link included.
static bool is_there(const std::string& path)
{
    struct stat status;
    if (lstat(path.c_str(), &status) == 0)
        return true;
    if (errno != ENOENT)
        fail_with_errno(path);
    return false;
}

// A file system that cannot sync (EINVAL) has nothing to sync.
static bool synced(int fd)
{
    return fsync(fd) == 0 || errno == EINVAL;
}

static void sync_directory(const std::string& dir)
{
    if (directory_fd >= 0 && !synced(directory_fd))
        fail_with_errno(dir);
}

static std::string random_suffix()
{
    static std::minstd_rand random(std::random_device{}());
    static const char DIGITS[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string suffix;
    for (int i = 0; i < SPARE_SUFFIX_LENGTH; ++i)
        suffix += DIGITS[random() % (sizeof DIGITS - 1)];
    return suffix;
}

// Writes `bytes` to a new file "NAME`infix`XXXXXX" beside `name` in `dir`,
// one that no other run can have open, noted as spare before anything is
// written, and syncs it; returns its name. Failures name `name`, the file
// being made or kept.
static std::string write_beside(const std::string& dir, const std::string& name, const char* infix,
                                const std::string& bytes)
{
    const std::string path = path_in(dir, name);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string spare = name + infix + random_suffix();
        std::FILE* file = std::fopen(path_in(dir, spare).c_str(), "wbx");
        if (file == nullptr && errno == EEXIST)
            continue;
        if (file == nullptr)
            fail_with_errno(path);
        spare_files.push_back(path_in(dir, spare));
        const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() &&
                             std::fflush(file) == 0 && synced(fileno(file));
        const int write_error = errno;
        const bool closed = std::fclose(file) == 0;
        if (!written)
            errno = write_error;
        if (!written || !closed)
            fail_with_errno(path);
        return spare;
    }
    fail_with_errno(path);
}

// A second name "NAME.old-XXXXXX" for the file `name`, noted as spare: a
// hard link, or where the file system or its protections allow none, a
// copy of a regular file.
static std::string keep_beside(const std::string& dir, const std::string& name, const struct stat& old)
{
    const std::string path = path_in(dir, name);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string second = name + SECOND_NAME_INFIX + random_suffix();
        if (linkat(AT_FDCWD, path.c_str(), AT_FDCWD, path_in(dir, second).c_str(), 0) == 0) {
            spare_files.push_back(path_in(dir, second));
            return second;
        }
        if (errno == EEXIST)
            continue;
        if (!S_ISREG(old.st_mode))
            fail_with_errno(path);
        break;
    }
    return write_beside(dir, name, SECOND_NAME_INFIX, read_input(path));
}

// A second name for `name` that nothing in `dir` has.
static std::string unused_second_name(const std::string& dir, const std::string& name)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string second = name + SECOND_NAME_INFIX + random_suffix();
        if (!is_there(path_in(dir, second)))
            return second;
    }
    errno = EEXIST;
    fail_with_errno(path_in(dir, name));
}

// Opens `dir` and holds an exclusive lock on it until the run ends, so that
// builds into it take turns; whether it holds one. Where `dir` cannot be
// opened for reading or its file system has no locks, builds go on without
// one.
static bool lock_directory(const std::string& dir)
{
    directory_fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory_fd < 0)
        return false;
    while (flock(directory_fd, LOCK_EX) != 0) {
        if (errno != EINTR)
            return false;
    }
    return true;
}

// The signals that would end the run half-way through putting files in
// place; held back while it does, and delivered after.
static sigset_t hold_ending_signals()
{
    sigset_t signals;
    sigemptyset(&signals);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
        sigaddset(&signals, signal);
    sigset_t before;
    if (sigprocmask(SIG_BLOCK, &signals, &before) != 0)
        fail_with_errno("sigprocmask");
    return before;
}

static void release_signals(const sigset_t& before)
{
    if (sigprocmask(SIG_SETMASK, &before, nullptr) != 0)
        fail_with_errno("sigprocmask");
}

// Reads the journal `path` into `entries`; false when there is none.
static bool read_journal(const std::string& path, std::vector<JournalEntry>& entries)
{
    std::string text;
    if (!read_file_if_there("mkdict", path, text))
        return false;
    if (!parse_journal(text, entries))
        fail("mkdict: %s: not a journal that mkdict wrote; the build it stands for is unknown\n",
             path.c_str());
    return true;
}

// Takes the steps of `entries` not yet taken, in order; on failure, sets
// `failed` to the path whose step failed and `error` to its errno, and
// returns false.
static bool take_steps(const std::string& dir, const std::vector<JournalEntry>& entries, std::string& failed,
                       int& error)
{
    for (const JournalEntry& entry : entries) {
        const std::string path = path_in(dir, entry.name);
        bool taken = true;
        if (!entry.temporary.empty()) {
            const std::string temporary = path_in(dir, entry.temporary);
            if (is_there(temporary))
                taken = std::rename(temporary.c_str(), path.c_str()) == 0;
        } else {
            const std::string earlier = path_in(dir, entry.earlier);
            if (!is_there(earlier) && is_there(path))
                taken = std::rename(path.c_str(), earlier.c_str()) == 0;
        }
        if (!taken) {
            error = errno;
            failed = path;
            return false;
        }
    }
    return true;
}

// Undoes the steps of `entries` taken, last first; false when one could not
// be undone, after a line that says what its name holds now.
static bool undo_steps(const std::string& dir, const std::vector<JournalEntry>& entries)
{
    bool undone = true;
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
        const std::string path = path_in(dir, entry->name);
        if (!entry->temporary.empty() && is_there(path_in(dir, entry->temporary)))
            continue;
        if (!entry->earlier.empty()) {
            const std::string earlier = path_in(dir, entry->earlier);
            if (!is_there(earlier) || std::rename(earlier.c_str(), path.c_str()) == 0)
                continue;
            const char* now = entry->temporary.empty() ? "is removed" : "holds the new build";
            std::fprintf(stderr, "mkdict: %s %s and could not be put back (%s); the earlier file is %s\n",
                         path.c_str(), now, std::strerror(errno), earlier.c_str());
            undone = false;
        } else if (unlink(path.c_str()) != 0 && errno != ENOENT) {
            std::fprintf(stderr, "mkdict: %s holds the new build and could not be removed (%s)\n",
                         path.c_str(), std::strerror(errno));
            undone = false;
        }
    }
    return undone;
}

// After every step of `entries` is taken: removes the journal `journal`,
// then the earlier files.
static void end_install(const std::string& dir, const std::vector<JournalEntry>& entries,
                        const std::string& journal)
{
    sync_directory(dir);
    if (unlink(journal.c_str()) != 0)
        fail_with_errno(journal);
    for (const JournalEntry& entry : entries) {
        const std::string earlier = path_in(dir, entry.earlier);
        if (!entry.earlier.empty() && unlink(earlier.c_str()) != 0 && errno != ENOENT)
            fail("mkdict: %s: %s; the new dictionary is in place\n", earlier.c_str(), std::strerror(errno));
    }
}

// Undoes the steps of `entries` taken, the journal being `rollback`; then
// removes it and the files that the build no longer needs. Ends the run
// with status 1, the rolled-back journal kept, when a step cannot be
// undone.
static void roll_back(const std::string& dir, const std::vector<JournalEntry>& entries,
                      const std::string& rollback)
{
    if (!undo_steps(dir, entries))
        std::exit(1);
    sync_directory(dir);
    if (unlink(rollback.c_str()) != 0)
        fail_with_errno(rollback);
    // Each file that stays is a leftover that the next build removes.
    for (const JournalEntry& entry : entries) {
        for (const std::string* spare : {&entry.temporary, &entry.earlier}) {
            if (!spare->empty())
                unlink(path_in(dir, *spare).c_str());
        }
    }
}

// Renames the journal to the rolled-back one before any step is undone, so
// that a run killed while undoing is undone by the next.
static std::string start_rollback(const std::string& dir)
{
    const std::string journal = path_in(dir, JOURNAL_NAME);
    const std::string rollback = path_in(dir, ROLLBACK_NAME);
    if (std::rename(journal.c_str(), rollback.c_str()) != 0)
        fail_with_errno(journal);
    sync_directory(dir);
    return rollback;
}

// Completes or undoes the build that a journal in `dir` stands for.
static void recover(const std::string& dir)
{
    std::vector<JournalEntry> entries;
    const std::string rollback = path_in(dir, ROLLBACK_NAME);
    if (read_journal(rollback, entries))
        roll_back(dir, entries, rollback);
    const std::string journal = path_in(dir, JOURNAL_NAME);
    if (!read_journal(journal, entries))
        return;
    std::string failed;
    int error = 0;
    if (take_steps(dir, entries, failed, error))
        end_install(dir, entries, journal);
    else
        roll_back(dir, entries, start_rollback(dir));
}

// Removes the temporary and second names that builds killed before their
// journal was complete, or after it was removed, left in `dir`: every
// regular file or symbolic link named as mkdict names them. Only a run that
// holds the lock may: no other build has such a file open then.
static void remove_leftovers(const std::string& dir)
{
    DIR* listing = opendir(dir.c_str());
    if (listing == nullptr)
        fail_with_errno(dir);
    std::vector<std::string> leftovers;
    errno = 0;
    while (const dirent* entry = readdir(listing)) {
        if (is_spare_name(entry->d_name))
            leftovers.push_back(path_in(dir, entry->d_name));
        errno = 0;
    }
    const int error = errno;
    closedir(listing);
    errno = error;
    if (error != 0)
        fail_with_errno(dir);
    for (const std::string& path : leftovers) {
        struct stat status;
        if (lstat(path.c_str(), &status) != 0 || !(S_ISREG(status.st_mode) || S_ISLNK(status.st_mode)))
            continue;
        if (unlink(path.c_str()) != 0 && errno != ENOENT)
            std::fprintf(stderr, "mkdict: %s: left by an earlier build and cannot be removed (%s)\n",
                         path.c_str(), std::strerror(errno));
    }
}

// The journal entries that put `written` (each file's name and temporary
// name, in order) in place in `dir`, each earlier file given its second
// name; then one for each regular sizeN.dic, levels or signature file, that
// `written` does not name.
static std::vector<JournalEntry> plan_steps(const std::string& dir,
                                            const std::vector<std::pair<std::string, std::string>>& written)
{
    std::vector<JournalEntry> entries;
    for (const auto& [name, temporary] : written) {
        JournalEntry entry{name, temporary, ""};
        struct stat old;
        if (lstat(path_in(dir, name).c_str(), &old) == 0) {
            if (!S_ISDIR(old.st_mode)) // a directory stays; its rename fails
                entry.earlier = keep_beside(dir, name, old);
        } else if (errno != ENOENT) {
            fail_with_errno(path_in(dir, name));
        }
        entries.push_back(entry);
    }
    std::vector<std::string> data_names = {LEVELS_NAME, SIGNATURES_NAME};
    for (int length = SHORTEST_FILE_LENGTH; length <= MAX_DICTIONARY_LENGTH; ++length)
        data_names.push_back(dictionary_name(length));
    for (const std::string& name : data_names) {
        bool named = false;
        for (const auto& file : written)
            named = named || file.first == name;
        struct stat old;
        if (named || lstat(path_in(dir, name).c_str(), &old) != 0) {
            if (!named && errno != ENOENT)
                fail_with_errno(path_in(dir, name));
            continue;
        }
        if (S_ISREG(old.st_mode))
            entries.push_back({name, "", unused_second_name(dir, name)});
    }
    return entries;
}

// Writes the journal of `entries` under its own name, synced: from here on
// the build is done, or undone, whatever happens to this run.
static void commit(const std::string& dir, const std::vector<JournalEntry>& entries)
{
    const std::string journal = path_in(dir, JOURNAL_NAME);
    const std::string written =
        path_in(dir, write_beside(dir, JOURNAL_NAME, TEMPORARY_INFIX, format_journal(entries)));
    sync_directory(dir);
    if (std::rename(written.c_str(), journal.c_str()) != 0)
        fail_with_errno(journal);
    spare_files.clear();
    sync_directory(dir);
}

void install_dictionary(const std::string& dir, const std::vector<BuildFile>& files)
{
    std::atexit(remove_spare_files);
    const bool locked = lock_directory(dir);
    sigset_t before = hold_ending_signals();
    recover(dir);
    release_signals(before);
    if (locked)
        remove_leftovers(dir);

    std::vector<std::pair<std::string, std::string>> written;
    std::vector<RecordedFile> recorded;
    for (const BuildFile& file : files) {
        written.emplace_back(file.name, write_beside(dir, file.name, TEMPORARY_INFIX, file.bytes));
        recorded.push_back({file.name, file.bytes.size()});
    }
    written.emplace_back(BUILD_RECORD_NAME, write_beside(dir, BUILD_RECORD_NAME, TEMPORARY_INFIX,
                                                         format_build_record(recorded)));

    before = hold_ending_signals();
    const std::vector<JournalEntry> entries = plan_steps(dir, written);
    commit(dir, entries);
    std::string failed;
    int error = 0;
    if (!take_steps(dir, entries, failed, error)) {
        std::fprintf(stderr, "mkdict: %s: %s\n", failed.c_str(), std::strerror(error));
        roll_back(dir, entries, start_rollback(dir));
        std::exit(1);
    }
    end_install(dir, entries, path_in(dir, JOURNAL_NAME));
    release_signals(before);
}
