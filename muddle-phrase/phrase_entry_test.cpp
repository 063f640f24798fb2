// muddle-phrase's entry run from outside: how it reads its command line,
// where it draws its progress line, and how it meets limits on memory and
// file size. Standard output, standard error and exit status are compared
// byte for byte.

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "tests/fixture.h"
#include "tests/run_program.h"

namespace {

const char TRY[] = "Try 'muddle-phrase --help'.\n";

// Every anagram of "dormitory" in these words, worked out by hand:
// dormitory; dirty room; dirty mo or.
const std::vector<std::string> DORM_WORDS = {"room", "or", "dirty", "mo", "dormitory", "ab", "ba"};
const char ALL_DORM[] = "dormitory\ndirty room\ndirty mo or\n";

struct EntryCase {
    const char* name;
    std::vector<std::string> args; // after "-d DIR"
    std::string out;
    std::string err;
    int status;
};

std::string usage(const std::string& problem)
{
    return "muddle-phrase: " + problem + "\n" + TRY;
}

const EntryCase OPTION_CASES[] = {
    // Options after the phrase, and "-" a phrase word of no letters.
    {"option last", {"dormitory", "--count"}, "3\n", "", 0},
    {"options between words", {"dirty", "-w", "2", "room", "-"}, "dormitory\ndirty room\n", "", 0},
    // After "--" even "--count" is a phrase word: "dormitorycount" has no
    // anagram here.
    {"double dash", {"--", "dormitory", "--count"}, "", "", 0},
    {"starts of long names", {"dormitory", "--cou", "--lim=2"}, "2\n", "", 0},
    {"short value attached", {"-w2", "dormitory"}, "dormitory\ndirty room\n", "", 0},
    // 127 of a letter is the most: the phrase's letters are summed over
    // its words.
    {"most of one letter", {std::string(127, 'e')}, "", "", 0},
    {"one more of it",
     {std::string(100, 'e'), std::string(28, 'e')},
     "",
     usage("the phrase holds more than 127 of the letter 'e'"),
     1},
    {"value to a flag", {"--count=yes", "dormitory"}, "", usage("option '--count' takes no value"), 1},
    {"value to help", {"--help=x"}, "", usage("option '--help' takes no value"), 1},
    {"value to version", {"--version=1"}, "", usage("option '--version' takes no value"), 1},
    {"ambiguous start",
     {"--co", "dormitory"},
     "",
     usage("option '--co' is ambiguous (--count, --contain)"),
     1},
    {"long value missing", {"dormitory", "--limit"}, "", usage("option '--limit' needs a value"), 1},
    {"short value missing", {"dormitory", "-l"}, "", usage("option '-l' needs a value"), 1},
    {"unknown long with a value", {"--bogus=1", "dormitory"}, "", usage("unknown option '--bogus'"), 1},
    {"unknown short in a bundle", {"-qV", "dormitory"}, "", usage("unknown option '-q'"), 1},
    // The progress options are flags, the last one winning.
    {"progress flags", {"--no-progress", "--progress", "--count", "dormitory"}, "3\n", "", 0},
    // -w beyond the letters is bounded by them, without the memory it
    // would take: 13 bytes a word.
    {"most words", {"-w", "2147483647", "-j", "1", "dormitory"}, ALL_DORM, "", 0},
};

// The same command lines read the same whatever POSIXLY_CORRECT says.
TEST(PhraseEntry, ReadsOptionsAsGetoptLong)
{
    TempDir dir;
    write_dictionaries(dir.path(), DORM_WORDS, 10);
    for (const char* posix : {"", "1"}) {
        if (*posix != '\0') {
            ASSERT_EQ(0, setenv("POSIXLY_CORRECT", posix, 1));
        }
        for (const EntryCase& c : OPTION_CASES) {
            SCOPED_TRACE(std::string(c.name) + (*posix != '\0' ? ", POSIXLY_CORRECT" : ""));
            std::vector<std::string> args = {"-d", dir.path()};
            args.insert(args.end(), c.args.begin(), c.args.end());
            const RunResult r = run_program(MUDDLE_PHRASE_PATH, args, dir.path());
            EXPECT_EQ(c.out, r.out);
            EXPECT_EQ(c.err, r.err);
            EXPECT_EQ(c.status, r.status);
        }
    }
    ASSERT_EQ(0, unsetenv("POSIXLY_CORRECT"));
}

TEST(PhraseEntry, MostWordsTakeNoMemoryBeyondTheLetters)
{
#if defined(MUDDLE_SANITIZE) || defined(MUDDLE_TSAN)
    GTEST_SKIP() << "no address-space limit in a sanitized build";
#endif
    TempDir dir;
    write_dictionaries(dir.path(), DORM_WORDS, 10);
    // 13 bytes a word would be 1.3 GB; one thread keeps the address space
    // small.
    const RunResult r = run_program("/bin/sh",
                                    {"-c", "ulimit -v 262144 && exec \"$0\" \"$@\"", MUDDLE_PHRASE_PATH, "-d",
                                     ".", "-j", "1", "-w", "100000000", "dormitory"},
                                    dir.path());
    EXPECT_EQ(ALL_DORM, r.out);
    EXPECT_EQ("", r.err);
    EXPECT_EQ(0, r.status);
}

// Help and version fail as a search does when they cannot be written.
TEST(PhraseEntry, HelpToAFullDevice)
{
    TempDir dir;
    RunOptions to_full;
    to_full.stdout_path = "/dev/full";
    for (const char* option : {"--help", "--version"}) {
        SCOPED_TRACE(option);
        const RunResult r = run_program(MUDDLE_PHRASE_PATH, {option}, dir.path(), to_full);
        EXPECT_EQ("muddle-phrase: cannot write standard output: No space left on device\n", r.err);
        EXPECT_EQ(1, r.status);
    }
}

// Past a file-size limit the write fails instead of SIGXFSZ ending the
// run, and the output keeps only whole lines.
TEST(PhraseEntry, FileSizeLimitFailsTheWrite)
{
    TempDir dir;
    write_dictionaries(dir.path(), {"abc", "acb", "bac", "bca", "cab", "cba"}, 10);
    const std::string all = run_program(MUDDLE_PHRASE_PATH, {"-d", ".", "abcabcabc"}, dir.path()).out;
    ASSERT_GT(all.size(), 512u);
    RunOptions limited;
    limited.file_size_limit = 512;
    const RunResult r = run_program(MUDDLE_PHRASE_PATH, {"-d", ".", "abcabcabc"}, dir.path(), limited);
    EXPECT_EQ("muddle-phrase: cannot write standard output: File too large\n", r.err);
    EXPECT_EQ(1, r.status);
    EXPECT_EQ(all.substr(0, all.rfind('\n', 511) + 1), r.out);
}

// Where standard output goes while standard error is a terminal.
enum class Output { File, Pipe };

struct ProgressCase {
    const char* name;
    std::vector<std::string> options;
    Output output;
    bool on_terminal; // standard error on a terminal, else on a file
    bool drawn;
};

const ProgressCase PROGRESS_CASES[] = {
    {"output to a file", {}, Output::File, true, true},
    // Its reader, such as a pager, may draw on the same screen.
    {"output to a pipe", {}, Output::Pipe, true, false},
    {"forced over a pipe", {"--progress"}, Output::Pipe, true, true},
    {"turned off, last wins", {"--progress", "--no-progress"}, Output::File, true, false},
    {"turned on, last wins", {"--no-progress", "--progress"}, Output::File, true, true},
    // The line is redrawn with carriage returns: never to a file.
    {"forced, not a terminal", {"--progress"}, Output::File, false, false},
};

// Gathers what `fd` holds now into `text`; false at its end.
bool gather(int fd, std::string& text)
{
    char buffer[4096];
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got > 0)
        text.append(buffer, static_cast<std::size_t>(got));
    return got > 0 || (got < 0 && errno == EINTR);
}

// Runs a count that would take minutes (or, with `job`, another search of
// those letters), standard error on a pseudo-terminal or a file, until its
// progress line shows or `seconds` pass; then kills it and returns what
// reached standard error.
std::string progress_shown(const ProgressCase& c, const std::string& dir, double seconds,
                           const std::vector<std::string>& job = {"--count"})
{
    const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
    if (terminal < 0 || grantpt(terminal) != 0 || unlockpt(terminal) != 0)
        throw std::runtime_error("no pseudo-terminal");
    const std::string err_path = c.on_terminal ? ptsname(terminal) : dir + "/err.txt";
    int out_pipe[2] = {-1, -1};
    if (c.output == Output::Pipe && pipe(out_pipe) != 0)
        throw std::runtime_error("no pipe");
    std::vector<std::string> words = {MUDDLE_PHRASE_PATH, "-f", "words.txt", "-j", "1", "-w", "20"};
    words.insert(words.end(), job.begin(), job.end());
    words.insert(words.end(), c.options.begin(), c.options.end());
    words.push_back("aeiorstaeiorstaeiorstaeiorstaeiorstaeiorst");
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(&word[0]);
    argv.push_back(nullptr);
    const std::string out_path = dir + "/out.txt";
    const pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("cannot fork");
    if (pid == 0) {
        const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_NOCTTY, 0600);
        const int out =
            c.output == Output::Pipe ? out_pipe[1] : open(out_path.c_str(), O_WRONLY | O_CREAT, 0600);
        const int in = open("/dev/null", O_RDONLY);
        if (err < 0 || out < 0 || in < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 ||
            chdir(dir.c_str()) != 0)
            _exit(126);
        alarm(60);
        execv(argv[0], argv.data());
        _exit(127);
    }
    if (out_pipe[1] >= 0)
        close(out_pipe[1]);
    std::string shown;
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (shown.find("searched") == std::string::npos && std::chrono::steady_clock::now() < end) {
        pollfd ready[2] = {{terminal, POLLIN, 0}, {out_pipe[0], POLLIN, 0}};
        if (poll(ready, 2, 50) > 0) {
            if (ready[0].revents & POLLIN)
                gather(terminal, shown);
            std::string ignored;
            if (ready[1].revents & POLLIN)
                gather(out_pipe[0], ignored);
        }
    }
    kill(pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    close(terminal);
    if (out_pipe[0] >= 0)
        close(out_pipe[0]);
    if (!c.on_terminal) {
        const int err = open(err_path.c_str(), O_RDONLY);
        while (err >= 0 && gather(err, shown)) {
        }
        if (err >= 0)
            close(err);
    }
    return shown;
}

// Every word of two and three of the letters of the progress searches.
void write_progress_words(const TempDir& dir)
{
    std::string words;
    const std::string letters = "aeiorst";
    for (char a : letters)
        for (char b : letters) {
            words += {a, b, '\n'};
            for (char c : letters)
                words += {a, b, c, '\n'};
        }
    write_file(dir.file("words.txt"), words);
}

TEST(PhraseEntry, ProgressOnlyWhereItHelps)
{
    const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
    if (terminal < 0)
        GTEST_SKIP() << "no pseudo-terminal";
    close(terminal);
    TempDir dir;
    write_progress_words(dir);
    for (const ProgressCase& c : PROGRESS_CASES) {
        SCOPED_TRACE(c.name);
        // The line comes after half a second: a run without one is given
        // three times that.
        const std::string shown = progress_shown(c, dir.path(), c.drawn ? 30 : 1.5);
        if (c.drawn)
            EXPECT_EQ(0u, shown.find("\rmuddle-phrase: ")) << shown;
        else
            EXPECT_EQ("", shown);
    }
}

// With --best, the lines kept aside are anagrams found all the same: the
// progress line counts them.
TEST(PhraseEntry, ProgressCountsTheLinesOfBest)
{
    const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
    if (terminal < 0)
        GTEST_SKIP() << "no pseudo-terminal";
    close(terminal);
    TempDir dir;
    write_progress_words(dir);
    const ProgressCase shown_case = {"--best", {}, Output::File, true, true};
    const std::string shown = progress_shown(shown_case, dir.path(), 30, {"--best", "3"});
    const std::size_t found = shown.find(" found");
    ASSERT_NE(std::string::npos, found) << shown;
    const std::size_t figure = shown.rfind(' ', found - 1) + 1;
    EXPECT_NE("0", shown.substr(figure, found - figure)) << shown;
}

} // namespace
