// mkdict under conditions no one makes on purpose: a file-size limit, a
// file that cannot be replaced, several builds into one directory at once,
// a small stack. Every run must end with its own message and status and
// leave the dictionary already there whole.

#include <algorithm>
#include <csignal>
#include <cstdlib>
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

// Starts mkdict with `args` in `dir`; with a `tracer`, a command that runs
// the program named after it (such as strace and its options), through
// that command, found on PATH.
Started start(const std::string& dir, const Names& args, const std::string& input, const std::string& io,
              const Limits& limits = {}, const Names& tracer = {})
{
    write_file(io + "/in", input);
    Names command = tracer;
    command.push_back(MKDICT_PATH);
    command.insert(command.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (const std::string& arg : command)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    const std::string in_path = io + "/in";
    const std::string out_path = io + "/out";
    const std::string err_path = io + "/err";
    const pid_t pid = fork();
    if (pid == 0) {
        const rlimit file_size = {limits.file_size, limits.file_size};
        const rlimit stack = {limits.stack, limits.stack};
        const int in = open(in_path.c_str(), O_RDONLY);
        const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 ||
            chdir(dir.c_str()) != 0 || setrlimit(RLIMIT_FSIZE, &file_size) != 0 ||
            setrlimit(RLIMIT_STACK, &stack) != 0)
            _exit(126);
        if (limits.user != 0 &&
            (setgroups(0, nullptr) != 0 || setgid(limits.user) != 0 || setuid(limits.user) != 0))
            _exit(126);
        alarm(60); // a hang guard, many times a normal run
        execvp(argv[0], argv.data());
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
    EXPECT_EQ("mkdict: cannot write standard output: File too large\n", list.err);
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

TEST(MkdictHostile, ALeftoverThatCannotBeRemovedIsReportedAndTheBuildGoesOn)
{
    if (getuid() != 0)
        GTEST_SKIP() << "needs root, to give the files two owners";
    TempDir dir;
    if (mkdict(dir.path(), {"--version"}, "", {RLIM_INFINITY, RLIM_INFINITY, NOBODY}).status != 0)
        GTEST_SKIP() << "nobody cannot run " << MKDICT_PATH;
    // root's, in a sticky directory: nobody may not remove it.
    write_file(dir.file("size2.dic.tmp-a1b2c3"), "left");
    ASSERT_EQ(0, chmod(dir.path().c_str(), 01777));
    const Result r = mkdict(dir.path(), {"build", "-m", "2"}, "to\n", {RLIM_INFINITY, RLIM_INFINITY, NOBODY});
    EXPECT_EQ("mkdict: ./size2.dic.tmp-a1b2c3: left by an earlier build and cannot be removed (Operation not "
              "permitted)\n"
              "size2.dic         1\n"
              "total             1\n"
              "skipped: 0 with upper case, 0 with other characters, 0 too short or too long, 0 duplicates\n"
              "mkdict: note: muddle and gleaner need every length up to 10 (muddle-small up to 8); this "
              "dictionary stops at 2\n",
              r.err);
    EXPECT_EQ(0, r.status);
    EXPECT_EQ(dictionary_record("to"), contents(dir.path()).at("size2.dic"));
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
        // The signatures are those of the same build: check makes them again.
        expected["mkdict.signatures"] =
            files.count("mkdict.signatures") != 0 ? files.at("mkdict.signatures") : "";
        expected["mkdict.build"] =
            record + "mkdict.signatures " + std::to_string(expected["mkdict.signatures"].size()) + "\nend\n";
        EXPECT_EQ(expected, files); // nothing else: no other build's file, no temporary one
        EXPECT_EQ(0, mkdict(dir.path(), {"check"}).status);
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

// Builds killed at system calls: strace's fault injection sends SIGKILL at
// the nth call of one, before the call is made.

// A command that runs the program after it under strace with `options`.
// LeakSanitizer cannot look for leaks in a traced process: it is off there.
Names traced(const Names& options)
{
    const char* asan = std::getenv("ASAN_OPTIONS");
    Names command = {"env", "ASAN_OPTIONS=" + (asan != nullptr ? asan + ":"s : ""s) + "detect_leaks=0",
                     "strace"};
    command.insert(command.end(), options.begin(), options.end());
    return command;
}

struct Job {
    std::string dir;
    Names args;
    std::string input;
    Limits limits;
    Names tracer;
};

// Runs each job, a few at a time, and gives their results in order.
std::vector<Result> run_jobs(const std::vector<Job>& jobs)
{
    constexpr std::size_t AT_ONCE = 8;
    std::vector<Result> results;
    for (std::size_t first = 0; first < jobs.size(); first += AT_ONCE) {
        const std::size_t end = std::min(jobs.size(), first + AT_ONCE);
        std::vector<TempDir> io(end - first);
        std::vector<Started> runs;
        for (std::size_t i = first; i < end; ++i) {
            const Job& job = jobs[i];
            runs.push_back(start(job.dir, job.args, job.input, io[i - first].path(), job.limits, job.tracer));
        }
        for (const Started& run : runs)
            results.push_back(finish(run));
    }
    return results;
}

// A moment to kill a build at: the nth call of a system call.
struct KillPoint {
    std::string call;
    int nth;
};

// Every call of `calls` (names each followed by a comma) in the strace
// output `trace` after the one whose failure was injected, or from the
// start when none was.
std::vector<KillPoint> kill_points(const std::string& trace, const std::string& calls)
{
    std::vector<KillPoint> points;
    std::map<std::string, int> counts;
    std::string::size_type line = 0;
    while (line < trace.size()) {
        const std::string::size_type end = std::min(trace.find('\n', line), trace.size());
        const std::string text = trace.substr(line, end - line);
        const std::string::size_type paren = text.find('(');
        if (paren != std::string::npos) {
            const std::string call = text.substr(0, paren);
            if (calls.find(call + ",") != std::string::npos)
                points.push_back({call, ++counts[call]});
            if (text.find("(INJECTED)") != std::string::npos)
                points.clear();
        }
        line = end + 1;
    }
    return points;
}

// Whether `name` ends as the temporary and second names that builds make
// do: ".tmp-" or ".old-" and six of 0-9 and a-z.
bool is_spare(const std::string& name)
{
    if (name.size() < 11)
        return false;
    const std::string infix = name.substr(name.size() - 11, 5);
    return (infix == ".tmp-" || infix == ".old-") &&
           name.find_first_not_of("0123456789abcdefghijklmnopqrstuvwxyz", name.size() - 6) ==
               std::string::npos;
}

// `files` without the temporary and second names.
Files without_spares(Files files)
{
    for (auto file = files.begin(); file != files.end();)
        file = is_spare(file->first) ? files.erase(file) : std::next(file);
    return files;
}

// A word of each length from `shortest` to `longest`, of `letter` only.
std::string words_of_lengths(std::size_t shortest, std::size_t longest, char letter)
{
    std::string words;
    for (std::size_t length = shortest; length <= longest; ++length)
        words += std::string(length, letter) + "\n";
    return words;
}

struct KillCase {
    const char* name;
    std::string old_words; // the build already in the directory
    std::string new_words; // the build that is killed
    std::string calls;     // the calls at which it is killed
    const char* failure;   // the call of which strace makes one fail, or null ...
    const char* inject;    // ... and how
    const char* err;       // what the build says when it is not killed
};

const KillCase KILL_CASES[] = {
    // size2.dic to size10.dic and the record replaced, size11.dic to
    // size13.dic removed.
    {"replaced", words_of_lengths(2, 13, 'o'), "to\nten\ntide\ntinsel\nabcdefghij\n",
     "openat,write,fsync,linkat,rename,unlink", nullptr, nullptr, nullptr},
    // The fifth rename, that of size5.dic, fails once: the renames before
    // it are undone, and a run killed while undoing is undone by the next.
    {"undone", words_of_lengths(2, 10, 'o'), words_of_lengths(2, 12, 'n'), "newfstatat,fsync,unlink",
     "rename", "inject=rename:error=EIO:when=5", "mkdict: ./size5.dic: Input/output error\n"},
};

TEST(MkdictHostile, AKilledBuildLeavesOneBuildWholeOrAnInterruptedOneThatTheNextBuildEnds)
{
    {
        TempDir io;
        if (finish(start(io.path(), {"--version"}, "", io.path(), {}, traced({"-o", "/dev/null"}))).status !=
            0)
            GTEST_SKIP() << "strace (the Debian package strace) is missing or cannot trace here";
    }
    for (const KillCase& c : KILL_CASES) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string old_dir = dir.file("old");
        ASSERT_EQ(0, mkdict(dir.path(), {"build", "-o", "old"}, c.old_words).status);
        const Files old_build = contents(old_dir);
        const std::string built_dir = dir.file("built");
        std::filesystem::copy(old_dir, built_dir);
        ASSERT_EQ(0, mkdict(built_dir, {"build"}, c.new_words).status);
        const Files new_build = contents(built_dir);

        // The build that is killed, run whole and traced.
        const std::string traced_dir = dir.file("traced");
        std::filesystem::copy(old_dir, traced_dir);
        const std::string also_failing = c.failure != nullptr ? ","s + c.failure : "";
        Names options = {"-o", dir.file("trace"), "-e", "trace=" + c.calls + also_failing};
        if (c.failure != nullptr)
            options.insert(options.end(), {"-e", c.inject});
        const Result whole = run_jobs({{traced_dir, {"build"}, c.new_words, {}, traced(options)}})[0];
        if (c.failure != nullptr) {
            ASSERT_EQ(c.err, whole.err);
            ASSERT_EQ(1, whole.status);
        } else {
            ASSERT_EQ(0, whole.status) << whole.err;
        }
        ASSERT_EQ(c.failure == nullptr ? new_build : old_build, contents(traced_dir));

        const std::vector<KillPoint> points = kill_points(read_file(dir.file("trace")), c.calls + ",");
        std::vector<Job> kills;
        for (const KillPoint& point : points) {
            const std::string killed = dir.file(point.call + std::to_string(point.nth));
            std::filesystem::copy(old_dir, killed);
            Names kill = {"-o", "/dev/null",
                          "-e", "trace=" + point.call + also_failing,
                          "-e", "inject=" + point.call + ":signal=SIGKILL:when=" + std::to_string(point.nth)};
            if (c.failure != nullptr)
                kill.insert(kill.end(), {"-e", c.inject});
            kills.push_back({killed, {"build"}, c.new_words, {}, traced(kill)});
        }
        const std::vector<Result> killed = run_jobs(kills);

        // Each directory holds one whole build, or check says that a build
        // was interrupted there.
        std::vector<Job> checks;
        for (const Job& kill : kills)
            checks.push_back({kill.dir, {"check"}, "", {}, {}});
        const std::vector<Result> checked = run_jobs(checks);
        std::map<std::string, int> outcomes;
        for (std::size_t i = 0; i < kills.size(); ++i) {
            SCOPED_TRACE(points[i].call + " " + std::to_string(points[i].nth));
            EXPECT_EQ(-SIGKILL, killed[i].status);
            const Files left = without_spares(contents(kills[i].dir));
            if (checked[i].status == 0) {
                EXPECT_TRUE(left == old_build || left == new_build);
                ++outcomes[left == old_build ? "old" : "new"];
            } else {
                EXPECT_EQ("mkdict: .: a build was interrupted while putting its files in place; build into . "
                          "again\n",
                          checked[i].err);
                EXPECT_EQ(1, checked[i].status);
                ++outcomes["interrupted"];
            }
        }
        EXPECT_GT(outcomes["old"], 0);
        EXPECT_GT(outcomes["interrupted"], 0);
        EXPECT_EQ(c.failure == nullptr, outcomes["new"] > 0);

        // The next build ends the interrupted one, and removes what the
        // killed one left, before it writes a file: when writing fails, one
        // whole build is there and nothing else. A build after it succeeds.
        std::vector<Job> limited;
        std::vector<Job> builds;
        for (const Job& kill : kills) {
            limited.push_back({kill.dir, {"build"}, many_words(60, 2), {200, RLIM_INFINITY}, {}});
            builds.push_back({kill.dir, {"build"}, c.new_words, {}, {}});
        }
        const std::vector<Result> ended = run_jobs(limited);
        std::vector<Files> after_end;
        for (const Job& kill : kills)
            after_end.push_back(contents(kill.dir));
        const std::vector<Result> built = run_jobs(builds);
        for (std::size_t i = 0; i < kills.size(); ++i) {
            SCOPED_TRACE(points[i].call + " " + std::to_string(points[i].nth));
            EXPECT_EQ("mkdict: ./size2.dic: File too large\n", ended[i].err);
            EXPECT_EQ(1, ended[i].status);
            EXPECT_TRUE(after_end[i] == old_build || after_end[i] == new_build);
            EXPECT_EQ(0, built[i].status) << built[i].err;
            EXPECT_EQ(new_build, contents(kills[i].dir));
        }
    }
}

} // namespace
