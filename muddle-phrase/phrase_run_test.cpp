// muddle-phrase run from outside while it runs: how soon it answers, how it
// stops, what it leaves behind when a signal comes.

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "tests/fixture.h"
#include "tests/run_program.h"

namespace {

using Seconds = std::chrono::duration<double>;

// The words of two and three of the letters "aeiorst": many anagrams of a
// phrase of eleven, some megabytes of them.
std::vector<std::string> short_words()
{
    std::vector<std::string> words;
    const std::string letters = "aeiorst";
    for (char a : letters)
        for (char b : letters) {
            words.push_back({a, b});
            for (char c : letters)
                words.push_back({a, b, c});
        }
    return words;
}

void write_word_list(const std::string& path, const std::vector<std::string>& words)
{
    std::string text;
    for (const std::string& word : words)
        text += word + "\n";
    write_file(path, text);
}

// A search on the default dictionary that goes on for many seconds on one
// thread, whose first line is found within a fraction of one.
const std::vector<std::string> LONG_SEARCH = {"-w", "6", "the quick brown fox jumps over the lazy dog"};

// The seconds that a run of LONG_SEARCH's kind takes to start and end when
// its search is short: reading the dictionary, making the index. A build
// with sanitizers is many times slower at it.
double start_and_end_seconds()
{
    const RunResult r = run_program(MUDDLE_PHRASE_PATH, {"-w", "1", LONG_SEARCH.back()}, "/");
    EXPECT_EQ(0, r.status);
    return r.seconds;
}

// The program running, its standard output a pipe that the test reads;
// standard error goes to /dev/null.
class Running {
  public:
    Running(const std::vector<std::string>& args, const std::string& dir)
    {
        int fds[2];
        if (pipe(fds) != 0)
            throw std::runtime_error("cannot make a pipe");
        std::vector<char*> argv;
        std::string program = MUDDLE_PHRASE_PATH;
        argv.push_back(&program[0]);
        std::vector<std::string> copies = args;
        for (std::string& arg : copies)
            argv.push_back(&arg[0]);
        argv.push_back(nullptr);
        pid_ = fork();
        if (pid_ == 0) {
            const int null = open("/dev/null", O_RDWR);
            if (null < 0 || dup2(null, 0) < 0 || dup2(fds[1], 1) < 0 || dup2(null, 2) < 0 ||
                chdir(dir.c_str()) != 0)
                _exit(127);
            close(fds[0]);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(fds[1]);
        out_ = fds[0];
        if (pid_ < 0)
            throw std::runtime_error("cannot fork");
    }

    ~Running()
    {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        close(out_);
    }

    // Whether the program has set its handler of SIGINT, by /proc, within
    // `patience`.
    bool wait_for_handlers(Seconds patience)
    {
        const auto end = std::chrono::steady_clock::now() + patience;
        while (std::chrono::steady_clock::now() < end) {
            std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
            std::string line;
            while (std::getline(status, line)) {
                if (line.compare(0, 7, "SigCgt:") == 0 && (std::stoull(line.substr(7), nullptr, 16) & 2) != 0)
                    return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    // Whether the pipe fills up, nothing read, within `patience`: the
    // program then waits in a write.
    bool wait_for_full_pipe(Seconds patience)
    {
        const int size = fcntl(out_, F_GETPIPE_SZ);
        const auto end = std::chrono::steady_clock::now() + patience;
        int queued = 0;
        while (std::chrono::steady_clock::now() < end) {
            if (ioctl(out_, FIONREAD, &queued) == 0 && queued >= size)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    // The seconds until the first line has come whole, and the line.
    double first_line(std::string& line)
    {
        const auto start = std::chrono::steady_clock::now();
        char c;
        while (read(out_, &c, 1) == 1) {
            line += c;
            if (c == '\n')
                break;
        }
        return Seconds(std::chrono::steady_clock::now() - start).count();
    }

    void signal(int number) { kill(pid_, number); }

    // Everything still to come, then the status: the exit status, or minus
    // the signal that ended the program.
    int read_to_end(std::string& out)
    {
        char block[65536];
        for (ssize_t got; (got = read(out_, block, sizeof block)) > 0;)
            out.append(block, static_cast<std::size_t>(got));
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFSIGNALED(status) ? -WTERMSIG(status) : WEXITSTATUS(status);
    }

  private:
    pid_t pid_ = -1;
    int out_ = -1;
};

// A limit reached ends the search there: the rest of a search of many
// seconds (tens of them with a sanitizer) is not run.
TEST(PhraseRun, LimitEndsTheSearchAtOnce)
{
    // A search that went on would take minutes, many more in a sanitized
    // build; finding the first anagram takes a fraction of a second.
    const double most_seconds = 2 * start_and_end_seconds() + 10;
    for (const char* mode : {"lines", "--count"}) {
        SCOPED_TRACE(mode);
        std::vector<std::string> args = {"-j", "1", "-l", "1"};
        if (std::string(mode) == "--count")
            args.push_back(mode);
        args.insert(args.end(), LONG_SEARCH.begin(), LONG_SEARCH.end());
        RunOptions options;
        options.time_limit_seconds = 60;
        const RunResult r = run_program(MUDDLE_PHRASE_PATH, args, "/", options);
        EXPECT_EQ(0, r.status);
        EXPECT_EQ(std::string(mode) == "lines" ? "quarterdecks foxglove python jumbo whiz\n" : "1\n", r.out);
        EXPECT_LT(r.seconds, most_seconds);
    }
}

// The first line found goes to a pipe at once, not when a large piece of
// lines is gathered, whatever the threads: about as soon as a run that
// stops at its first line ends.
TEST(PhraseRun, FirstLineReachesAPipeAtOnce)
{
    for (const char* threads : {"1", "4"}) {
        SCOPED_TRACE(std::string(threads) + " threads");
        std::vector<std::string> args = {"-j", threads};
        args.insert(args.end(), LONG_SEARCH.begin(), LONG_SEARCH.end());
        std::vector<std::string> first_only = {"-l", "1"};
        first_only.insert(first_only.end(), args.begin(), args.end());
        const RunResult first = run_program(MUDDLE_PHRASE_PATH, first_only, "/");
        ASSERT_EQ(0, first.status);
        Running run(args, "/");
        std::string line;
        const double seconds = run.first_line(line);
        EXPECT_EQ(first.out, line);
        EXPECT_LT(seconds, 2 * first.seconds + 1);
    }
}

// A signal while the output waits on a full pipe: once the pipe is read,
// the output ends with a whole line, the lines are those of the run from
// its start, and the program ends by that signal.
TEST(PhraseRun, SignalOnAFullPipeLeavesWholeLines)
{
    TempDir dir;
    write_word_list(dir.file("words.txt"), short_words());
    const std::vector<std::string> search = {"-f", "words.txt", "aeiorstaeio"};
    const RunResult all = run_program(MUDDLE_PHRASE_PATH, search, dir.path());
    ASSERT_GT(all.out.size(), 1000000u);
    for (const char* threads : {"1", "4"}) {
        SCOPED_TRACE(std::string(threads) + " threads");
        std::vector<std::string> args = {"-j", threads};
        args.insert(args.end(), search.begin(), search.end());
        Running run(args, dir.path());
        ASSERT_TRUE(run.wait_for_full_pipe(Seconds(20)));
        run.signal(SIGINT);
        std::string out;
        EXPECT_EQ(-SIGINT, run.read_to_end(out));
        ASSERT_FALSE(out.empty());
        EXPECT_EQ('\n', out.back());
        EXPECT_LT(out.size(), all.out.size());
        EXPECT_TRUE(all.out.compare(0, out.size(), out) == 0) << "not the first lines of the run";
    }
}

// Counting, interrupted: the count so far, said to be partial, and the
// program ends by the signal; one thread, which has no watcher, as well.
TEST(PhraseRun, InterruptedCountSaysItIsPartial)
{
    for (const auto& [number, threads] :
         {std::pair{SIGINT, "2"}, {SIGTERM, "2"}, {SIGHUP, "2"}, {SIGINT, "1"}}) {
        SCOPED_TRACE(std::to_string(number) + ", " + threads + " threads");
        std::vector<std::string> args = {"-j", threads, "--count", "-w", "7", LONG_SEARCH.back()};
        Running run(args, "/");
        ASSERT_TRUE(run.wait_for_handlers(Seconds(20)));
        run.signal(number);
        std::string out;
        EXPECT_EQ(-number, run.read_to_end(out));
        const std::string mark = " (partial: interrupted)\n";
        ASSERT_GT(out.size(), mark.size());
        EXPECT_EQ(mark, out.substr(out.size() - mark.size()));
        const std::string number_text = out.substr(0, out.size() - mark.size());
        EXPECT_EQ(std::string::npos, number_text.find_first_not_of("0123456789")) << out;
    }
}

// Two signals at once, as `timeout` sends them (to the process and to its
// group), are one request to stop: the count so far still comes.
TEST(PhraseRun, SignalsAtOnceStopLikeOne)
{
    Running run({"-j", "2", "--count", "-w", "7", LONG_SEARCH.back()}, "/");
    ASSERT_TRUE(run.wait_for_handlers(Seconds(20)));
    run.signal(SIGTERM);
    run.signal(SIGTERM);
    std::string out;
    EXPECT_EQ(-SIGTERM, run.read_to_end(out));
    const std::string mark = " (partial: interrupted)\n";
    ASSERT_GT(out.size(), mark.size());
    EXPECT_EQ(mark, out.substr(out.size() - mark.size()));
}

// The 5040 orders of "abcdefg".
std::vector<std::string> orders_of_abcdefg()
{
    std::string letters = "abcdefg";
    std::vector<std::string> words;
    do
        words.push_back(letters);
    while (std::next_permutation(letters.begin(), letters.end()));
    return words;
}

// Counts past 2^64 are exact, and past 2^128 said to be a lower bound: the
// 5040 orders of "abcdefg" as words, the phrase "abcdefg" k times, k words
// of one signature: C(5040 + k - 1, k) anagrams (by Python's math.comb).
TEST(PhraseRun, CountsPastSixtyFourBits)
{
    TempDir dir;
    const std::vector<std::string> words = orders_of_abcdefg();
    ASSERT_EQ(5040u, words.size());
    write_word_list(dir.file("words.txt"), words);
    const struct {
        int k;
        const char* count;
    } cases[] = {
        {6, "22831938997720867560\n"},                     // past 2^64
        {13, "220816911799609755253272538538549619600\n"}, // just under 2^128
        {14, "at least 340282366920938463463374607431768211455\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.k);
        std::vector<std::string> args = {"-f", "words.txt", "--count", "-w", std::to_string(c.k)};
        for (int i = 0; i < c.k; ++i)
            args.push_back("abcdefg");
        const RunResult r = run_program(MUDDLE_PHRASE_PATH, args, dir.path());
        EXPECT_EQ(c.count, r.out);
        EXPECT_EQ("", r.err);
        EXPECT_EQ(0, r.status);
    }
}

// A remainder's count just under 2^128 is exact though its letters, taken
// many times, count it many times over on the way: "y", "z" and 13 times
// "abcdefg", in d words "aabbccddeeffgg" and 13 - 2d of its 5040 orders,
// for d from 0 to 6: the sum of C(5040 + 12 - 2d, 13 - 2d) (by Python's
// math.comb). One thread, so that "y" is the first step and "z" one that
// leaves the remainder of "abcdefg"s to be counted on its own.
TEST(PhraseRun, CountsNearTheTopAfterAStep)
{
    TempDir dir;
    std::vector<std::string> words = orders_of_abcdefg();
    words.push_back("aabbccddeeffgg");
    words.push_back("y");
    words.push_back("z");
    write_word_list(dir.file("words.txt"), words);
    std::vector<std::string> args = {"-f", "words.txt", "--count", "-j", "1", "-w", "15", "y", "z"};
    for (int i = 0; i < 13; ++i)
        args.push_back("abcdefg");
    const RunResult r = run_program(MUDDLE_PHRASE_PATH, args, dir.path());
    EXPECT_EQ("220818261750884771178831407503377303248\n", r.out);
    EXPECT_EQ("", r.err);
    EXPECT_EQ(0, r.status);
}

// --max-words past what the letters can make costs nothing: no space is
// taken for words that cannot be.
TEST(PhraseRun, MostWordsPastTheLetters)
{
    TempDir dir;
    write_word_list(dir.file("words.txt"), {"room", "or", "dirty", "mo", "dormitory"});
    const RunResult r =
        run_program(MUDDLE_PHRASE_PATH, {"-f", "words.txt", "-w", "2147483647", "dormitory"}, dir.path());
    EXPECT_EQ("dormitory\ndirty room\ndirty mo or\n", r.out);
    EXPECT_EQ("", r.err);
    EXPECT_EQ(0, r.status);
}

// Threads that cannot start, or would find no memory to work in, mean
// fewer threads: the same output, never an abort. The address space is
// cut down to a few times the least that the run needs, far less than
// 1024 threads would.
TEST(PhraseRun, ThreadsThatCannotStartMeanFewer)
{
#if defined(MUDDLE_SANITIZE) || defined(MUDDLE_TSAN)
    GTEST_SKIP() << "the sanitizers need more address space than any limit leaves";
#endif
    TempDir dir;
    write_word_list(dir.file("words.txt"), short_words());
    const std::string search = " -f words.txt aeiorstaeio";
    const RunResult all = run_program(MUDDLE_PHRASE_PATH, {"-f", "words.txt", "aeiorstaeio"}, dir.path());
    ASSERT_EQ(0, all.status);
    auto limited = [&](long kilobytes, const char* threads) {
        return run_program("/bin/sh",
                           {"-c", "ulimit -v " + std::to_string(kilobytes) + "; exec " + MUDDLE_PHRASE_PATH +
                                      " -j " + threads + search},
                           dir.path());
    };
    // The least that the run takes in this build, found once: with twice
    // that and more, it has room to spare for one thread, not for all.
    long least = 1024;
    while (least < (1L << 22) && limited(least, "1024").status != 0)
        least *= 2;
    ASSERT_LT(least, 1L << 22);
    for (long kilobytes : {2 * least, 4 * least, 16 * least}) {
        SCOPED_TRACE(std::to_string(kilobytes) + " KB");
        const RunResult r = limited(kilobytes, "1024");
        EXPECT_EQ("", r.err);
        EXPECT_EQ(0, r.status);
        EXPECT_TRUE(r.out == all.out) << "the output differs";
    }
}

// Under a limit on the address space, many threads give the output of one,
// every time: the threads that would not find room to work are not started,
// whichever of them happens to reserve its heap first.
TEST(PhraseRun, ManyThreadsUnderALimitGiveTheOutputOfOne)
{
#if defined(MUDDLE_SANITIZE) || defined(MUDDLE_TSAN)
    GTEST_SKIP() << "the sanitizers need more address space than any limit leaves";
#endif
    const std::string search = " -w 4 poultry outwits ants";
    const RunResult one =
        run_program(MUDDLE_PHRASE_PATH, {"-j", "1", "-w", "4", "poultry outwits ants"}, "/");
    ASSERT_EQ(0, one.status);
    ASSERT_GT(one.out.size(), 100000u);
    const struct {
        long kilobytes;
        const char* threads;
    } cases[] = {
        {200000, "64"}, // room for a few threads
        {600000, "64"},
        {200000, "1024"}, // for far fewer than asked
    };
    for (const auto& c : cases) {
        for (int repeat = 0; repeat < 5; ++repeat) {
            SCOPED_TRACE(std::to_string(c.kilobytes) + " KB, " + c.threads + " threads, run " +
                         std::to_string(repeat));
            const RunResult r = run_program("/bin/sh",
                                            {"-c", "ulimit -v " + std::to_string(c.kilobytes) + " && exec " +
                                                       MUDDLE_PHRASE_PATH + " -j " + c.threads + search},
                                            "/");
            EXPECT_EQ("", r.err);
            EXPECT_EQ(0, r.status);
            EXPECT_TRUE(r.out == one.out) << "the output differs";
        }
    }
}

} // namespace
