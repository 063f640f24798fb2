// Where muddle-phrase finds its words, run from outside: the word-list rules
// it shares with mkdict build, word lists read from pipes and in pieces, and
// the messages for a dictionary directory that is not there.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/fixture.h"
#include "tests/run_program.h"

namespace {

std::string lines(int count, const std::string& line)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += line;
    return text;
}

struct ListCase {
    const char* name;
    std::string list;
    std::string out; // the anagrams of "dormitory" in up to two words
};

const ListCase LIST_CASES[] = {
    // a word with capitals or accents is folded, as mkdict build -f -a
    // folds it: an anagram may use a name
    {"capitals folded", "Dirty\nMOOR\nrOOm\n", "dirty moor\ndirty room\n"},
    {"accents folded", "D\xc3\xb6rmitory\ndirt\xc3\xbf\nro\xcc\x88om\n", "dormitory\ndirty room\n"},
    // an apostrophe, a digit or an inner blank still skips the line
    {"other characters skipped", "dirty\nroom's\nr00m\nro om\nroom\n", "dirty room\n"},
    // a list is read in pieces of 64 KiB; a CRLF and a word cut by a piece's
    // end are read as in one piece ("q" lines do not fit the phrase)
    {"CRLF across pieces", lines(32765, "q\n") + "dirty\r\nroom\n", "dirty room\n"},
    {"word across pieces", "dirty\n" + lines(32764, "q\n") + "room\n", "dirty room\n"},
};

TEST(PhraseWordList, ReadsLinesByTheBuildersRules)
{
    TempDir dir;
    for (const ListCase& c : LIST_CASES) {
        SCOPED_TRACE(c.name);
        write_file(dir.file("words.txt"), c.list);
        const RunResult r = run_program(MUDDLE_PHRASE_PATH,
                                        {"-w", "2", "-f", dir.file("words.txt"), "dormitory"}, dir.path());
        EXPECT_EQ(c.out, r.out);
        EXPECT_EQ("", r.err);
        EXPECT_EQ(0, r.status);
    }
}

// The longest word of a word list is the longest that mkdict build keeps and
// that a dictionary file has a name for, whatever the phrase.
TEST(PhraseWordList, KeepsWordsOfAtMostSixtyFourLetters)
{
    TempDir dir;
    const std::string longest(64, 'a');
    const std::string too_long(65, 'a');
    write_file(dir.file("words.txt"), longest + "\n" + too_long + "\n");
    RunResult r = run_program(MUDDLE_PHRASE_PATH, {"-w", "1", "-f", "words.txt", longest}, dir.path());
    EXPECT_EQ(longest + "\n", r.out);
    r = run_program(MUDDLE_PHRASE_PATH, {"-w", "1", "-f", "words.txt", too_long}, dir.path());
    EXPECT_EQ("", r.out);
    EXPECT_EQ(0, r.status);
}

TEST(PhraseWordList, ReadsStandardInputAndNamedPipes)
{
    TempDir dir;
    const std::string program = MUDDLE_PHRASE_PATH;
    const char* const scripts[] = {
        "printf 'dirty\\nroom\\n' | exec \"$0\" -f - dormitory",
        "mkfifo list && { printf 'dirty\\nroom\\n' > list & } && exec \"$0\" -f list dormitory",
    };
    for (const char* script : scripts) {
        SCOPED_TRACE(script);
        std::filesystem::remove(dir.file("list"));
        const RunResult r = run_program("/bin/sh", {"-c", script, program}, dir.path());
        EXPECT_EQ("dirty room\n", r.out);
        EXPECT_EQ("", r.err);
        EXPECT_EQ(0, r.status);
    }
}

// A copy of the program has no default dictionary beside it: the message
// says so and names the ways to choose one; a MUDDLE_DICT that names no
// directory is named as coming from there.
TEST(PhraseDictionaryDirectory, MissingDirectorySaysWhereItCameFrom)
{
    TempDir dir;
    const std::string home = std::filesystem::canonical(dir.path()).string();
    const std::string copy = home + "/muddle-phrase";
    std::filesystem::copy_file(MUDDLE_PHRASE_PATH, copy);
    RunResult r = run_program(copy, {"dirty", "room"}, home);
    EXPECT_EQ("", r.out);
    EXPECT_EQ("muddle-phrase: the default dictionary " + home +
                  "/../share/muddle/dict: No such file or directory\n"
                  "muddle-phrase: choose one with --dict DIR, --word-list FILE or MUDDLE_DICT\n",
              r.err);
    EXPECT_EQ(1, r.status);

    ASSERT_EQ(0, setenv("MUDDLE_DICT", "none", 1));
    r = run_program(MUDDLE_PHRASE_PATH, {"dirty", "room"}, home);
    const RunResult given = run_program(MUDDLE_PHRASE_PATH, {"-d", "none", "dirty", "room"}, home);
    ASSERT_EQ(0, unsetenv("MUDDLE_DICT"));
    EXPECT_EQ("muddle-phrase: the dictionary none named by MUDDLE_DICT: No such file or directory\n", r.err);
    EXPECT_EQ(1, r.status);
    // --dict names the directory itself
    EXPECT_EQ("muddle-phrase: none: No such file or directory\n", given.err);
    EXPECT_EQ(1, given.status);
}

// A directory that mkdict built is read by its build record: a sizeN.dic
// that the build did not write is no part of it, and a build interrupted
// while it put its files in place is refused, not read as a mix.
TEST(PhraseDictionaryDirectory, ReadsTheFilesOfTheBuildOnly)
{
    TempDir dir;
    const std::string d = dir.file("d");
    write_file(dir.file("words.txt"), "dirty\nroom\n");
    ASSERT_EQ(0, run_program(MKDICT_PATH, {"build", "-o", d, dir.file("words.txt")}, dir.path()).status);
    write_file(dir.file("stray.dic"), dictionary_record("dormitoryxx"));
    std::filesystem::create_symlink("../stray.dic", d + "/size11.dic");
    RunResult r = run_program(MUDDLE_PHRASE_PATH, {"-d", d, "dormitory", "xx"}, dir.path());
    EXPECT_EQ("", r.out);
    EXPECT_EQ(0, r.status);
    r = run_program(MUDDLE_PHRASE_PATH, {"-d", d, "dirty", "room"}, dir.path());
    EXPECT_EQ("dirty room\n", r.out);

    write_file(d + "/mkdict.journal", "mkdict journal 1\nend\n");
    r = run_program(MUDDLE_PHRASE_PATH, {"-d", d, "dirty", "room"}, dir.path());
    EXPECT_EQ("", r.out);
    EXPECT_EQ("muddle-phrase: " + d +
                  ": a build was interrupted while putting its files in place; build into " + d + " again\n",
              r.err);
    EXPECT_EQ(1, r.status);
}

// The signature file that mkdict builds beside the dictionary files is
// used only while it stands for them: a file rewritten since, another
// build's signatures, a damaged or missing record, and the search reads the
// files as they are.

std::string contents_of(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Rewrites the build record in `d` with the present size of every file it
// lists, as a record that mkdict wrote for these files would be.
void record_present_sizes(const std::string& d)
{
    std::istringstream record(contents_of(d + "/mkdict.build"));
    std::string line, text;
    while (std::getline(record, line)) {
        const std::string name = line.substr(0, line.find(' '));
        if (line.find(' ') != std::string::npos && !text.empty())
            line = name + " " + std::to_string(std::filesystem::file_size(d + "/" + name));
        text += line + "\n";
    }
    write_file(d + "/mkdict.build", text);
}

struct StaleCase {
    const char* name;
    void (*damage)(const std::string& d, const std::string& other);
    const char* out; // the anagrams of "listen" in up to two words
};

const StaleCase STALE_CASES[] = {
    {"as built", [](const std::string&, const std::string&) {}, "listen\nsilent\nens lit\n"},
    // a dictionary file of other words, the record telling its new size
    {"a file rewritten, recorded",
     [](const std::string& d, const std::string&) {
         write_file(d + "/size6.dic", dictionary_record("tinsel"));
         record_present_sizes(d);
     },
     "tinsel\nens lit\n"},
    // ... or its old one
    {"a file rewritten",
     [](const std::string& d, const std::string&) {
         write_file(d + "/size6.dic", dictionary_record("tinsel"));
     },
     "tinsel\nens lit\n"},
    // the signatures of another build, listed at their size
    {"another build's signatures",
     [](const std::string& d, const std::string& other) {
         std::filesystem::copy_file(other + "/mkdict.signatures", d + "/mkdict.signatures",
                                    std::filesystem::copy_options::overwrite_existing);
         record_present_sizes(d);
     },
     "listen\nsilent\nens lit\n"},
    {"signatures cut short",
     [](const std::string& d, const std::string&) {
         const std::string bytes = contents_of(d + "/mkdict.signatures");
         write_file(d + "/mkdict.signatures", bytes.substr(0, bytes.size() - 1));
         write_file(d + "/size6.dic", dictionary_record("tinsel"));
         record_present_sizes(d);
     },
     "tinsel\nens lit\n"},
    {"no record",
     [](const std::string& d, const std::string&) {
         std::filesystem::remove(d + "/mkdict.build");
         write_file(d + "/size6.dic", dictionary_record("tinsel"));
     },
     "tinsel\nens lit\n"},
    {"signatures gone",
     [](const std::string& d, const std::string&) { std::filesystem::remove(d + "/mkdict.signatures"); },
     "listen\nsilent\nens lit\n"},
};

TEST(PhraseSignatures, UsedOnlyWhileTheyStandForTheFiles)
{
    for (const StaleCase& c : STALE_CASES) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string d = dir.file("d"), other = dir.file("other");
        write_file(dir.file("words.txt"), "listen\nsilent\nlit\nens\n");
        write_file(dir.file("other.txt"), "tinsel\nlit\nens\n");
        ASSERT_EQ(0, run_program(MKDICT_PATH, {"build", "-o", d, dir.file("words.txt")}, dir.path()).status);
        ASSERT_EQ(0,
                  run_program(MKDICT_PATH, {"build", "-o", other, dir.file("other.txt")}, dir.path()).status);
        c.damage(d, other);
        for (const char* threads : {"1", "3"}) {
            const RunResult r =
                run_program(MUDDLE_PHRASE_PATH, {"-j", threads, "-w", "2", "-d", d, "listen"}, dir.path());
            EXPECT_EQ(c.out, r.out) << "-j " << threads;
            EXPECT_EQ("", r.err);
            EXPECT_EQ(0, r.status);
        }
    }
}

// A search of two words picks the pairs from the signature file, and lists
// them in the same order as from the dictionary files: here "nest li"
// comes before "ins let" by 'e', and after it by 'l', the rarer letter
// among the words the phrase spells.
TEST(PhraseSignatures, PairsAsFromTheDictionaryFiles)
{
    const std::vector<std::vector<std::string>> option_sets = {
        {},                // both pairs
        {"-n", "3"},       // "nest li" is too short
        {"-x", "ins"},     // and "ins let" excluded
        {"-m", "3"},       // and "nest li" too long
        {"-x", "listen"}}; // the one word of all the letters excluded
    TempDir dir;
    const std::string d = dir.file("d");
    write_file(dir.file("words.txt"), "nest\nli\nlet\nins\nten\nen\nset\nes\nlisten\n");
    ASSERT_EQ(0, run_program(MKDICT_PATH, {"build", "-o", d, dir.file("words.txt")}, dir.path()).status);
    std::vector<RunResult> with_file;
    for (const std::vector<std::string>& options : option_sets) {
        std::vector<std::string> args = {"-w", "2", "-d", d, "silent"};
        args.insert(args.begin(), options.begin(), options.end());
        with_file.push_back(run_program(MUDDLE_PHRASE_PATH, args, dir.path()));
    }
    EXPECT_EQ("listen\nins let\nnest li\n", with_file[0].out);
    std::filesystem::remove(d + "/mkdict.signatures");
    for (std::size_t i = 0; i < option_sets.size(); ++i) {
        SCOPED_TRACE(i);
        std::vector<std::string> args = {"-w", "2", "-d", d, "silent"};
        args.insert(args.begin(), option_sets[i].begin(), option_sets[i].end());
        const RunResult without = run_program(MUDDLE_PHRASE_PATH, args, dir.path());
        EXPECT_EQ(without.out, with_file[i].out);
        EXPECT_EQ(without.err, with_file[i].err);
        EXPECT_EQ(0, with_file[i].status);
    }
}

// Contain words rank among the words picked from the signature file as
// among those of the dictionary files: here "mo" goes between "rid" and
// "or", and ties with the dictionary's own "mo", which ranks first.
TEST(PhraseSignatures, ContainWordsRankAmongThePickedWords)
{
    struct ContainCase {
        std::vector<std::string> options;
        const char* out;
    };
    const ContainCase cases[] = {
        {{"-c", "mo"}, "dirty mo or\ntory rid mo\n"},   // one contain word, words after it
        {{"-c", "or", "-c", "mo"}, "dirty mo or\n"},    // two, given out of order
        {{"-c", "dirty"}, "dirty room\ndirty mo or\n"}, // the longest word of all
    };
    TempDir dir;
    const std::string d = dir.file("d");
    write_file(dir.file("words.txt"), "dirty\nroom\nor\ntory\nrid\nmo\n");
    ASSERT_EQ(0, run_program(MKDICT_PATH, {"build", "-o", d, dir.file("words.txt")}, dir.path()).status);
    const auto run = [&](const ContainCase& c) {
        std::vector<std::string> args = {"-w", "3", "-d", d, "dormitory"};
        args.insert(args.begin(), c.options.begin(), c.options.end());
        return run_program(MUDDLE_PHRASE_PATH, args, dir.path());
    };
    std::vector<RunResult> with_file;
    for (const ContainCase& c : cases)
        with_file.push_back(run(c));
    std::filesystem::remove(d + "/mkdict.signatures");
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].out);
        EXPECT_EQ(cases[i].out, with_file[i].out);
        EXPECT_EQ(run(cases[i]).out, with_file[i].out);
        EXPECT_EQ("", with_file[i].err);
        EXPECT_EQ(0, with_file[i].status);
    }
}

// A signature file damaged in place, its size kept, gives wrong words at
// worst, and never a read outside it: every byte changed in turn.
TEST(PhraseSignatures, ADamagedFileNeverEndsTheRun)
{
    TempDir dir;
    const std::string d = dir.file("d");
    write_file(dir.file("words.txt"), "listen\nsilent\nlit\nens\nnest\ni\nisle\n");
    ASSERT_EQ(0, run_program(MKDICT_PATH, {"build", "-o", d, dir.file("words.txt")}, dir.path()).status);
    const std::string bytes = contents_of(d + "/mkdict.signatures");
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        std::string damaged = bytes;
        damaged[at] = static_cast<char>(damaged[at] ^ (at % 2 == 0 ? 0xff : 0x41));
        write_file(d + "/mkdict.signatures", damaged);
        const std::string words = std::to_string(1 + at % 3);
        const RunResult r =
            run_program(MUDDLE_PHRASE_PATH, {"-w", words, "-d", d, "listen", "nest"}, dir.path());
        ASSERT_EQ(0, r.status) << "byte " << at << ", -w " << words << ": " << r.err;
    }
}

} // namespace
