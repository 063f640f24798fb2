// Command-line tests of mkdict: run the built binary in a temporary
// directory and compare standard output, standard error, exit status and the
// files it leaves, byte for byte; then run the programs on what it wrote.

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <vector>

#include <gtest/gtest.h>

#include "tests/fixture.h"

namespace {

using namespace std::string_literals;
using Names = std::vector<std::string>;

struct Result {
    std::string out;
    std::string err;
    int status;
};

std::string quoted(const std::string& arg)
{
    std::string text = "'";
    for (char c : arg)
        text += c == '\'' ? "'\\''"s : std::string(1, c);
    return text + "'";
}

std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs `program` with `args` in `dir`, `input` on standard input; standard
// output goes to `out_path` when one is given.
Result run(const std::string& dir, const std::string& program, const Names& args,
           const std::string& input = "", const std::string& out_path = "")
{
    TempDir io;
    write_file(io.file("in"), input);
    const std::string out = out_path.empty() ? io.file("out") : out_path;
    std::string command = "cd " + quoted(dir) + " && " + quoted(program);
    for (const std::string& arg : args)
        command += " " + quoted(arg);
    command += " <" + quoted(io.file("in")) + " >" + quoted(out) + " 2>" + quoted(io.file("err"));
    const int status = std::system(command.c_str());
    return {read_file(io.file("out")), read_file(io.file("err")),
            WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

Result mkdict(const std::string& dir, const Names& args, const std::string& input = "")
{
    return run(dir, MKDICT_PATH, args, input);
}

// The names in `dir`, sorted.
Names entries(const std::string& dir)
{
    Names names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

const Names ALL_LENGTHS = {"size10.dic", "size2.dic", "size3.dic", "size4.dic", "size5.dic",
                           "size6.dic",  "size7.dic", "size8.dic", "size9.dic"};

TEST(MkdictBuild, WritesEveryLengthFromStandardInput)
{
    TempDir dir;
    const std::string input = "listen\n"
                              "Silent\n" // upper case
                              "don't\n"  // apostrophe
                              "a\n"      // one letter
                              "enlist\n"
                              "listen\n"      // duplicate
                              "tinsel\r\n"    // CRLF
                              "  inlets \t\n" // blanks around
                              "caf\xc3\xa9\n" // accented letter
                              "abcdefghijk\n" // eleven letters: size11.dic
                              "\n"            // blank, not counted
                              "no";           // last line without a line end
    const Result r = mkdict(dir.path(), {"build"}, input);
    EXPECT_EQ(0, r.status);
    EXPECT_EQ("", r.out);
    EXPECT_EQ("size2.dic         1\n"
              "size3.dic         0\n"
              "size4.dic         0\n"
              "size5.dic         0\n"
              "size6.dic         4\n"
              "size7.dic         0\n"
              "size8.dic         0\n"
              "size9.dic         0\n"
              "size10.dic        0\n"
              "size11.dic        1\n"
              "total             6\n"
              "skipped: 1 with upper case, 2 with other characters, 1 too short or too long, 1 duplicates\n",
              r.err);
    Names written = ALL_LENGTHS;
    written.insert(written.begin() + 1, "size11.dic");
    EXPECT_EQ(written, entries(dir.path())); // every length, no temporary file left
    EXPECT_EQ("\x1b\x00no"s, read_file(dir.file("size2.dic")));
    EXPECT_EQ(dictionary_record("abcdefghijk"), read_file(dir.file("size11.dic")));
    EXPECT_EQ(dictionary_record("listen") + dictionary_record("enlist") + dictionary_record("tinsel") +
                  dictionary_record("inlets"),
              read_file(dir.file("size6.dic")));
    for (const char* empty :
         {"size3.dic", "size4.dic", "size5.dic", "size7.dic", "size8.dic", "size9.dic", "size10.dic"}) {
        SCOPED_TRACE(empty);
        EXPECT_EQ("", read_file(dir.file(empty)));
    }
}

TEST(MkdictBuild, FoldsCaseAndKeepsDuplicatesWhenAsked)
{
    TempDir dir;
    write_file(dir.file("names.txt"), "Anna\nnaan\nanna\nNaan\n");
    const Result r = mkdict(dir.path(), {"build", "-f", "-d", "-o", "out", "names.txt"});
    EXPECT_EQ(0, r.status);
    EXPECT_EQ(dictionary_record("anna") + dictionary_record("naan") + dictionary_record("anna") +
                  dictionary_record("naan"),
              read_file(dir.file("out/size4.dic")));
    const Result folded = mkdict(dir.path(), {"build", "--fold-case", "-o", "once", "names.txt"});
    EXPECT_EQ(0, folded.status);
    EXPECT_EQ(dictionary_record("anna") + dictionary_record("naan"), read_file(dir.file("once/size4.dic")));
}

TEST(MkdictBuild, ListingGivesTheKeptWordsInOrderAndRebuildsTheSameFiles)
{
    TempDir dir;
    write_file(dir.file("one.txt"), "zebra\nox\nquartz\nabcdefghij\nab\n");
    write_file(dir.file("two.txt"), "Proper\nox\nyak\nwaltz\n");
    ASSERT_EQ(0, mkdict(dir.path(), {"build", "-o", "d", "one.txt", "two.txt"}).status);
    Names files;
    for (int length = 2; length <= 10; ++length)
        files.push_back("d/size" + std::to_string(length) + ".dic");
    Names list_args = {"list"};
    list_args.insert(list_args.end(), files.begin(), files.end());
    const Result listed = mkdict(dir.path(), list_args);
    EXPECT_EQ(0, listed.status);
    EXPECT_EQ("", listed.err);
    EXPECT_EQ("ox\nab\nyak\nzebra\nwaltz\nquartz\nabcdefghij\n", listed.out);

    ASSERT_EQ(0, mkdict(dir.path(), {"build", "-o", "again", "-"}, listed.out).status);
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        EXPECT_EQ(read_file(dir.file(file)), read_file(dir.file("again/" + file.substr(2))));
    }
}

TEST(MkdictBuild, TheProgramsFindTheAnagramsInWhatItWrites)
{
    TempDir dir;
    const std::string words = "tinsel\nlisten\nLentils\nenlist\nnet\nto\ninlets\nsilent\nsentinels\n";
    ASSERT_EQ(0, mkdict(dir.path(), {"build", "-o", "full"}, words).status);
    ASSERT_EQ(0, mkdict(dir.path(), {"build", "-o", "small", "--max-length", "8"}, words).status);
    const std::string anagrams = "tinsel\nlisten\nenlist\ninlets\nsilent\n"; // file order
    const Result muddle = run(dir.file("full"), MUDDLE_PATH, {"listen"});
    EXPECT_EQ(anagrams, muddle.out);
    EXPECT_EQ(0, muddle.status);
    const Result small = run(dir.file("small"), MUDDLE_SMALL_PATH, {"silent"});
    EXPECT_EQ(anagrams, small.out);
    EXPECT_EQ(0, small.status);
    // gleaner opens every length below the word's, empty ones included.
    const Result gleaner = run(dir.file("full"), GLEANER_PATH, {"tone"});
    EXPECT_EQ("net\nto\n", gleaner.out);
    EXPECT_EQ(0, gleaner.status);
}

TEST(MkdictBuild, ShorterMaximumRemovesLongerFilesOfAnEarlierBuild)
{
    TempDir dir;
    write_file(dir.file("size9.dic"), dictionary_record("sentinels"));
    write_file(dir.file("size10.dic"), "");
    write_file(dir.file("notes.txt"), "mine");
    const Result r = mkdict(dir.path(), {"build", "-m", "8"}, "to\n");
    EXPECT_EQ(0, r.status);
    EXPECT_EQ((Names{"notes.txt", "size2.dic", "size3.dic", "size4.dic", "size5.dic", "size6.dic",
                     "size7.dic", "size8.dic"}),
              entries(dir.path()));
    EXPECT_EQ("size2.dic         1\n"
              "size3.dic         0\n"
              "size4.dic         0\n"
              "size5.dic         0\n"
              "size6.dic         0\n"
              "size7.dic         0\n"
              "size8.dic         0\n"
              "total             1\n"
              "skipped: 0 with upper case, 0 with other characters, 0 too short or too long, 0 duplicates\n"
              "mkdict: note: muddle and gleaner need every length up to 10 (muddle-small up to 8); "
              "this dictionary stops at 8\n",
              r.err);
}

struct FailureCase {
    const char* name;
    Names files; // written before the run, "NAME" or "NAME/" for a directory
    Names args;
    const char* err;
};

const FailureCase FAILURE_CASES[] = {
    // Every input is read before anything is written.
    {"missing input",
     {"good.txt"},
     {"build", "-o", "out", "good.txt", "missing.txt"},
     "mkdict: missing.txt: No such file or directory\n"},
    {"input is a directory", {"lists/"}, {"build", "lists"}, "mkdict: lists: Is a directory\n"},
    {"output is a file",
     {"good.txt", "out"},
     {"build", "-o", "out", "good.txt"},
     "mkdict: out: Not a directory\n"},
    {"output under a file",
     {"good.txt", "out"},
     {"build", "-o", "out/sub", "good.txt"},
     "mkdict: out/sub: Not a directory\n"},
    // Found after every file is written under its temporary name: none is
    // renamed, and the temporary files go.
    {"name taken by a directory",
     {"good.txt", "size2.dic", "size5.dic/"},
     {"build", "good.txt"},
     "mkdict: ./size5.dic: Is a directory\n"},
    {"no command", {}, {}, "mkdict: missing command\nTry 'mkdict --help'.\n"},
    {"bad length",
     {},
     {"build", "-m", "65"},
     "mkdict: option '--max-length' wants a length from 2 to 64, not '65'\nTry 'mkdict --help'.\n"},
};

TEST(MkdictBuild, FailuresLeaveNoDictionaryFileBehind)
{
    for (const FailureCase& c : FAILURE_CASES) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        for (const std::string& name : c.files) {
            if (name.back() == '/')
                std::filesystem::create_directory(dir.file(name));
            else
                write_file(dir.file(name), name == "good.txt" ? "word\n" : "old " + name);
        }
        const Names before = entries(dir.path());
        const Result r = mkdict(dir.path(), c.args);
        EXPECT_EQ(1, r.status);
        EXPECT_EQ("", r.out);
        EXPECT_EQ(c.err, r.err);
        EXPECT_EQ(before, entries(dir.path()));
        for (const std::string& name : c.files) {
            if (name.back() != '/' && name != "good.txt") {
                EXPECT_EQ("old " + name, read_file(dir.file(name))); // untouched
            }
        }
    }
}

TEST(MkdictCheck, ReportsAWholeDictionaryAndSucceeds)
{
    TempDir dir;
    ASSERT_EQ(0, mkdict(dir.path(), {"build", "-d"}, "to\nnet\nten\nnet\nabcdefghij\n").status);
    const Result r = mkdict(dir.path(), {"check"});
    EXPECT_EQ("file        records  partial  bad-sum bad-byte duplicates\n"
              "size2.dic         1        0        0        0          0\n"
              "size3.dic         3        0        0        0          1\n" // duplicates are allowed
              "size4.dic         0        0        0        0          0\n"
              "size5.dic         0        0        0        0          0\n"
              "size6.dic         0        0        0        0          0\n"
              "size7.dic         0        0        0        0          0\n"
              "size8.dic         0        0        0        0          0\n"
              "size9.dic         0        0        0        0          0\n"
              "size10.dic        1        0        0        0          0\n",
              r.out);
    EXPECT_EQ("", r.err);
    EXPECT_EQ(0, r.status);
}

struct DamageCase {
    const char* name;
    const char* file;  // the file damaged in a whole dictionary
    std::string bytes; // its contents; empty: the file is removed
    const char* row;   // its line of the report
    const char* err;
};

const std::string WHOLE = "file        records  partial  bad-sum bad-byte duplicates\n"
                          "size2.dic         2        0        0        0          0\n"
                          "size3.dic         1        0        0        0          0\n"
                          "size4.dic         1        0        0        0          0\n"
                          "size5.dic         1        0        0        0          0\n"
                          "size6.dic         1        0        0        0          0\n"
                          "size7.dic         0        0        0        0          0\n"
                          "size8.dic         0        0        0        0          0\n"
                          "size9.dic         0        0        0        0          0\n"
                          "size10.dic        0        0        0        0          0\n";

const char* const ONE_PROBLEM = "mkdict: d: 1 of 9 files have problems\n";

const DamageCase DAMAGE_CASES[] = {
    {"partial record", "size3.dic",
     dictionary_record("cab") + "\x03\x00"s
                                "ca",
     "size3.dic         1        4        0        0          0\n", ONE_PROBLEM},
    {"wrong letter sum", "size4.dic",
     dictionary_record("tide") + "\x20\x00"s
                                 "nest", // nest sums to 54
     "size4.dic         2        0        1        0          0\n", ONE_PROBLEM},
    {"byte outside a to z", "size5.dic",
     dictionary_record("abcde") + "\x0a\x00"s
                                  "abCde",
     "size5.dic         2        0        0        1          0\n", ONE_PROBLEM},
    {"missing length", "size9.dic", "", "size9.dic   missing\n", ONE_PROBLEM},
    // Duplicates are reported, and the check still passes.
    {"duplicate", "size6.dic", dictionary_record("listen") + dictionary_record("listen"),
     "size6.dic         2        0        0        0          1\n", ""},
};

TEST(MkdictCheck, FindsEveryKindOfDamage)
{
    for (const DamageCase& c : DAMAGE_CASES) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string d = dir.file("d");
        std::filesystem::create_directory(d);
        write_dictionaries(d, {"to", "ab", "cab", "tide", "abcde", "listen"}, 10);
        if (c.bytes.empty())
            std::filesystem::remove(d + "/" + c.file);
        else
            write_file(d + "/" + c.file, c.bytes);
        std::string expected = WHOLE;
        const std::string::size_type row = expected.find(std::string(c.file) + " ");
        expected.replace(row, expected.find('\n', row) + 1 - row, c.row);
        const Result r = mkdict(dir.path(), {"check", "d"});
        EXPECT_EQ(expected, r.out);
        EXPECT_EQ(c.err, r.err);
        EXPECT_EQ(c.err[0] == '\0' ? 0 : 1, r.status);
    }
}

TEST(MkdictCheck, CountsTheFilesWithProblemsUpToTheLengthGiven)
{
    TempDir dir;
    const std::string d = dir.file("d");
    std::filesystem::create_directory(d);
    write_dictionaries(d, {"to"}, 8);
    write_file(d + "/size2.dic", dictionary_record("to") + "x");
    write_file(d + "/size3.dic", "\x00\x00"s
                                 "cab");
    const Result r = mkdict(dir.path(), {"check", "d"});
    EXPECT_EQ("mkdict: d: 4 of 9 files have problems\n", r.err); // size9.dic and size10.dic are missing
    EXPECT_EQ(1, r.status);
    // muddle-small reads up to size8.dic.
    const Result small = mkdict(dir.path(), {"check", "--max-length", "8", "d"});
    EXPECT_EQ("mkdict: d: 2 of 7 files have problems\n", small.err);
    EXPECT_EQ(8, std::count(small.out.begin(), small.out.end(), '\n')); // the header, then 2 to 8
    write_file(d + "/size2.dic", dictionary_record("to"));
    write_file(d + "/size3.dic", dictionary_record("cab"));
    EXPECT_EQ(0, mkdict(dir.path(), {"check", "-m", "8", "d"}).status);
}

TEST(MkdictCheck, FailsOnAMissingDirectory)
{
    TempDir dir;
    const Result r = mkdict(dir.path(), {"check", "nowhere"});
    EXPECT_EQ(1, r.status);
    EXPECT_EQ("", r.out);
    EXPECT_EQ("mkdict: nowhere: No such file or directory\n", r.err);
}

TEST(MkdictList, PrintsWholeRecordsOfFilesNamedOrOfTheLengthGiven)
{
    TempDir dir;
    write_file(dir.file("size3.dic"), dictionary_record("cab") + dictionary_record("ten") +
                                          "\x03\x00"s
                                          "c");
    write_file(dir.file("words.bin"), dictionary_record("to") + dictionary_record("on"));
    const Result named = mkdict(dir.path(), {"list", "size3.dic"});
    EXPECT_EQ("cab\nten\n", named.out); // the trailing partial record is passed over
    EXPECT_EQ(0, named.status);
    const Result given = mkdict(dir.path(), {"list", "-l", "2", "words.bin"});
    EXPECT_EQ("to\non\n", given.out);
    EXPECT_EQ(0, given.status);
}

struct ListFailureCase {
    const char* name;
    Names args;
    const char* err;
};

const ListFailureCase LIST_FAILURES[] = {
    {"unknown length",
     {"list", "words.bin"},
     "mkdict: words.bin: not named size2.dic to size64.dic; give the word length with --length\n"},
    {"missing file", {"list", "d/size4.dic"}, "mkdict: d/size4.dic: No such file or directory\n"},
};

TEST(MkdictList, FailsOnFilesItCannotRead)
{
    TempDir dir;
    write_file(dir.file("words.bin"), dictionary_record("to"));
    for (const ListFailureCase& c : LIST_FAILURES) {
        SCOPED_TRACE(c.name);
        const Result r = mkdict(dir.path(), c.args);
        EXPECT_EQ("", r.out);
        EXPECT_EQ(c.err, r.err);
        EXPECT_EQ(1, r.status);
    }
}

TEST(Mkdict, ReportsAnOutputThatCannotBeWritten)
{
    TempDir dir;
    write_file(dir.file("size2.dic"), dictionary_record("to"));
    const Result r = run(dir.path(), MKDICT_PATH, {"list", "size2.dic"}, "", "/dev/full");
    EXPECT_EQ("mkdict: cannot write standard output\n", r.err);
    EXPECT_EQ(1, r.status);
}

TEST(Mkdict, HelpGoesToStandardOutput)
{
    TempDir dir;
    for (const Names& args : {Names{"--help"}, Names{"build", "-h"}}) {
        const Result r = mkdict(dir.path(), args);
        EXPECT_EQ(0, r.status);
        EXPECT_EQ("", r.err);
        EXPECT_EQ(0u, r.out.rfind("Usage: mkdict build [-o DIR]", 0));
    }
    EXPECT_EQ(Names{}, entries(dir.path()));
}

} // namespace
