// mkdict under conditions no one makes on purpose: a file-size limit, a
// file that cannot be replaced, several builds into one directory at once,
// a small stack. Every run must end with its own message and status and
// leave the dictionary already there whole.

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <iterator>
#include <map>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "tests/fixture.h"

namespace {

using namespace std::string_literals;
using Names = std::vector<std::string>;
using Files =
    std::map<std::string, std::string>; // name: bytes, or "-> TARGET" for a link, "/" for a directory

struct Limits {
    rlim_t file_size = RLIM_INFINITY; // bytes
    rlim_t stack = RLIM_INFINITY;     // bytes
    uid_t user = 0;                   // when not 0, the run's user and group (root's tests only)
};

constexpr uid_t NOBODY = 65534;

struct Result {
    std::string out;
    std::string err;
    int status; // the exit status, or minus the signal that ended the run
};

std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A run of mkdict started and not yet waited for; its standard streams are
// files in `io`.
struct Started {
    pid_t pid;
    std::string io;
};

Started start(const std::string& dir, const Names& args, const std::string& input, const std::string& io,
              const Limits& limits = {})
{
    write_file(io + "/in", input);
    const pid_t pid = fork();
    if (pid == 0) {
        const rlimit file_size = {limits.file_size, limits.file_size};
        const rlimit stack = {limits.stack, limits.stack};
        std::vector<char*> argv = {const_cast<char*>(MKDICT_PATH)};
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        const int in = open((io + "/in").c_str(), O_RDONLY);
        const int out = open((io + "/out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open((io + "/err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 ||
            chdir(dir.c_str()) != 0 || setrlimit(RLIMIT_FSIZE, &file_size) != 0 ||
            setrlimit(RLIMIT_STACK, &stack) != 0)
            _exit(126);
        if (limits.user != 0 &&
            (setgroups(0, nullptr) != 0 || setgid(limits.user) != 0 || setuid(limits.user) != 0))
            _exit(126);
        alarm(60); // a hang guard, many times a normal run
        execv(MKDICT_PATH, argv.data());
        _exit(127);
    }
    return {pid, io};
}

Result finish(const Started& run)
{
    int status = 0;
    if (run.pid < 0 || waitpid(run.pid, &status, 0) != run.pid)
        return {"", "", -1000};
    return {read_file(run.io + "/out"), read_file(run.io + "/err"),
            WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status)};
}

Result mkdict(const std::string& dir, const Names& args, const std::string& input = "",
              const Limits& limits = {})
{
    TempDir io;
    return finish(start(dir, args, input, io.path(), limits));
}

// What `dir` holds, each entry by its name.
Files contents(const std::string& dir)
{
    Files files;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_symlink())
            files[name] = "-> " + std::filesystem::read_symlink(entry.path()).string();
        else if (entry.is_directory())
            files[name] = "/";
        else
            files[name] = read_file(entry.path().string());
    }
    return files;
}

// `count` different words of `length` letters, "aaaa", "aaab", ...
std::string many_words(std::size_t count, std::size_t length)
{
    std::string words;
    std::string word(length, 'a');
    for (std::size_t n = 0; n < count; ++n) {
        words += word + "\n";
        for (std::size_t i = length; i-- > 0 && ++word[i] > 'z';)
            word[i] = 'a';
    }
    return words;
}

// A dictionary of sizeN.dic files for every length from 2 to 13, each
// holding one word of its own.
void write_old_dictionary(const std::string& dir)
{
    std::string words;
    for (std::size_t length = 2; length <= 13; ++length)
        words += std::string(length, 'o') + "\n";
    ASSERT_EQ(0, mkdict(dir, {"build"}, words).status);
}

TEST(MkdictHostile, FileSizeLimitEndsTheRunWithItsOwnMessage)
{
    constexpr rlim_t LIMIT = 65536;
    TempDir dir;
    write_old_dictionary(dir.path());
    const Files before = contents(dir.path());
    // size5.dic would be 7 * 20000 bytes.
    const Result build = mkdict(dir.path(), {"build"}, many_words(20000, 5), {LIMIT, RLIM_INFINITY});
    EXPECT_EQ("", build.out);
    EXPECT_EQ("mkdict: ./size5.dic: File too large\n", build.err);
    EXPECT_EQ(1, build.status);
    EXPECT_EQ(before, contents(dir.path())); // no temporary file, the old dictionary whole

    // The listing stops at the limit, each byte written kept.
    ASSERT_EQ(0, mkdict(dir.path(), {"build", "-o", "big"}, many_words(20000, 5)).status);
    const Result list = mkdict(dir.path(), {"list", "big/size5.dic"}, "", {LIMIT, RLIM_INFINITY});
    EXPECT_EQ("mkdict: cannot write standard output\n", list.err);
    EXPECT_EQ(1, list.status);
    EXPECT_EQ(many_words(20000, 5).substr(0, LIMIT), list.out);
}

TEST(MkdictHostile, AFileThatCannotBeReplacedLeavesTheOldDictionaryWhole)
{
    TempDir dir;
    write_old_dictionary(dir.path());
    std::filesystem::remove(dir.file("size4.dic")); // a length that the build adds ...
    std::filesystem::remove(dir.file("size3.dic")); // ... and one that is a link
    write_file(dir.file("elsewhere.dic"), dictionary_record("ooo"));
    std::filesystem::create_symlink("elsewhere.dic", dir.file("size3.dic"));
    // rename() cannot put a file in place of a directory, even for root.
    std::filesystem::remove(dir.file("size7.dic"));
    std::filesystem::create_directories(dir.file("size7.dic/held"));
    const Files before = contents(dir.path());
    // Up to 10 letters: size11.dic to size13.dic would be removed last.
    const Result r = mkdict(dir.path(), {"build"}, "to\nten\ntide\ntinsel\n");
    EXPECT_EQ("", r.out);
    EXPECT_EQ("mkdict: ./size7.dic: Is a directory\n", r.err);
    EXPECT_EQ(1, r.status);
    EXPECT_EQ(before, contents(dir.path()));
}

struct OwnerCase {
    const char* name;
    mode_t dir_mode;
    const char* directory; // a directory in place of this file, or null
    const char* err;
};

// The cases that root's permissions hide, run as nobody with size6.dic
// root's: nobody may make no hard link to it (with protected_hardlinks),
// only a copy; in a sticky directory it may not be replaced either.
const OwnerCase OWNER_CASES[] = {
    {"sticky", 01777, nullptr, "mkdict: ./size6.dic: Operation not permitted\n"},
    // Replaced, then put back from the copy when size8.dic fails.
    {"copied", 0777, "size8.dic", "mkdict: ./size8.dic: Is a directory\n"},
};

TEST(MkdictHostile, AnotherUsersFileLeavesTheOldDictionaryWhole)
{
    if (getuid() != 0)
        GTEST_SKIP() << "needs root, to give the files two owners";
    for (const OwnerCase& c : OWNER_CASES) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        write_old_dictionary(dir.path());
        if (mkdict(dir.path(), {"--version"}, "", {RLIM_INFINITY, RLIM_INFINITY, NOBODY}).status != 0)
            GTEST_SKIP() << "nobody cannot run " << MKDICT_PATH;
        if (c.directory != nullptr) {
            std::filesystem::remove(dir.file(c.directory));
            std::filesystem::create_directories(dir.file(c.directory + "/held"s));
        }
        ASSERT_EQ(0, chmod(dir.path().c_str(), c.dir_mode));
        for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
            if (entry.path().filename() != "size6.dic") {
                ASSERT_EQ(0, chown(entry.path().c_str(), NOBODY, NOBODY));
            }
        }
        const Files before = contents(dir.path());
        const Result r =
            mkdict(dir.path(), {"build"}, "to\nten\ntide\ntinsel\n", {RLIM_INFINITY, RLIM_INFINITY, NOBODY});
        EXPECT_EQ("", r.out);
        EXPECT_EQ(c.err, r.err);
        EXPECT_EQ(1, r.status);
        EXPECT_EQ(before, contents(dir.path()));
    }
}

TEST(MkdictHostile, ConcurrentBuildsIntoOneDirectoryLeaveOneBuildWhole)
{
    constexpr int BUILDS = 8;
    // Build k holds the word of its letter repeated at every length it
    // writes, first: up to 12 letters for even k, 10 for odd k. Many more
    // words make the builds overlap.
    std::vector<std::string> lists;
    for (int k = 0; k < BUILDS; ++k) {
        std::string words;
        for (std::size_t length = 2; length <= (k % 2 == 0 ? 12u : 10u); ++length)
            words += std::string(length, static_cast<char>('a' + k)) + "\n";
        lists.push_back(words + many_words(30000, 6));
    }
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        TempDir dir;
        std::vector<TempDir> io(BUILDS);
        std::vector<Started> runs;
        for (int k = 0; k < BUILDS; ++k)
            runs.push_back(start(dir.path(), {"build"}, lists[k], io[k].path()));
        for (const Started& run : runs) {
            const Result result = finish(run);
            EXPECT_EQ(0, result.status) << result.err;
        }
        const Files files = contents(dir.path());
        ASSERT_FALSE(files.empty());
        const char winner = files.at("size2.dic").at(2);
        const int longest = (winner - 'a') % 2 == 0 ? 12 : 10;
        Files expected;
        std::string record = "mkdict build record 1\n";
        for (int length = 2; length <= longest; ++length) {
            const std::string name = "size" + std::to_string(length) + ".dic";
            expected[name] = files.count(name) != 0 ? files.at(name) : "";
            EXPECT_EQ(0u, expected[name].find(dictionary_record(std::string(length, winner)))) << name;
            record += name + " " + std::to_string(expected[name].size()) + "\n";
        }
        expected["mkdict.build"] = record + "end\n";
        EXPECT_EQ(expected, files); // nothing else: no other build's file, no temporary one
    }
}

TEST(MkdictHostile, RunsInA64KiBStack)
{
#ifdef MUDDLE_SANITIZE
    GTEST_SKIP() << "a sanitized program needs a larger stack";
#endif
    constexpr rlim_t STACK = 65536;
    TempDir dir;
    const Result build = mkdict(dir.path(), {"build"}, "to\nlisten\n", {RLIM_INFINITY, STACK});
    EXPECT_EQ(0, build.status);
    EXPECT_NE(std::string::npos, build.err.find("total             2\n"));
    const Result check = mkdict(dir.path(), {"check"}, "", {RLIM_INFINITY, STACK});
    EXPECT_EQ(0, check.status);
    EXPECT_EQ("", check.err);
    const Result list = mkdict(dir.path(), {"list", "size2.dic", "size6.dic"}, "", {RLIM_INFINITY, STACK});
    EXPECT_EQ("to\nlisten\n", list.out);
    EXPECT_EQ(0, list.status);
}

} // namespace
