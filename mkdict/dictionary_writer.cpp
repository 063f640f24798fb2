#include "dictionary_writer.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "dict/dictionary.h"
#include "dict/dictionary_names.h"
#include "dict/errors.h"
#include "dict/records.h"
#include "files.h"

namespace {

// One name of the dictionary being put in place.
struct Step {
    std::string path;      // DIR/sizeN.dic
    std::string temporary; // the new file to rename to `path`; empty: `path` is removed
    std::string backup;    // a second name of the earlier file; empty when there is none
};

} // namespace

// Files that hold nothing anyone needs: new files not renamed into place,
// and second names of earlier files that are still in place. Removed when
// the run ends.
static std::vector<std::string> spare_files;

static void remove_spare_files()
{
    for (const std::string& path : spare_files)
        std::remove(path.c_str());
    spare_files.clear();
}

static void forget_spare(const std::string& path)
{
    if (path.empty())
        return;
    for (std::string& spare : spare_files) {
        if (spare == path)
            spare.clear();
    }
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

static std::string random_suffix()
{
    static std::minstd_rand random(std::random_device{}());
    static const char DIGITS[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string suffix;
    for (int i = 0; i < 6; ++i)
        suffix += DIGITS[random() % (sizeof DIGITS - 1)];
    return suffix;
}

// Writes `bytes` to a new file "PATH.KIND-XXXXXX" beside `path`, one that
// no other run can have open, noted as spare before anything is written.
// Failures name `path`, the file being made or kept.
static std::string write_beside(const std::string& path, const char* kind, const std::string& bytes)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = path + kind + random_suffix();
        std::FILE* file = std::fopen(name.c_str(), "wbx");
        if (file == nullptr && errno == EEXIST)
            continue;
        if (file == nullptr)
            fail_with_errno(path);
        spare_files.push_back(name);
        const bool written =
            std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() && std::fflush(file) == 0;
        const int write_error = errno;
        const bool closed = std::fclose(file) == 0;
        if (!written)
            errno = write_error;
        if (!written || !closed)
            fail_with_errno(path);
        return name;
    }
    fail_with_errno(path);
}

// A second name "PATH.old-XXXXXX" for the file `path`, noted as spare: a
// hard link, or where the file system or its protections allow none, a
// copy of a regular file.
static std::string keep_beside(const std::string& path, const struct stat& old)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = path + ".old-" + random_suffix();
        if (linkat(AT_FDCWD, path.c_str(), AT_FDCWD, name.c_str(), 0) == 0) {
            spare_files.push_back(name);
            return name;
        }
        if (errno == EEXIST)
            continue;
        if (!S_ISREG(old.st_mode))
            fail_with_errno(path);
        break;
    }
    return write_beside(path, ".old-", read_input(path));
}

// Holds an exclusive lock on `dir` until the run ends, so that builds into
// it put their files in place one after another. Where `dir` cannot be
// opened for reading or its file system has no locks, builds go on
// without one.
static void lock_directory(const std::string& dir)
{
    const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    while (flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR)
            return;
    }
}

// The steps that put `written` (temporary names by length) in place of the
// files of `dir`, each earlier file given its second name.
static std::vector<Step> plan_steps(const std::string& dir, const std::vector<std::string>& written)
{
    std::vector<Step> steps;
    for (int length = SHORTEST_WORD_LENGTH; length <= MAX_DICTIONARY_LENGTH; ++length) {
        Step step;
        step.path = dictionary_path(dir, length);
        const bool replaced = length < static_cast<int>(written.size());
        struct stat old;
        if (lstat(step.path.c_str(), &old) != 0) {
            if (errno != ENOENT)
                fail_with_errno(step.path);
            if (!replaced)
                continue;
        } else if (replaced && !S_ISDIR(old.st_mode)) {
            step.backup = keep_beside(step.path, old); // a directory stays; its rename fails
        } else if (!replaced && S_ISREG(old.st_mode)) {
            step.backup = keep_beside(step.path, old);
        } else if (!replaced) {
            continue;
        }
        if (replaced)
            step.temporary = written[length];
        steps.push_back(step);
    }
    return steps;
}

// Renames the new file into place, or removes the name of a file that a
// longer length of an earlier build left.
static bool take_step(const Step& step)
{
    if (!step.temporary.empty())
        return std::rename(step.temporary.c_str(), step.path.c_str()) == 0;
    return unlink(step.path.c_str()) == 0;
}

// Undoes a step taken; on failure, says what `step.path` holds now.
static void undo_step(const Step& step)
{
    if (!step.backup.empty()) {
        if (std::rename(step.backup.c_str(), step.path.c_str()) == 0)
            return;
        const char* now = step.temporary.empty() ? "is removed" : "holds the new build";
        std::fprintf(stderr, "mkdict: %s %s and could not be put back (%s); the earlier file is %s\n",
                     step.path.c_str(), now, std::strerror(errno), step.backup.c_str());
    } else if (std::remove(step.path.c_str()) != 0) {
        std::fprintf(stderr, "mkdict: %s holds the new build and could not be removed (%s)\n",
                     step.path.c_str(), std::strerror(errno));
    }
}

// Ends a failed step, steps[failed]: the steps before it, all done, are
// undone, last first, and the run ends with status 1.
[[noreturn]] static void roll_back(std::vector<Step>& steps, std::size_t failed)
{
    std::fprintf(stderr, "mkdict: %s: %s\n", steps[failed].path.c_str(), std::strerror(errno));
    while (failed > 0)
        undo_step(steps[--failed]);
    std::exit(1);
}

// The signals that would end the run half-way through putting the files
// in place; held back until that is done.
static sigset_t ending_signals()
{
    sigset_t signals;
    sigemptyset(&signals);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
        sigaddset(&signals, signal);
    return signals;
}

static void put_in_place(std::vector<Step>& steps)
{
    for (std::size_t i = 0; i < steps.size(); ++i) {
        Step& step = steps[i];
        // From here on the second name may be the only one of the earlier file.
        forget_spare(step.backup);
        if (!take_step(step)) {
            const int error = errno;
            if (!step.backup.empty())
                spare_files.push_back(step.backup);
            errno = error;
            roll_back(steps, i);
        }
        forget_spare(step.temporary);
    }
}

void write_dictionary(const std::string& dir, const std::vector<std::vector<std::string>>& files, int longest)
{
    std::atexit(remove_spare_files);
    std::vector<std::string> written(longest + 1);
    for (int length = SHORTEST_WORD_LENGTH; length <= longest; ++length)
        written[length] = write_beside(dictionary_path(dir, length), ".tmp-", encode_records(files[length]));

    lock_directory(dir);
    const sigset_t signals = ending_signals();
    sigset_t before;
    if (sigprocmask(SIG_BLOCK, &signals, &before) != 0)
        fail_with_errno("sigprocmask");
    std::vector<Step> steps = plan_steps(dir, written);
    put_in_place(steps);
    for (const Step& step : steps) {
        if (!step.backup.empty() && std::remove(step.backup.c_str()) != 0)
            fail("mkdict: %s: %s; the new dictionary is in place\n", step.backup.c_str(),
                 std::strerror(errno));
    }
    if (sigprocmask(SIG_SETMASK, &before, nullptr) != 0)
        fail_with_errno("sigprocmask");
}
