/*
 * Runs a program in a forked child, captures what it prints and turns its end into a result that
 * tests compare with an expected one. run_case fills a directory and hands over to run_program,
 * which forks; start_child then wires up the descriptors and execs. Output travels through
 * temporary files that parent and child share, read only after waitpid has returned, so a program
 * that prints a lot cannot block on a full pipe.
 */
#include "run_program.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "fixture.h"

namespace {

using File = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

File capture_file()
{
    File file(std::tmpfile(), std::fclose);
    if (!file)
        throw std::runtime_error("cannot make a capture file");
    return file;
}

// The child shares the file offset, so reading starts from the top.
std::string contents(std::FILE* file)
{
    std::rewind(file);
    std::string text;
    char buffer[65536];
    std::size_t got;
    // Appending by count keeps null bytes in the output.
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        text.append(buffer, got);
    return text;
}

bool limit_file_size(unsigned long bytes)
{
    if (bytes == 0)
        return true;
    // What the program does past the limit must be its own doing.
    const rlimit limit = {bytes, bytes};
    // An ignored signal would stay ignored across the exec, so the default action is restored
    // first.
    return signal(SIGXFSZ, SIG_DFL) != SIG_ERR && setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

// Runs in the forked child: only async-signal-safe calls until the exec.
[[noreturn]] void start_child(char* const* argv, const char* dir, const char* stdout_path, int out_fd,
                              int err_fd, const RunOptions& options)
{
    const int in_fd = open("/dev/null", O_RDONLY);
    // Opened before chdir, so a relative path starts from the parent's directory; without O_CREAT
    // the file must already exist.
    if (stdout_path != nullptr)
        out_fd = open(stdout_path, O_WRONLY);
    if (in_fd < 0 || out_fd < 0 || dup2(in_fd, 0) < 0 || dup2(out_fd, 1) < 0 || dup2(err_fd, 2) < 0 ||
        chdir(dir) != 0 || !limit_file_size(options.file_size_limit)) {
        const char message[] = "run_program: cannot set up the child\n";
        (void)!write(err_fd, message, sizeof message - 1);
        // _exit skips the exit handlers and stdio buffers inherited from the parent, which would
        // otherwise run or be flushed twice.
        _exit(126);
    }
    alarm(options.time_limit_seconds); // the timer survives the exec
    // No PATH search happens, and a relative program path is resolved against `dir`, since chdir
    // has already run. execv returns only on failure.
    execv(argv[0], argv);
    const char message[] = "run_program: exec failed\n";
    (void)!write(2, message, sizeof message - 1);
    _exit(127);
}

} // namespace

RunResult run_program(const std::string& program, const std::vector<std::string>& args,
                      const std::string& dir, const RunOptions& options)
{
    File out = capture_file();
    File err = capture_file();
    std::vector<std::string> words{program};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // The pointers refer into `words`, which must not change from here on. All this is built
    // before the fork because the child must not allocate.
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    const char* stdout_path = options.stdout_path.empty() ? nullptr : options.stdout_path.c_str();

    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("cannot fork");
    if (pid == 0)
        start_child(argv.data(), dir.c_str(), stdout_path, fileno(out.get()), fileno(err.get()), options);
    int wait_status = 0;
    // A signal handled in the parent can interrupt the wait, which is then simply repeated.
    while (waitpid(pid, &wait_status, 0) < 0) {
        if (errno != EINTR)
            throw std::runtime_error("cannot wait for the program");
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;

    RunResult result;
    result.out = contents(out.get());
    result.err = contents(err.get());
    // Exit code 3 gives 3, while death by SIGKILL (9) gives -9, so the two cannot collide.
    result.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -WTERMSIG(wait_status);
    result.seconds = elapsed.count();
    return result;
}

RunResult run_case(const std::string& program, const CliCase& c)
{
    TempDir dir;
    write_dictionaries(dir.path(), c.words, LONGEST_DICTIONARY);
    // Both kinds of spoiling start here, as a directory cannot be created where a file stands.
    if (c.spoil != Spoil::None)
        std::filesystem::remove(dir.file(c.spoiled));
    if (c.spoil == Spoil::MakeDirectory)
        std::filesystem::create_directory(dir.file(c.spoiled));
    RunOptions options;
    // A std::string must not be assigned a null pointer, so the empty default stays and output is
    // captured.
    if (c.stdout_path != nullptr)
        options.stdout_path = c.stdout_path;
    return run_program(program, c.args, dir.path(), options);
}

static void expect_same_text(const char* stream, const std::string& expected, const std::string& actual)
{
    SCOPED_TRACE(stream);
    constexpr std::size_t SHOWN_WHOLE = 4096;
    if (expected.size() <= SHOWN_WHOLE && actual.size() <= SHOWN_WHOLE) {
        EXPECT_EQ(expected, actual);
        return;
    }
    std::size_t first = 0;
    while (first < expected.size() && first < actual.size() && expected[first] == actual[first])
        ++first;
    if (first == expected.size() && first == actual.size())
        return;
    // Shows up to 40 bytes before the difference: 5000 gives 4960, and 10 gives 0. As `from` never
    // exceeds either size, substr cannot throw.
    const std::size_t from = first < 40 ? 0 : first - 40;
    ADD_FAILURE() << "sizes " << expected.size() << " and " << actual.size() << ", first difference at byte "
                  << first;
    EXPECT_EQ(expected.substr(from, 120), actual.substr(from, 120));
}

void expect_outcome(const Outcome& expected, const RunResult& result)
{
    expect_same_text("standard output", expected.out, result.out);
    expect_same_text("standard error", expected.err, result.err);
    EXPECT_EQ(expected.status, result.status);
}

// The progress lines of a two-word search with `leaves` leaves.
std::string passes(int leaves)
{
    std::string lines;
    // For 2 this gives "Pass 1\rPass 2\r", and for 0 an empty string.
    for (int pass = 1; pass <= leaves; ++pass)
        lines += "Pass " + std::to_string(pass) + "\r";
    return lines;
}

// The line that closes the first phase of a two-word search.
std::string found(int first_words)
{
    return "\n" + std::to_string(first_words) + " matches found\nNow searching for second words...\n";
}
