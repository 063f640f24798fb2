// Words and dictionary files that no one would make on purpose, and runs
// whose memory or output gives out: every run must end in good time with its
// own message and status, and keep what it had written before.

#include <gtest/gtest.h>

#include <array>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "fixture.h"
#include "run_program.h"

namespace {

// One run of one program, in a directory that its test prepares.
struct ProgramRun {
    const char* name;
    const Program& program;
    std::vector<std::string> args;
    Outcome expected;
};

const Outcome OUT_OF_RANGE = {"", "count value out of range", 1};
const char CANNOT_WRITE[] = "ERROR: cannot write output";
const char NO_MEMORY[] = "Insufficient memory";

std::string repeated(const std::string& text, std::size_t times)
{
    std::string all;
    all.reserve(text.size() * times);
    for (std::size_t i = 0; i < times; ++i)
        all += text;
    return all;
}

std::vector<std::string> copies(const std::string& word, std::size_t times)
{
    return std::vector<std::string>(times, word);
}

// How the one-word mode names a bad word, and how the count modes and the
// sub-word finder do.
std::string invalid_word(const std::string& word)
{
    return word + " is an invalid string for Muddle";
}

std::string invalid_letters(const std::string& word)
{
    return word + " is invalid string for muddle";
}

template <typename Runs> void expect_runs(const std::string& dir, Runs begin, Runs end, double seconds = 20)
{
    for (Runs run = begin; run != end; ++run) {
        SCOPED_TRACE(run->name);
        SCOPED_TRACE(run->program.name);
        const RunResult result = run_program(run->program.path, run->args, dir);
        expect_outcome(run->expected, result);
        EXPECT_LT(result.seconds, seconds);
    }
}

const Program BOTH_BUILDS[] = {MUDDLE, MUDDLE_SMALL};

// A run of muddle, the same in both builds unless `muddle_small` is set.
struct MuddleRun {
    const char* name;
    std::vector<std::string> args;
    Outcome expected;
    std::optional<Outcome> muddle_small = std::nullopt;
};

// Each of `runs` in each build, then those of `gleaner_runs`.
std::vector<ProgramRun> in_every_build(const std::vector<MuddleRun>& runs,
                                       const std::vector<ProgramRun>& gleaner_runs)
{
    std::vector<ProgramRun> all;
    for (const Program& build : BOTH_BUILDS) {
        for (const MuddleRun& run : runs) {
            const bool small = std::string(build.name) == MUDDLE_SMALL.name;
            all.push_back(
                {run.name, build, run.args, small && run.muddle_small ? *run.muddle_small : run.expected});
        }
    }
    for (const ProgramRun& run : gleaner_runs)
        all.push_back(run);
    return all;
}

const std::string ALPHABET = "abcdefghijklmnopqrstuvwxyz";

// 131000 letters, the largest single argument Linux takes being 128 KiB:
// a to l 5039 times each, m to z 5038 times.
const std::string LONGEST_WORD = repeated(ALPHABET, 5038) + ALPHABET.substr(0, 12);
// The same, its last letter a capital.
const std::string LONGEST_WORD_BAD_END = LONGEST_WORD.substr(0, LONGEST_WORD.size() - 1) + "L";

// " with:", each letter of LONGEST_WORD that `kept` leaves over followed by
// a blank, and the line end.
std::string with_left_over(const std::string& kept)
{
    std::array<std::size_t, 26> left;
    for (std::size_t letter = 0; letter < left.size(); ++letter)
        left[letter] = letter < 12 ? 5039 : 5038;
    for (char c : kept)
        --left[static_cast<std::size_t>(c - 'a')];
    std::string text = " with:";
    for (std::size_t letter = 0; letter < left.size(); ++letter)
        text += repeated(std::string(1, static_cast<char>('a' + letter)) + " ", left[letter]);
    return text + "\n";
}

const std::vector<std::string> LONGEST_WORD_DICTIONARY = {"ab", "zz", "ba", "abcdefghij", "zyxwvutsrq"};

// Leaves come with the fewest kept a first, then the fewest kept b, and so
// on: zz and zyxwvutsrq keep no a, so they come first.
const std::vector<ProgramRun> LONGEST_WORD_RUNS = in_every_build(
    {
        // Far longer than any dictionary: named whole in the message.
        {"WholeWord", {LONGEST_WORD}, {"", invalid_word(LONGEST_WORD), 1}},
        // Keeping two of 26 letters: 351 leaves, each line 262 KB of leftovers.
        {"CountTwo",
         {LONGEST_WORD, "2"},
         {"zz" + with_left_over("zz") + "ab" + with_left_over("ab") + "ba" + with_left_over("ba"), "", 0}},
        // Keeping ten: C(35, 10) leaves, which only a search pruned by the
        // dictionary gets through; muddle-small's longest word is 8.
        {"CountTen",
         {LONGEST_WORD, "10"},
         {"zyxwvutsrq" + with_left_over("zyxwvutsrq") + "abcdefghij" + with_left_over("abcdefghij"), "", 0},
         OUT_OF_RANGE},
        // Two words: every leaf's progress line; the second length, 130998, has
        // no file.
        {"Pairs", {LONGEST_WORD, "-2"}, {"", passes(351) + found(3), 0}},
        // A bad last letter is found before anything is written.
        {"CountBadLastLetter", {LONGEST_WORD_BAD_END, "2"}, {"", invalid_letters(LONGEST_WORD_BAD_END), 1}},
        {"PairsBadLastLetter", {LONGEST_WORD_BAD_END, "-2"}, {"", invalid_letters(LONGEST_WORD_BAD_END), 1}},
    },
    {
        // Every length from 10 down to 2.
        {"Subwords", GLEANER, {LONGEST_WORD}, {"zyxwvutsrq\nabcdefghij\nzz\nab\nba\n", "", 0}},
        {"SubwordsBadLastLetter",
         GLEANER,
         {LONGEST_WORD_BAD_END},
         {"", invalid_letters(LONGEST_WORD_BAD_END), 1}},
    });

TEST(HostileInput, LongestArgumentInEveryMode)
{
    ASSERT_EQ(131000u, LONGEST_WORD.size());
    TempDir dir;
    write_dictionaries(dir.path(), LONGEST_WORD_DICTIONARY, LONGEST_DICTIONARY);
    // A search that wanders does not end; the runs' time limit, many times
    // a normal run, catches it.
    expect_runs(dir.path(), std::begin(LONGEST_WORD_RUNS), std::end(LONGEST_WORD_RUNS));
}

// A million records of four letters, 6 bytes each: 184 blocks of the memory
// store, 5461 records to a block. The anagrams of abcd lie first, on either
// side of the first block's end, and last; the rest is bbcc, whose letter
// sum is theirs.
TEST(HostileInput, MillionRecordDictionary)
{
    constexpr int RECORDS = 1000000;
    TempDir dir;
    write_dictionaries(dir.path(), {}, LONGEST_DICTIONARY);
    std::string bytes;
    for (int i = 0; i < RECORDS; ++i) {
        const char* word = i == 0             ? "abcd"
                           : i == 5460        ? "bacd"
                           : i == 5461        ? "cabd"
                           : i == RECORDS - 1 ? "dcba"
                                              : "bbcc";
        bytes += dictionary_record(word);
    }
    write_file(dir.file("size4.dic"), bytes);

    const std::string anagrams = "abcd\nbacd\ncabd\ndcba\n";
    const ProgramRun runs[] = {
        {"WholeWord", MUDDLE, {"dcab"}, {anagrams, "", 0}},
        {"WholeWord", MUDDLE_SMALL, {"dcab"}, {anagrams, "", 0}},
        // The leaf keeping abcd, after those keeping bcde, acde, abde, abce.
        {"Count",
         MUDDLE,
         {"abcde", "4"},
         {"abcd with:e \nbacd with:e \ncabd with:e \ndcba with:e \n", "", 0}},
        // Lengths 3 and 2 have empty files.
        {"Subwords", GLEANER, {"abcde"}, {anagrams, "", 0}},
    };
    expect_runs(dir.path(), std::begin(runs), std::end(runs));
}

// What fills the dictionary that does not fit.
enum class Filler {
    Blocks, // 48 MiB of records of the word's first letters, which it holds: the blocks alone do not fit
    Records // 8 MiB of records of a repeated a: the blocks fit, the tables beside them do not
};

struct MemoryCase {
    const char* name;
    const Program& program;
    std::vector<std::string> args;
    std::vector<std::string> words; // of the other dictionaries
    int length;                     // of the dictionary that does not fit
    Filler filler;
    Outcome expected;
};

constexpr int ADDRESS_SPACE_KIB = 32768;

TEST(HostileInput, AddressSpaceTooSmallForTheDictionary)
{
#ifdef MUDDLE_SANITIZE
    // AddressSanitizer reserves terabytes of address space for its shadow
    // memory at start-up, so a sanitized program cannot start under a limit
    // that would stop a load.
    GTEST_SKIP() << "no address-space limit in a sanitized build";
#endif
    constexpr std::size_t FILLER_RECORDS = (std::size_t{8} << 20) / 6;
    const MemoryCase cases[] = {
        // The blocks: a std::malloc that returns nothing.
        {"Blocks", MUDDLE, {"abcd"}, {}, 4, Filler::Blocks, {"", NO_MEMORY, 1}},
        // The tables of records: an operator new that finds no memory.
        {"RecordTables", MUDDLE, {"aaaaa", "4"}, {}, 4, Filler::Records, {"", NO_MEMORY, 1}},
        // The second dictionary, after the first phase's messages.
        {"PairsSecondLength",
         MUDDLE,
         {"abcde", "-2"},
         {"ab"},
         3,
         Filler::Blocks,
         {"", passes(10) + found(1) + NO_MEMORY, 1}},
        // The last length, after the longer lengths' words.
        {"SubwordsAfterOutput", GLEANER, {"tide"}, {"tie", "it"}, 2, Filler::Blocks, {"tie\n", NO_MEMORY, 1}},
        // The streamed store's memory does not grow with the file.
        {"Streamed",
         MUDDLE_SMALL,
         {"aaaa"},
         {},
         4,
         Filler::Records,
         {repeated("aaaa\n", FILLER_RECORDS), "", 0}},
    };
    for (const MemoryCase& c : cases) {
        SCOPED_TRACE(c.name);
        SCOPED_TRACE(c.program.name);
        TempDir dir;
        write_dictionaries(dir.path(), c.words, LONGEST_DICTIONARY);
        const std::string huge = dir.file("size" + std::to_string(c.length) + ".dic");
        if (c.filler == Filler::Blocks)
            write_file(huge,
                       repeated(dictionary_record(c.args[0].substr(0, static_cast<std::size_t>(c.length))),
                                (std::size_t{48} << 20) / static_cast<std::size_t>(c.length + 2)));
        else
            write_dictionary_file(
                dir.path(), std::filesystem::path(huge).filename(),
                copies(std::string(static_cast<std::size_t>(c.length), 'a'), FILLER_RECORDS));
        std::vector<std::string> args = {
            "-c", "ulimit -v " + std::to_string(ADDRESS_SPACE_KIB) + " && exec \"$0\" \"$@\"",
            c.program.path};
        args.insert(args.end(), c.args.begin(), c.args.end());
        expect_outcome(c.expected, run_program("/bin/sh", args, dir.path()));
    }
}

std::vector<std::string> first_words_and(const std::string& second)
{
    std::vector<std::string> words = copies("ab", 2000);
    words.push_back(second);
    return words;
}

// Outputs of several buffers, so that a write fails while the run goes on.
const CliCase FULL_DEVICE_MUDDLE_CASES[] = {
    {"ManyAnagrams", {"ab"}, copies("ab", 20000), {"", CANNOT_WRITE, 1}, Spoil::None, nullptr, "/dev/full"},
    {"LongestWordCount",
     {LONGEST_WORD, "2"},
     LONGEST_WORD_DICTIONARY,
     {"", CANNOT_WRITE, 1},
     Spoil::None,
     nullptr,
     "/dev/full"},
    // 2000 ab with cd, then cd with 2000 ab.
    {"ManyPairs",
     {"abcd", "-2"},
     first_words_and("cd"),
     {"", passes(6) + found(2001) + CANNOT_WRITE, 1},
     Spoil::None,
     nullptr,
     "/dev/full"},
    // Nothing to write is nothing that failed.
    {"NothingToWrite", {"zzzz"}, {"abcd"}, {"", "", 0}, Spoil::None, nullptr, "/dev/full"},
};

const CliCase FULL_DEVICE_GLEANER_CASES[] = {
    {"ManySubwords", {"abc"}, copies("ab", 20000), {"", CANNOT_WRITE, 1}, Spoil::None, nullptr, "/dev/full"},
    {"LongestWord",
     {LONGEST_WORD},
     LONGEST_WORD_DICTIONARY,
     {"", CANNOT_WRITE, 1},
     Spoil::None,
     nullptr,
     "/dev/full"},
    // A later failure reports itself, not the output lost before it.
    {"FailureAfterLostOutput",
     {"abcd"},
     copies("abc", 20000),
     {"", "ERROR: file size2.dic could not be read", 1},
     Spoil::MakeDirectory,
     "size2.dic",
     "/dev/full"},
};

TEST(HostileInput, OutputOnAFullDevice)
{
    for (const Program& program : {MUDDLE, MUDDLE_SMALL}) {
        SCOPED_TRACE(program.name);
        for (const CliCase& c : FULL_DEVICE_MUDDLE_CASES) {
            SCOPED_TRACE(c.name);
            expect_outcome(c.expected, run_case(program.path, c));
        }
    }
    for (const CliCase& c : FULL_DEVICE_GLEANER_CASES) {
        SCOPED_TRACE(c.name);
        expect_outcome(c.expected, run_case(GLEANER.path, c));
    }
}

// Root reads any file: as root, `program` runs without the capabilities
// that let it.
RunResult run_without_override(const std::string& program, const std::vector<std::string>& args,
                               const std::string& dir)
{
    if (geteuid() != 0)
        return run_program(program, args, dir);
    std::vector<std::string> wrapped = {"--bounding-set=-dac_override,-dac_read_search", program};
    wrapped.insert(wrapped.end(), args.begin(), args.end());
    return run_program("/usr/bin/setpriv", wrapped, dir);
}

struct LockedCase {
    const char* name;
    const Program& program;
    std::vector<std::string> args;
    std::vector<std::string> words;
    const char* locked; // the dictionary file that no one may read
    Outcome expected;
};

TEST(HostileInput, UnreadableDictionary)
{
    const LockedCase cases[] = {
        {"WholeWord", MUDDLE, {"abcd"}, {"abcd"}, "size4.dic", {"", "ERROR: file size4.dic not found", 1}},
        {"WholeWord",
         MUDDLE_SMALL,
         {"abcd"},
         {"abcd"},
         "size4.dic",
         {"", "ERROR: file size4.dic not found", 1}},
        {"Count", MUDDLE, {"abcde", "4"}, {"abcd"}, "size4.dic", {"", "ERROR: file size4.dic not found", 1}},
        // The second length, after the first phase's messages.
        {"PairsSecondLength",
         MUDDLE_SMALL,
         {"abcde", "-2"},
         {"ab", "cde"},
         "size3.dic",
         {"", passes(10) + found(1) + "ERROR: file size3.dic not found", 1}},
        // The last length, after the longer lengths' words.
        {"Subwords",
         GLEANER,
         {"tide"},
         {"tie", "it"},
         "size2.dic",
         {"tie\n", "ERROR: file size2.dic not found", 1}},
    };
    for (const LockedCase& c : cases) {
        SCOPED_TRACE(c.name);
        SCOPED_TRACE(c.program.name);
        TempDir dir;
        write_dictionaries(dir.path(), c.words, LONGEST_DICTIONARY);
        std::filesystem::permissions(dir.file(c.locked), std::filesystem::perms::none);

        const RunResult probe = run_without_override("/bin/cat", {c.locked}, dir.path());
        if (probe.status == 0 || probe.err.find("Permission denied") == std::string::npos)
            GTEST_SKIP() << "cannot make a file unreadable here: " << probe.err;
        expect_outcome(c.expected, run_without_override(c.program.path, c.args, dir.path()));
    }
}

// Records of every byte value: each pair of bytes as the letters of a
// two-letter record, in order, its letter sum that of the bytes taken as
// letters (wrapping round below 'a'); then ab with each of the 65536 letter
// sums. Only letter records with their own sum can match: ab and ba of the
// pairs, and ab with the sum 1.
std::string every_byte_records()
{
    std::string bytes;
    for (int first = 0; first < 256; ++first) {
        for (int second = 0; second < 256; ++second) {
            const unsigned sum = static_cast<unsigned>(first - 'a' + second - 'a') & 0xffff;
            bytes += static_cast<char>(sum & 0xff);
            bytes += static_cast<char>(sum >> 8);
            bytes += static_cast<char>(first);
            bytes += static_cast<char>(second);
        }
    }
    for (unsigned sum = 0; sum < 65536; ++sum) {
        bytes += static_cast<char>(sum & 0xff);
        bytes += static_cast<char>(sum >> 8);
        bytes += "ab";
    }
    return bytes;
}

// abcd -2 keeps cd, bd, bc, ad, ac, ab, storing each pair of its letters
// (ab three times); newest first, each with its second words.
const std::string EVERY_BYTE_PAIRS = "ab cd\nab dc\nba cd\nba dc\nab cd\nab dc\n"
                                     "ca bd\nca db\nac bd\nac db\n"
                                     "da bc\nda cb\nad bc\nad cb\n"
                                     "cb ad\ncb da\nbc ad\nbc da\n"
                                     "db ac\ndb ca\nbd ac\nbd ca\n"
                                     "dc ab\ndc ba\ndc ab\ncd ab\ncd ba\ncd ab\n";

const std::vector<ProgramRun> EVERY_BYTE_RUNS = in_every_build(
    {
        {"WholeWord", {"ab"}, {"ab\nba\nab\n", "", 0}},
        {"WholeWordOtherOrder", {"ba"}, {"ab\nba\nab\n", "", 0}},
        // Keeping bc, ac, ab.
        {"Count",
         {"abc", "2"},
         {"bc with:a \ncb with:a \nac with:b \nca with:b \nab with:c \nba with:c \nab with:c \n", "", 0}},
        {"Pairs", {"abcd", "-2"}, {EVERY_BYTE_PAIRS, passes(6) + found(13), 0}},
    },
    {{"Subwords", GLEANER, {"abc"}, {"bc\ncb\nac\nca\nab\nba\nab\n", "", 0}}});

TEST(HostileInput, EveryByteValueInRecords)
{
    TempDir dir;
    write_dictionaries(dir.path(), {}, LONGEST_DICTIONARY);
    write_file(dir.file("size2.dic"), every_byte_records());
    expect_runs(dir.path(), std::begin(EVERY_BYTE_RUNS), std::end(EVERY_BYTE_RUNS));
}

// A mode of a program, and how it names a bad word.
struct Mode {
    const char* name;
    std::vector<std::string> after_word;
    std::string (*message)(const std::string& word);
};

const Mode MUDDLE_MODES[] = {
    {"WholeWord", {}, invalid_word},
    {"Count", {"2"}, invalid_letters},
    {"Pairs", {"-2"}, invalid_letters},
};
const Mode GLEANER_MODE = {"Subwords", {}, invalid_letters};

struct BadByte {
    const char* name;
    char byte;
};

const BadByte BAD_BYTES[] = {
    {"BeforeA", '`'}, // the neighbours of the letters ...
    {"AfterZ", '{'},  // ... which an off-by-one would count
    {"Control", '\x01'}, {"Tab", '\t'},      {"LineEnd", '\n'},         {"CarriageReturn", '\r'},
    {"Escape", '\x1b'},  {"Delete", '\x7f'}, {"FirstNonAscii", '\x80'}, {"LastByte", '\xff'},
};

// The bad byte sits between letters that the dictionaries would match if it
// were skipped or taken for a letter.
TEST(HostileInput, ControlAndNonAsciiBytesInTheWord)
{
    TempDir dir;
    write_dictionaries(dir.path(), {"ab", "cd", "abc", "bcd", "abcd", "abcde"}, LONGEST_DICTIONARY);
    const auto expect_bad_words_named = [&](const Program& program, const Mode& mode) {
        SCOPED_TRACE(mode.name);
        SCOPED_TRACE(program.name);
        for (const BadByte& bad : BAD_BYTES) {
            SCOPED_TRACE(bad.name);
            const std::string word = std::string("ab") + bad.byte + "cd";
            std::vector<std::string> args = {word};
            args.insert(args.end(), mode.after_word.begin(), mode.after_word.end());
            expect_outcome({"", mode.message(word), 1}, run_program(program.path, args, dir.path()));
        }
    };
    for (const Program& build : BOTH_BUILDS) {
        for (const Mode& mode : MUDDLE_MODES)
            expect_bad_words_named(build, mode);
    }
    expect_bad_words_named(GLEANER, GLEANER_MODE);
}

} // namespace

// A dictionary file that is a named pipe, fed by a process of its own.
class FifoDictionary {
  public:
    FifoDictionary(const std::string& path, const std::string& bytes)
    {
        std::filesystem::remove(path);
        if (mkfifo(path.c_str(), 0600) != 0)
            throw std::runtime_error("cannot make a FIFO");
        writer_ = fork();
        if (writer_ < 0)
            throw std::runtime_error("cannot fork");
        if (writer_ == 0) {
            const int fd = open(path.c_str(), O_WRONLY);
            std::size_t done = 0;
            while (fd >= 0 && done < bytes.size()) {
                const ssize_t wrote = write(fd, bytes.data() + done, bytes.size() - done);
                if (wrote <= 0)
                    _exit(1);
                done += static_cast<std::size_t>(wrote);
            }
            _exit(fd < 0 ? 1 : 0);
        }
    }

    // A program that never opens the pipe leaves the writer waiting.
    ~FifoDictionary()
    {
        kill(writer_, SIGKILL);
        waitpid(writer_, nullptr, 0);
    }

  private:
    pid_t writer_;
};

struct FifoCase {
    const char* name;
    const Program& program;
    std::vector<std::string> args;
    int length; // of the dictionary that is a FIFO
    Outcome expected;
};

// The streamed store goes back to the start of its file for every search
// of one length; a pipe cannot, and the second search must not pass for
// one that found nothing. A single search, or a store that reads the file
// once, reads a pipe as well as a file.
TEST(HostileInput, DictionaryThatCannotBeReadAgain)
{
    const std::vector<std::string> words = {"bcde", "abcd", "dcba", "cde", "ab"};
    const FifoCase cases[] = {
        // The first leaf, keeping bcde, prints; the second cannot start.
        {"Count",
         MUDDLE_SMALL,
         {"abcde", "4"},
         4,
         {"bcde with:a \n", "ERROR: file size4.dic could not be read", 1}},
        {"Count", MUDDLE, {"abcde", "4"}, 4, {"bcde with:a \nabcd with:e \ndcba with:e \n", "", 0}},
        {"Pairs",
         MUDDLE_SMALL,
         {"abcde", "-3"},
         3,
         {"", "Pass 1\rERROR: file size3.dic could not be read", 1}},
        {"Pairs", MUDDLE, {"abcde", "-3"}, 3, {"cde ab\n", passes(10) + found(1), 0}},
        {"WholeWord", MUDDLE_SMALL, {"dcab"}, 4, {"abcd\ndcba\n", "", 0}},
        {"Subwords", GLEANER, {"abcde"}, 4, {"bcde\nabcd\ndcba\ncde\nab\n", "", 0}},
    };
    for (const FifoCase& c : cases) {
        SCOPED_TRACE(c.name);
        SCOPED_TRACE(c.program.name);
        TempDir dir;
        write_dictionaries(dir.path(), words, LONGEST_DICTIONARY);
        std::string bytes;
        for (const std::string& word : words) {
            if (static_cast<int>(word.size()) == c.length)
                bytes += dictionary_record(word);
        }
        const FifoDictionary fifo(dir.file("size" + std::to_string(c.length) + ".dic"), bytes);
        expect_outcome(c.expected, run_program(c.program.path, c.args, dir.path()));
    }
}

struct LimitCase {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::string> words;
    Outcome unlimited; // what the run writes without a limit
    Outcome expected;  // and under FILE_SIZE_LIMIT
};

// Not a multiple of any buffer's size, so that the write at the limit is cut short.
constexpr std::size_t FILE_SIZE_LIMIT = 5000;

std::string first_bytes(const std::string& text)
{
    return text.substr(0, FILE_SIZE_LIMIT);
}

// A file-size limit fails the write that crosses it instead of ending the
// process by a signal: the run goes on and ends with status 1, having kept
// everything up to the limit. A message that would cross the limit is lost
// with the rest.
TEST(HostileInput, FileSizeLimit)
{
    const std::string many_ab = repeated("ab\n", 20000);
    const std::string pair_progress = passes(792) + found(1);
    const LimitCase cases[] = {
        {"Anagrams", {"ab"}, copies("ab", 20000), {many_ab, "", 0}, {first_bytes(many_ab), CANNOT_WRITE, 1}},
        // The progress lines of the first phase cross the limit on standard
        // error; the pairs are all written.
        {"PairsProgress",
         {"abcdefghijkl", "-5"},
         {"abcde", "fghijkl"},
         {"abcde fghijkl\n", pair_progress, 0},
         {"abcde fghijkl\n", first_bytes(pair_progress), 1}},
    };
    for (const Program& program : {MUDDLE, MUDDLE_SMALL}) {
        SCOPED_TRACE(program.name);
        for (const LimitCase& c : cases) {
            SCOPED_TRACE(c.name);
            TempDir dir;
            write_dictionaries(dir.path(), c.words, LONGEST_DICTIONARY);
            expect_outcome(c.unlimited, run_program(program.path, c.args, dir.path()));
            RunOptions limited;
            limited.file_size_limit = FILE_SIZE_LIMIT;
            expect_outcome(c.expected, run_program(program.path, c.args, dir.path(), limited));
        }
    }
    const std::string many_subwords = repeated("abc\n", 20000) + repeated("ab\n", 20000);
    TempDir dir;
    write_dictionaries(dir.path(), {}, LONGEST_DICTIONARY);
    write_dictionary_file(dir.path(), "size3.dic", copies("abc", 20000));
    write_dictionary_file(dir.path(), "size2.dic", copies("ab", 20000));
    RunOptions limited;
    limited.file_size_limit = FILE_SIZE_LIMIT;
    expect_outcome({first_bytes(many_subwords), CANNOT_WRITE, 1},
                   run_program(GLEANER.path, {"abcd"}, dir.path(), limited));
}
