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

// What one run of a program left behind: both of its streams, byte for byte, and its exit status.
// A stream that run() was told to send to some other path is empty here.
struct Result {
    std::string out;
    std::string err;
    // -1 when the shell that started the program did not exit normally. A real exit status is 0 to
    // 255, so -1 fails a comparison with 0 as well as one with 1.
    int status;
};

// Makes one shell word of `arg`, for the command line that run() puts together. Between single
// quotes the shell takes each character literally except the quote itself, so a quote closes the
// quoted part, adds an escaped quote and opens a new part: don't becomes 'don'\''t'. An empty
// argument becomes '' and so still counts as an argument.
std::string quoted(const std::string& arg)
{
    std::string text = "'";
    for (char c : arg)
        text += c == '\'' ? "'\\''"s : std::string(1, c);
    return text + "'";
}

// Binary mode and stream-buffer iterators, which skip no white space, bring zero bytes and line
// ends through unchanged. A file that cannot be opened gives an empty string, as an empty file
// does; entries() or std::filesystem::exists() tells the two apart.
std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs `program` with `args` in `dir`, `input` on standard input; standard
// output goes to `out_path` and standard error to `err_path` when given.
Result run(const std::string& dir, const std::string& program, const Names& args,
           const std::string& input = "", const std::string& out_path = "", const std::string& err_path = "")
{
    // The captured streams get a directory of their own, apart from `dir`, so that entries() on
    // `dir` shows what the program made and nothing of the test's.
    TempDir io;
    write_file(io.file("in"), input);
    const std::string out = out_path.empty() ? io.file("out") : out_path;
    const std::string err = err_path.empty() ? io.file("err") : err_path;
    // The && keeps the program from running in the wrong directory when the cd fails. The
    // redirections belong to the program and are opened after the cd, so a relative `out_path`
    // would be looked up in `dir`; /dev/full, which the tests pass, is absolute.
    std::string command = "cd " + quoted(dir) + " && " + quoted(program);
    for (const std::string& arg : args)
        command += " " + quoted(arg);
    command += " <" + quoted(io.file("in")) + " >" + quoted(out) + " 2>" + quoted(err);
    const int status = std::system(command.c_str());
    // With `out_path` or `err_path` given, the file asked for here was never made, and read_file()
    // returns an empty string for it. system() gives a wait status rather than an exit status, so
    // it has to be unpacked before it can be compared with 0 or 1.
    return {read_file(io.file("out")), read_file(io.file("err")),
            WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

// Runs mkdict with both streams captured. `input` is empty by default, so a build that reads
// standard input meets its end at once instead of waiting for the terminal.
Result mkdict(const std::string& dir, const Names& args, const std::string& input = "")
{
    return run(dir, MKDICT_PATH, args, input);
}

// `text` with its one `from` replaced by `to`.
std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    // `from` must occur in `text`: otherwise find() gives npos, and replace() throws
    // std::out_of_range for a start past the end. `text` is a copy, so the constants that the
    // tables pass in stay whole.
    return text.replace(text.find(from), from.size(), to);
}

// The names in `dir`, sorted.
Names entries(const std::string& dir)
{
    Names names;
    // Files, directories and symbolic links are all listed, by name alone and without following
    // links, so a directory that ought to have been left alone shows up here too. The entries .
    // and .. are not among them.
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    // A directory is read in no set order. The sort goes byte by byte, not by number: size10.dic
    // comes before size2.dic because '1' is below '2', and size1.dic before size10.dic because '.'
    // is below '0'. Expected lists must be written in this order.
    std::sort(names.begin(), names.end());
    return names;
}

// The lengths that a build without a maximum writes even when they are empty, in the order of
// entries(), hence size10.dic first. Tests insert further names at their sorted places.
const Names ALL_LENGTHS = {"size10.dic", "size2.dic", "size3.dic", "size4.dic", "size5.dic",
                           "size6.dic",  "size7.dic", "size8.dic", "size9.dic"};

// One list with a line for each way in which build treats its input, checked in the summary, the
// directory, the build record and the bytes of the files. The 12 lines add up as 7 words kept, 4
// skipped and 1 blank line that is not counted.
TEST(MkdictBuild, WritesEveryLengthFromStandardInput)
{
    TempDir dir;
    const std::string input = "listen\n"
                              "Silent\n" // upper case
                              "don't\n"  // apostrophe
                              "a\n"      // one letter: size1.dic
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
    // The 7 kept are a, no, abcdefghijk and four words of six letters. Silent is the one with
    // upper case, don't and the accented word are the two with other characters, and the second
    // listen is the duplicate. The lines stop at size11.dic, the length of the longest word kept.
    EXPECT_EQ("size1.dic         1\n"
              "size2.dic         1\n"
              "size3.dic         0\n"
              "size4.dic         0\n"
              "size5.dic         0\n"
              "size6.dic         4\n"
              "size7.dic         0\n"
              "size8.dic         0\n"
              "size9.dic         0\n"
              "size10.dic        0\n"
              "size11.dic        1\n"
              "total             7\n"
              "skipped: 1 with upper case, 2 with other characters, 0 too short or too long, 1 duplicates\n",
              r.err);
    // The inserts depend on their order. size1.dic goes before size10.dic, which makes index 2 the
    // place right after size10.dic, where size11.dic belongs. The two mkdict names come last
    // because they go in front of everything, 'm' being below 's'.
    Names written = ALL_LENGTHS;
    written.insert(written.begin(), "size1.dic");
    written.insert(written.begin() + 2, "size11.dic");
    written.insert(written.begin(), {"mkdict.build", "mkdict.signatures"});
    EXPECT_EQ(written, entries(dir.path())); // every length, no temporary file left
    // Each size is the number of records times the length plus 2 bytes of header: 4 * 8 = 32 for
    // size6.dic, 1 * 13 = 13 for size11.dic. Files stand in order of length, not of name. The size
    // of the signatures is taken from the file itself, and the record does not list its own name.
    EXPECT_EQ("mkdict build record 1\n"
              "size1.dic 3\n"
              "size2.dic 4\n"
              "size3.dic 0\n"
              "size4.dic 0\n"
              "size5.dic 0\n"
              "size6.dic 32\n"
              "size7.dic 0\n"
              "size8.dic 0\n"
              "size9.dic 0\n"
              "size10.dic 0\n"
              "size11.dic 13\n"
              "mkdict.signatures " +
                  std::to_string(read_file(dir.file("mkdict.signatures")).size()) +
                  "\n"
                  "end\n",
              read_file(dir.file("mkdict.build")));
    // Written out in bytes, so that the format is tested without the help of dictionary_record().
    // Letters count from a = 0, which makes n + o = 13 + 14 = 27 = 0x1b, low byte first. The s
    // suffix keeps the zero byte; a plain literal turned into a string would end at it.
    EXPECT_EQ("\x1b\x00no"s, read_file(dir.file("size2.dic")));
    EXPECT_EQ(dictionary_record("a"), read_file(dir.file("size1.dic")));
    EXPECT_EQ(dictionary_record("abcdefghijk"), read_file(dir.file("size11.dic")));
    // Input order, not alphabetical order, in which enlist would come first. The programs print
    // their matches in file order, so this order is what a user sees.
    EXPECT_EQ(dictionary_record("listen") + dictionary_record("enlist") + dictionary_record("tinsel") +
                  dictionary_record("inlets"),
              read_file(dir.file("size6.dic")));
    for (const char* empty :
         {"size3.dic", "size4.dic", "size5.dic", "size7.dic", "size8.dic", "size9.dic", "size10.dic"}) {
        SCOPED_TRACE(empty);
        // A missing file would read as empty too; that these exist was shown by the comparison
        // with entries() above.
        EXPECT_EQ("", read_file(dir.file(empty)));
    }
}

// Case is folded before repeats are looked for, so Anna and anna are one word. With -d all 4 lines
// become records; without it the second anna and Naan go, and 2 are left.
TEST(MkdictBuild, FoldsCaseAndKeepsDuplicatesWhenAsked)
{
    TempDir dir;
    write_file(dir.file("names.txt"), "Anna\nnaan\nanna\nNaan\n");
    // The file names are relative to the temporary directory, since run() changes into it first.
    // The output directory does not exist yet and is made by the build.
    const Result r = mkdict(dir.path(), {"build", "-f", "-d", "-o", "out", "names.txt"});
    EXPECT_EQ(0, r.status);
    EXPECT_EQ(dictionary_record("anna") + dictionary_record("naan") + dictionary_record("anna") +
                  dictionary_record("naan"),
              read_file(dir.file("out/size4.dic")));
    const Result folded = mkdict(dir.path(), {"build", "--fold-case", "-o", "once", "names.txt"});
    EXPECT_EQ(0, folded.status);
    EXPECT_EQ(dictionary_record("anna") + dictionary_record("naan"), read_file(dir.file("once/size4.dic")));
}

// Builds from two lists, lists the result and builds from that listing: both dictionaries must be
// the same byte for byte, which ties build and list together without a fixed expectation of the
// format.
TEST(MkdictBuild, ListingGivesTheKeptWordsInOrderAndRebuildsTheSameFiles)
{
    TempDir dir;
    write_file(dir.file("one.txt"), "zebra\nox\nquartz\nabcdefghij\nab\n");
    write_file(dir.file("two.txt"), "Proper\nox\nyak\nwaltz\n");
    ASSERT_EQ(0, mkdict(dir.path(), {"build", "-o", "d", "one.txt", "two.txt"}).status);
    Names files;
    // Gathered in order of length, which is also the order of the printed words, since list takes
    // its files in the order given.
    for (int length = 2; length <= 10; ++length)
        files.push_back("d/size" + std::to_string(length) + ".dic");
    Names list_args = {"list"};
    list_args.insert(list_args.end(), files.begin(), files.end());
    const Result listed = mkdict(dir.path(), list_args);
    EXPECT_EQ(0, listed.status);
    EXPECT_EQ("", listed.err);
    // Within a length the words follow the input across both lists: zebra from the first, then
    // waltz from the second. Proper goes for its capital and the second ox as a repeat, so 7 of
    // the 9 lines come back.
    EXPECT_EQ("ox\nab\nyak\nzebra\nwaltz\nquartz\nabcdefghij\n", listed.out);

    // The listing is grouped by length and so differs from the order of the original lists. That
    // does no harm, since a file depends only on the order among words of its own length.
    ASSERT_EQ(0, mkdict(dir.path(), {"build", "-o", "again", "-"}, listed.out).status);
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        // substr(2) takes off the leading "d/", so that the same name is looked up under again/.
        EXPECT_EQ(read_file(dir.file(file)), read_file(dir.file("again/" + file.substr(2))));
    }
}

// Tests the files against the programs that read them instead of against a helper of the tests.
// Each program is started in the directory of its dictionary, because it looks for the files in
// the current directory.
TEST(MkdictBuild, TheProgramsFindTheAnagramsInWhatItWrites)
{
    TempDir dir;
    // Lentils is skipped for its capital, although it has seven letters and could not match listen
    // anyway. sentinels has nine, so the build with --max-length 8 leaves it out while the full
    // one keeps it.
    const std::string words = "tinsel\nlisten\nLentils\nenlist\nnet\nto\ninlets\nsilent\nsentinels\n";
    ASSERT_EQ(0, mkdict(dir.path(), {"build", "-o", "full"}, words).status);
    ASSERT_EQ(0, mkdict(dir.path(), {"build", "-o", "small", "--max-length", "8"}, words).status);
    // Both programs must print the same five words. The word asked for is among them, since it is
    // in the dictionary like the others.
    const std::string anagrams = "tinsel\nlisten\nenlist\ninlets\nsilent\n"; // file order
    const Result muddle = run(dir.file("full"), MUDDLE_PATH, {"listen"});
    EXPECT_EQ(anagrams, muddle.out);
    EXPECT_EQ(0, muddle.status);
    const Result small = run(dir.file("small"), MUDDLE_SMALL_PATH, {"silent"});
    EXPECT_EQ(anagrams, small.out);
    EXPECT_EQ(0, small.status);
    // gleaner opens every length below the word's, empty ones included.
    const Result gleaner = run(dir.file("full"), GLEANER_PATH, {"tone"});
    // net comes from size3.dic and to from size2.dic. The longer words of the list cannot be made
    // from the letters of tone.
    EXPECT_EQ("net\nto\n", gleaner.out);
    EXPECT_EQ(0, gleaner.status);
}

// A dictionary must not mix two builds. The size9.dic and size10.dic put there beforehand lie
// above -m 8, and left in place they would give a program words that are not in the new list.
// notes.txt shows that a name outside mkdict's own stays.
TEST(MkdictBuild, ShorterMaximumRemovesLongerFilesOfAnEarlierBuild)
{
    TempDir dir;
    write_file(dir.file("size9.dic"), dictionary_record("sentinels"));
    write_file(dir.file("size10.dic"), "");
    write_file(dir.file("notes.txt"), "mine");
    const Result r = mkdict(dir.path(), {"build", "-m", "8"}, "to\n");
    EXPECT_EQ(0, r.status);
    EXPECT_EQ((Names{"mkdict.build", "mkdict.signatures", "notes.txt", "size2.dic", "size3.dic", "size4.dic",
                     "size5.dic", "size6.dic", "size7.dic", "size8.dic"}),
              entries(dir.path()));
    // Lengths 2 to 8 each have a line even at 0, but size1.dic has none, as no one-letter word was
    // kept. The note follows the counts because the maximum of 8 is below the 10 that two of the
    // programs need. It goes to standard error, and the build still succeeds.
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

// The same two words must come out of all three lists. Were the mark taken for part of the word,
// listen would be lost for its other characters; were a lone CR no line end, the second list would
// be one long line without a usable word.
TEST(MkdictBuild, ReadsListsWithAByteOrderMarkOrOnlyCrLineEnds)
{
    const char* const lists[] = {
        "\xef\xbb\xbflisten\nsilent\n", // the mark would cost the first word
        "listen\rsilent\r",             // a lone CR ends a line
        "\xef\xbb\xbflisten\r\nsilent", // both, and CRLF
    };
    for (const char* list : lists) {
        SCOPED_TRACE(list);
        TempDir dir;
        const Result r = mkdict(dir.path(), {"build"}, list);
        EXPECT_EQ(0, r.status);
        // Only the line that matters is looked for, since the rest of the summary is compared in
        // full elsewhere. Its line end is part of the search, so that a count such as 20 could not
        // pass for 2.
        EXPECT_NE(std::string::npos, r.err.find("size6.dic         2\n"));
        EXPECT_EQ(dictionary_record("listen") + dictionary_record("silent"),
                  read_file(dir.file("size6.dic")));
    }
}

// Three builds from one list, without folding, with accents folded, and with accents and case
// folded, show which words each option lets in and in what order they then stand.
TEST(MkdictBuild, FoldsAccentsWhenAskedSoThatTheProgramsFindTheWords)
{
    TempDir dir;
    // The literal is split after \x9f because a hex escape takes in all the hex digits that
    // follow, and the next letter, e, is one. No split is needed after \xaf, since v is no hex
    // digit.
    write_file(dir.file("words.txt"), "caf\xc3\xa9\nfade\nCaf\xc3\xa9\nna\xc3\xafve\nstra\xc3\x9f"
                                      "e\ncafe\n");
    const Result plain = mkdict(dir.path(), {"build", "-o", "plain", "words.txt"});
    EXPECT_EQ(0, plain.status);
    // Without folding, the bytes of the accented letters are outside a to z, so those four words
    // are skipped and fade and the plain cafe are left, in that order.
    EXPECT_EQ(dictionary_record("fade") + dictionary_record("cafe"), read_file(dir.file("plain/size4.dic")));
    const Result folded = mkdict(dir.path(), {"build", "--fold-accents", "-o", "folded", "words.txt"});
    EXPECT_EQ(0, folded.status);
    // Café folds to a capital and is skipped; the plain cafe is a duplicate.
    EXPECT_NE(std::string::npos, folded.err.find("skipped: 1 with upper case, 0 with other characters, 0 too "
                                                 "short or too long, 1 duplicates\n"));
    // The accented word on the first line now counts as cafe, so cafe stands before fade, the
    // reverse of the plain build. The last line of the list is then a repeat.
    EXPECT_EQ(dictionary_record("cafe") + dictionary_record("fade"), read_file(dir.file("folded/size4.dic")));
    EXPECT_EQ(dictionary_record("naive"), read_file(dir.file("folded/size5.dic")));
    // The length is counted after folding: the word has six letters as typed, but ß becomes two,
    // and it goes to size7.dic.
    EXPECT_EQ(dictionary_record("strasse"), read_file(dir.file("folded/size7.dic")));
    const Result both = mkdict(dir.path(), {"build", "-a", "-f", "-o", "both", "words.txt"});
    EXPECT_EQ(0, both.status);
    // With case folded as well, the capitalised line becomes cafe too. It is a repeat by then, so
    // the file comes out the same as with accents alone.
    EXPECT_EQ(read_file(dir.file("folded/size4.dic")), read_file(dir.file("both/size4.dic")));
    const Result muddle = run(dir.file("folded"), MUDDLE_PATH, {"face"});
    EXPECT_EQ("cafe\n", muddle.out);
    EXPECT_EQ(0, muddle.status);
}

// Above length 10 the files go as far as the longest word kept and no farther, gaps filled with
// empty files. Three more builds then try the upper limit, a lower maximum and a rebuild from a
// listing.
TEST(MkdictBuild, WritesLongerLengthsUpToTheLongestWordKept)
{
    TempDir dir;
    write_file(dir.file("size15.dic"), "old"); // an earlier build's longer lengths go ...
    write_file(dir.file("size64.dic"), "old");
    std::filesystem::create_directory(dir.file("size20.dic")); // ... its files only
    const std::string fourteen = "abcdefghijklmn";
    const std::string longest(64, 'z');
    // The last line is 64 times z and an a, 65 letters, one more than a dictionary can hold. It is
    // counted as too long and must not raise the longest length, which stays at 14.
    const std::string input = "ab\nabcdefghijkl\n" + fourteen + "\n" + longest + "a\n";
    const Result r = mkdict(dir.path(), {"build"}, input);
    EXPECT_EQ(0, r.status);
    // size11.dic and size13.dic hold nothing but are written all the same, so the lengths up to 14
    // run without a gap. The 3 words are ab and those of 12 and 14 letters.
    EXPECT_NE(std::string::npos, r.err.find("size10.dic        0\n"
                                            "size11.dic        0\n"
                                            "size12.dic        1\n"
                                            "size13.dic        0\n"
                                            "size14.dic        1\n"
                                            "total             3\n"
                                            "skipped: 0 with upper case, 0 with other characters, 1 too "
                                            "short or too long, 0 duplicates\n"));
    // size20.dic is the directory made above. It sorts between size2.dic and size3.dic, while
    // size15.dic and size64.dic, which were regular files, are gone.
    Names expected = {"mkdict.build", "mkdict.signatures", "size10.dic", "size11.dic",
                      "size12.dic",   "size13.dic",        "size14.dic", "size2.dic",
                      "size20.dic",   "size3.dic",         "size4.dic",  "size5.dic",
                      "size6.dic",    "size7.dic",         "size8.dic",  "size9.dic"};
    EXPECT_EQ(expected, entries(dir.path()));
    EXPECT_EQ(dictionary_record(fourteen), read_file(dir.file("size14.dic")));
    EXPECT_EQ("", read_file(dir.file("size13.dic")));

    // The longest length there is, and -m capping the lengths above 10.
    ASSERT_EQ(0, mkdict(dir.path(), {"build", "-o", "longest"}, longest + "\n").status);
    EXPECT_EQ(dictionary_record(longest), read_file(dir.file("longest/size64.dic")));
    const Result capped = mkdict(dir.path(), {"build", "-m", "12", "-o", "capped"}, input);
    EXPECT_EQ(0, capped.status);
    // With -m 12 the words of 14 and of 65 letters are both too long, so 2 are skipped and 2 kept,
    // and the longest file is size12.dic.
    EXPECT_NE(std::string::npos, capped.err.find("size12.dic        1\ntotal             2\n"
                                                 "skipped: 0 with upper case, 0 with other characters, 2 "
                                                 "too short or too long, 0 duplicates\n"));
    EXPECT_FALSE(std::filesystem::exists(dir.file("capped/size13.dic")));

    // Listed by name and built again, the files come out the same.
    const Result listed = mkdict(dir.path(), {"list", "size12.dic", "size14.dic"});
    EXPECT_EQ("abcdefghijkl\n" + fourteen + "\n", listed.out);
    // ab is added by hand, because only the two longer files were listed and size2.dic would
    // otherwise come out empty. size13.dic comes back as an empty file because a word of 14
    // letters is kept.
    ASSERT_EQ(0, mkdict(dir.path(), {"build", "-o", "again", "-"}, "ab\n" + listed.out).status);
    for (const char* name : {"size2.dic", "size12.dic", "size13.dic", "size14.dic"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(read_file(dir.file(name)), read_file(dir.file("again/"s + name)));
    }
}

// A run that has to end with status 1, nothing on standard output and exactly `err` on standard
// error, leaving its directory as the set-up made it.
struct FailureCase {
    const char* name;
    Names files; // made before the run: "NAME", "NAME/" for a directory, "NAME@TARGET" for a symbolic link
    Names args;
    const char* err;
};

// The two input files have fixed contents: good.txt holds one usable word, and bad.txt holds Word,
// w0rd and 65 times w, one line for each of the first three reasons to skip, hence the counts 1,
// 1, 1 and 0. The case that also names - reads an empty standard input, which adds nothing. With a
// dangling link the message names the link itself, even when the directory asked for lies below
// it.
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
    {"output a dangling link",
     {"good.txt", "out@nowhere"},
     {"build", "-o", "out", "good.txt"},
     "mkdict: out: a symbolic link to nowhere, which does not exist\n"},
    {"output under a dangling link",
     {"good.txt", "out@nowhere"},
     {"build", "-o", "out/sub", "good.txt"},
     "mkdict: out: a symbolic link to nowhere, which does not exist\n"},
    // Found when size5.dic is to be replaced: the renames of size2.dic to
    // size4.dic are undone, and the temporary files go.
    {"name taken by a directory",
     {"good.txt", "size2.dic", "size5.dic/"},
     {"build", "good.txt"},
     "mkdict: ./size5.dic: Is a directory\n"},
    // Nothing to write, so nothing is touched.
    {"no word kept",
     {"bad.txt", "size2.dic"},
     {"build", "bad.txt"},
     "skipped: 1 with upper case, 1 with other characters, 1 too short or too long, 0 duplicates\n"
     "mkdict: no word kept, nothing written to .\n"},
    {"no word kept, no directory made",
     {"bad.txt"},
     {"build", "-o", "new", "bad.txt", "-"},
     "skipped: 1 with upper case, 1 with other characters, 1 too short or too long, 0 duplicates\n"
     "mkdict: no word kept, nothing written to new\n"},
    {"no command", {}, {}, "mkdict: missing command\nTry 'mkdict --help'.\n"},
    {"bad length",
     {},
     {"build", "-m", "65"},
     "mkdict: option '-m' wants a length from 2 to 64, not '65'\nTry 'mkdict --help'.\n"},
};

// Each case sets up a fresh directory, runs mkdict once and compares the directory with what it
// was, first by names and then by the contents of the files that a failed build might have
// replaced.
TEST(MkdictBuild, FailuresLeaveNoDictionaryFileBehind)
{
    for (const FailureCase& c : FAILURE_CASES) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        for (const std::string& name : c.files) {
            // The @ is looked for first, so out@nowhere makes a link called out that points to
            // nowhere; the target need not exist for that. A final / makes a directory. Other
            // names than the two inputs get the text "old NAME", which is no dictionary but shows
            // whether a file was replaced.
            const std::string::size_type at = name.find('@');
            if (at != std::string::npos)
                std::filesystem::create_symlink(name.substr(at + 1), dir.file(name.substr(0, at)));
            else if (name.back() == '/')
                std::filesystem::create_directory(dir.file(name));
            else if (name == "good.txt" || name == "bad.txt")
                write_file(dir.file(name),
                           name == "good.txt" ? "word\n" : "Word\nw0rd\n" + std::string(65, 'w') + "\n");
            else
                write_file(dir.file(name), "old " + name);
        }
        // Taken after the set-up and before the run. An equal list afterwards rules out temporary
        // files, second names, a journal and a newly made output directory all at once.
        const Names before = entries(dir.path());
        const Result r = mkdict(dir.path(), c.args);
        EXPECT_EQ(1, r.status);
        EXPECT_EQ("", r.out);
        EXPECT_EQ(c.err, r.err);
        EXPECT_EQ(before, entries(dir.path()));
        for (const std::string& name : c.files) {
            // Directories and links have no text to compare, and the .txt files are inputs. What
            // remains, such as size2.dic and out, must still hold its old text. In the case with a
            // directory at size5.dic this is what shows that the earlier renames were undone and
            // not just stopped.
            if (name.find_first_of("/@") == std::string::npos && name.find(".txt") == std::string::npos) {
                EXPECT_EQ("old " + name, read_file(dir.file(name))); // untouched
            }
        }
    }
}

// Puts leftovers of killed builds beside names that merely resemble them, then runs one build,
// which has to tell the two groups apart by name and by kind of file.
TEST(MkdictBuild, RemovesWhatKilledBuildsLeftAndNothingElse)
{
    TempDir dir;
    // One of mkdict's own names, then .tmp- or .old-, then six characters. The build below writes
    // no length but 2, so size40.dic shows that leftovers go by what mkdict could have made, not
    // by what this build makes.
    const Names left = {
        "size2.dic.tmp-a1b2c3",
        "size40.dic.old-zzzzzz",
        "mkdict.build.old-000000",
        "mkdict.journal.tmp-9x9x9x",
    };
    // Each name misses the pattern in one point: a suffix of five characters, a base name that is
    // not mkdict's, and .bak- in place of .tmp- or .old-. Removing one of them would destroy a
    // user's file.
    const Names kept = {
        "notes.txt",
        "size2.dic.tmp-a1b2c",  // not a name that mkdict makes
        "words.txt.tmp-a1b2c3", // beside a file not mkdict's
        "size2.dic.bak-a1b2c3",
    };
    for (const std::string& name : left)
        write_file(dir.file(name), "left");
    for (const std::string& name : kept)
        write_file(dir.file(name), "kept");
    std::filesystem::create_directory(dir.file("size3.dic.tmp-a1b2c3")); // no file that a build makes
    ASSERT_EQ(0, mkdict(dir.path(), {"build", "-m", "2"}, "to\n").status);
    // -m 2 keeps the list of built files short. The kept names are appended and the whole is
    // sorted again, to match the order of entries().
    Names expected = {"mkdict.build", "mkdict.signatures", "size2.dic", "size3.dic.tmp-a1b2c3"};
    expected.insert(expected.end(), kept.begin(), kept.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, entries(dir.path()));
}

// Builds with a repeated word and two anagrams, so that records, duplicates, signatures and words
// each come to a different count, and none can stand in for another.
TEST(MkdictCheck, ReportsAWholeDictionaryAndSucceeds)
{
    TempDir dir;
    ASSERT_EQ(0, mkdict(dir.path(), {"build", "-d"}, "to\nnet\nten\nnet\nabcdefghij\n").status);
    const Result r = mkdict(dir.path(), {"check"});
    // size3.dic holds net, ten and net again: 3 records, 1 of them a duplicate. The signatures
    // count the repeated net once, so the 4 words are to, net, ten and abcdefghij.
    EXPECT_EQ("file        records  partial  bad-sum bad-byte duplicates\n"
              "size2.dic         1        0        0        0          0\n"
              "size3.dic         3        0        0        0          1\n" // duplicates are allowed
              "size4.dic         0        0        0        0          0\n"
              "size5.dic         0        0        0        0          0\n"
              "size6.dic         0        0        0        0          0\n"
              "size7.dic         0        0        0        0          0\n"
              "size8.dic         0        0        0        0          0\n"
              "size9.dic         0        0        0        0          0\n"
              "size10.dic        1        0        0        0          0\n"
              "mkdict.signatures 3 signatures, 4 words\n", // net and ten are one
              r.out);
    EXPECT_EQ("", r.err);
    EXPECT_EQ(0, r.status);
}

// One change to a file of a sound dictionary, and the single line of the report that it must
// alter. The lines of the dictionary files themselves stay as they were in all the cases.
struct SignatureDamageCase {
    const char* name;
    const char* file; // replaced by `bytes`, or removed when null
    // Gets the contents before the damage, so that a case can keep their size. It is a plain
    // function pointer, which a lambda converts to only when it captures nothing.
    std::string (*bytes)(const std::string& before);
    const char* row; // the signatures' line
};

// The first three cases leave the size of the file as it was, so the size in mkdict.build still
// agrees and the contents have to be compared. In the first, tan takes the place of net: 2 records
// of 5 bytes are 10 bytes before and after, and both records are well formed.
const SignatureDamageCase SIGNATURE_DAMAGE[] = {
    // the size kept, so only the contents tell
    {"a word changed in place", "size3.dic",
     [](const std::string&) { return dictionary_record("tan") + dictionary_record("ten"); },
     "mkdict.signatures does not match the dictionary files\n"},
    {"a letter of the signatures changed", "mkdict.signatures",
     [](const std::string& before) {
         std::string after = before;
         after[after.size() - 1] = 'x'; // the last letter of the last word
         return after;
     },
     "mkdict.signatures does not match the dictionary files\n"},
    {"not a signature file", "mkdict.signatures",
     [](const std::string& before) { return std::string(before.size(), 'x'); },
     "mkdict.signatures not a signature file that mkdict wrote\n"},
    {"removed", "mkdict.signatures", nullptr, "mkdict.signatures  missing\n"},
};

// Damages either a dictionary file or the signatures. Both have to be noticed in the line of the
// signatures, since it is the comparison of the two that fails.
TEST(MkdictCheck, ComparesTheSignaturesWithTheFilesByteForByte)
{
    for (const SignatureDamageCase& c : SIGNATURE_DAMAGE) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        // Built anew for each case, so that one case's damage does not reach the next. With -m 3
        // the build comes to size2.dic, size3.dic and the signatures, the 3 files counted below.
        ASSERT_EQ(0, mkdict(dir.path(), {"build", "-m", "3"}, "to\nnet\nten\n").status);
        if (c.bytes == nullptr)
            std::filesystem::remove(dir.file(c.file));
        else
            write_file(dir.file(c.file), c.bytes(read_file(dir.file(c.file))));
        // The maximum has to be given again: check looks for size2.dic to size10.dic by default
        // and would report the lengths from 4 up as missing.
        const Result r = mkdict(dir.path(), {"check", "-m", "3"});
        EXPECT_EQ(std::string("file        records  partial  bad-sum bad-byte duplicates\n"
                              "size2.dic         1        0        0        0          0\n"
                              "size3.dic         2        0        0        0          0\n") +
                      c.row,
                  r.out);
        // One problem even where size3.dic was the file changed, because its new records are sound
        // in themselves and only the signatures disagree.
        EXPECT_EQ("mkdict: .: 1 of 3 files have problems\n", r.err);
        EXPECT_EQ(1, r.status);
    }
}

// One file of a sound dictionary damaged, with the line of the report that then changes and the
// whole of standard error. An empty `err` stands for a check that passes.
struct DamageCase {
    const char* name;
    const char* file;  // the file damaged in a whole dictionary
    // As an empty string means removal, an empty file cannot be given as a case; it would be a
    // sound file without records anyway.
    std::string bytes; // its contents; empty: the file is removed
    const char* row;   // its line of the report
    const char* err;
};

// The report on the dictionary that FindsEveryKindOfDamage makes, before any damage: to and ab in
// size2.dic, one word each in lengths 3 to 6, and empty files above. It has no line for
// signatures, so the files counted are the 9 lengths from 2 to 10.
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

// The header bytes stand in a literal of their own because a hex escape would swallow letters such
// as c and a after it; the joined literal keeps the s suffix and with it the zero byte. ca lacks
// one letter, so 4 of the 5 bytes of a record are left over. For abCde the header says 0 + 1 + 2 +
// 3 + 4 = 10, the sum of abcde, so that the bad byte shows alone.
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

// Makes the same hand-written dictionary for each case, damages one file and expects the report of
// the sound dictionary with a single line exchanged.
TEST(MkdictCheck, FindsEveryKindOfDamage)
{
    for (const DamageCase& c : DAMAGE_CASES) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string d = dir.file("d");
        std::filesystem::create_directory(d);
        // The words are handed over without regard to length, and 10 is the longest file made, so
        // the lengths without a word are there as empty files.
        write_dictionaries(d, {"to", "ab", "cab", "tide", "abcde", "listen"}, 10);
        if (c.bytes.empty())
            std::filesystem::remove(d + "/" + c.file);
        else
            write_file(d + "/" + c.file, c.bytes);
        std::string expected = WHOLE;
        const std::string::size_type row = expected.find(std::string(c.file) + " ");
        // Exchanges one line, from the file's name through its line end, so the other lines must
        // come out unharmed by the damage next to them.
        expected.replace(row, expected.find('\n', row) + 1 - row, c.row);
        const Result r = mkdict(dir.path(), {"check", "d"});
        EXPECT_EQ(expected, r.out);
        EXPECT_EQ(c.err, r.err);
        // The duplicate is the one case with an empty `err`, and the one where the report changes
        // while the status stays 0.
        EXPECT_EQ(c.err[0] == '\0' ? 0 : 1, r.status);
    }
}

// Files that are missing and files that are damaged go into one count, and the maximum decides
// which lengths are part of it.
TEST(MkdictCheck, CountsTheFilesWithProblemsUpToTheLengthGiven)
{
    TempDir dir;
    const std::string d = dir.file("d");
    std::filesystem::create_directory(d);
    write_dictionaries(d, {"to"}, 8);
    // One byte more than a whole record of 4 makes a partial record. The size3.dic below has a
    // header of 0, while the letters of cab add up to 2 + 0 + 1 = 3.
    write_file(d + "/size2.dic", dictionary_record("to") + "x");
    write_file(d + "/size3.dic", "\x00\x00"s
                                 "cab");
    const Result r = mkdict(dir.path(), {"check", "d"});
    EXPECT_EQ("mkdict: d: 4 of 9 files have problems\n", r.err); // size9.dic and size10.dic are missing
    EXPECT_EQ(1, r.status);
    // muddle-small reads up to size8.dic.
    const Result small = mkdict(dir.path(), {"check", "--max-length", "8", "d"});
    // The two missing files lie above 8 and drop out of both numbers: 4 of 9 becomes 2 of 7.
    EXPECT_EQ("mkdict: d: 2 of 7 files have problems\n", small.err);
    EXPECT_EQ(8, std::count(small.out.begin(), small.out.end(), '\n')); // the header, then 2 to 8
    write_file(d + "/size2.dic", dictionary_record("to"));
    write_file(d + "/size3.dic", dictionary_record("cab"));
    // With both files repaired the check passes, although size9.dic and size10.dic are still
    // missing: beyond the maximum they are not asked for.
    EXPECT_EQ(0, mkdict(dir.path(), {"check", "-m", "8", "d"}).status);
}

// A file that cannot be read must not end the report: the lengths after it still get their lines,
// and the failure is told in the summary and the exit status.
TEST(MkdictCheck, ReportsLongerLengthsThereAndFilesItCannotReadAndGoesOn)
{
    TempDir dir;
    const std::string d = dir.file("d");
    ASSERT_EQ(0, mkdict(dir.path(), {"build", "-o", "d"}, "to\nabcdefghijkl\n").status);
    std::filesystem::remove(d + "/mkdict.build"); // checked as a dictionary made by hand
    std::filesystem::remove(d + "/size5.dic");
    std::filesystem::create_directories(d + "/size5.dic/sub"); // a directory ...
    std::filesystem::remove(d + "/size11.dic");
    // The link points to itself, so opening it fails with ELOOP, whose system text appears in the
    // expected line. A test for mere existence that follows links would take the file for missing.
    std::filesystem::create_symlink("size11.dic", d + "/size11.dic"); // ... and a loop of links
    write_file(d + "/size14.dic", "abc");                             // after a gap, with a partial record
    // The columns after a name that fills ten characters. Shorter names bring their own blank,
    // which is why it is "size3.dic " but "size10.dic".
    const std::string empty = "        0        0        0        0          0\n";
    const Result r = mkdict(dir.path(), {"check", "d"});
    EXPECT_EQ("file        records  partial  bad-sum bad-byte duplicates\n"
              "size2.dic         1        0        0        0          0\n"
              "size3.dic " +
                  empty + "size4.dic " + empty +
                  "size5.dic  unreadable (Is a directory)\n"
                  "size6.dic " +
                  empty + "size7.dic " + empty + "size8.dic " + empty + "size9.dic " + empty + "size10.dic" +
                  empty +
                  "size11.dic unreadable (Too many levels of symbolic links)\n"
                  "size12.dic        1        0        0        0          0\n"
                  "size14.dic        0        3        0        0          0\n"
                  "mkdict.signatures does not match: size5.dic\n",
              r.out);
    // The 13 are the nine lengths from 2 to 10, then 11, 12 and 14, and the signatures. size13.dic
    // is no problem, since without a record a longer length counts only when it is there. The 4
    // are size5.dic, size11.dic, the partial record of size14.dic and the signatures, which cannot
    // match without size5.dic.
    EXPECT_EQ("mkdict: d: 4 of 13 files have problems\n", r.err);
    EXPECT_EQ(1, r.status);
    // Up to 10 only, the longer files are not looked at.
    const Result ten = mkdict(dir.path(), {"check", "-m", "10", "d"});
    // Nine lengths and the signatures make 10. size5.dic and the signatures are the 2 problems
    // left.
    EXPECT_EQ("mkdict: d: 2 of 10 files have problems\n", ten.err);
}

// Follows one directory through three states: as built, with a file changed since, and without its
// build record. Two symbolic links put there before the build show which names the build takes
// over.
TEST(MkdictCheck, CountsTheFilesOfTheBuildByItsRecordAndLeavesOtherLinksAlone)
{
    TempDir dir;
    const std::string d = dir.file("d");
    std::filesystem::create_directory(d);
    write_file(dir.file("three.dic"), dictionary_record("cab"));
    write_file(dir.file("thirty.dic"), "abc"); // a partial record, were it counted
    // size3.dic is a length that the build writes, and size30.dic lies above its longest word of
    // 12 letters. Both links point out of the directory, so writing through one would change a
    // file elsewhere.
    std::filesystem::create_symlink("../three.dic", d + "/size3.dic");
    std::filesystem::create_symlink("../thirty.dic", d + "/size30.dic");
    ASSERT_EQ(0, mkdict(dir.path(), {"build", "-o", "d"}, "to\nten\nabcdefghijkl\n").status);
    // The link of a length written is replaced, not followed; the link above
    // the longest length is left as it is, and is no part of the build.
    EXPECT_FALSE(std::filesystem::is_symlink(d + "/size3.dic"));
    EXPECT_EQ(dictionary_record("ten"), read_file(d + "/size3.dic"));
    EXPECT_EQ(dictionary_record("cab"), read_file(dir.file("three.dic")));
    EXPECT_EQ("../thirty.dic", std::filesystem::read_symlink(d + "/size30.dic").string());
    EXPECT_EQ("abc", read_file(dir.file("thirty.dic")));
    const std::string empty = "        0        0        0        0          0\n";
    const std::string one = "        1        0        0        0          0\n";
    std::string rows = "file        records  partial  bad-sum bad-byte duplicates\n"
                       "size2.dic " +
                       one + "size3.dic " + one;
    for (int length = 4; length <= 9; ++length)
        rows += "size" + std::to_string(length) + ".dic " + empty;
    rows += "size10.dic" + empty + "size11.dic" + empty;
    const Result whole = mkdict(dir.path(), {"check", "d"});
    // The lengths 2 to 12 and the signatures pass, and size30.dic has no line, though a file of
    // that name can be opened: the build record does not list it.
    EXPECT_EQ(rows + "size12.dic" + one + "mkdict.signatures 3 signatures, 3 words\n", whole.out);
    EXPECT_EQ("", whole.err);
    EXPECT_EQ(0, whole.status);

    // A file of the build that changed size since is reported.
    write_file(d + "/size12.dic", dictionary_record("abcdefghijkl") + dictionary_record("abcdefghijkm"));
    const Result changed = mkdict(dir.path(), {"check", "d"});
    EXPECT_EQ(rows + "size12.dic  changed (28 bytes; the build wrote 14)\n"
                     "mkdict.signatures does not match: size12.dic\n",
              changed.out);
    // size12.dic and the signatures are the 2 problems, out of the 11 lengths from 2 to 12 and the
    // signatures.
    EXPECT_EQ("mkdict: d: 2 of 12 files have problems\n", changed.err);
    EXPECT_EQ(1, changed.status);

    // Without the record, every file there counts.
    std::filesystem::remove(d + "/mkdict.build");
    const Result unrecorded = mkdict(dir.path(), {"check", "d"});
    // Without a recorded size, size12.dic is a sound file of 2 records, and the signatures alone
    // still tell of the change. size30.dic now counts and is read through its link: 3 bytes are
    // less than one record of 32, so there are 0 records and 3 bytes over.
    EXPECT_EQ(rows + "size12.dic        2        0        0        0          0\n"
                     "size30.dic        0        3        0        0          0\n"
                     "mkdict.signatures does not match: size12.dic\n",
              unrecorded.out);
    // The link adds one file to the 12 from before. The problems are still 2, but different ones:
    // size30.dic in place of size12.dic, and the signatures.
    EXPECT_EQ("mkdict: d: 2 of 13 files have problems\n", unrecorded.err);
}

// A file under one of mkdict's own names whose contents it has to refuse, with the command that
// meets it and the message expected.
struct ForeignCase {
    const char* name;
    const char* file; // written into a whole dictionary with `bytes`
    const char* bytes;
    Names args;
    const char* err;
};

// mkdict acts on its own files only as far as it can read them as its own.
const ForeignCase FOREIGN_CASES[] = {
    {"record",
     "mkdict.build",
     "mkdict build record 1\nsize2.dic 4\n",
     {"check", "d"},
     "mkdict: d/mkdict.build: not a build record that mkdict wrote\n"},
    {"journal, checked",
     "mkdict.journal",
     "rename everything\n",
     {"check", "d"},
     "mkdict: d: a build was interrupted while putting its files in place; build into d again\n"},
    {"journal, built",
     "mkdict.journal",
     "mkdict journal 1\nwords.txt words.txt.tmp-a1b2c3 -\nend\n",
     {"build", "-o", "d", "-"},
     "mkdict: d/mkdict.journal: not a journal that mkdict wrote; the build it stands for is unknown\n"},
};

// The record breaks off before the line "end". The first journal is enough for check to report an
// interrupted build whatever it says. The second names words.txt, which is no file of a build:
// acting on it could put something else in the place of a user's file.
TEST(MkdictCheck, RefusesARecordOrJournalItDidNotWrite)
{
    for (const ForeignCase& c : FOREIGN_CASES) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        ASSERT_EQ(0, mkdict(dir.path(), {"build", "-o", "d"}, "to\n").status);
        write_file(dir.file("d/") + c.file, c.bytes);
        const Names before = entries(dir.file("d"));
        // The word at is there for the case that builds; check does not read standard input. Had
        // that build gone ahead, size2.dic would hold at, so finding to in it below shows that it
        // stopped in time.
        const Result r = mkdict(dir.path(), c.args, "at\n");
        EXPECT_EQ("", r.out);
        EXPECT_EQ(c.err, r.err);
        EXPECT_EQ(1, r.status);
        // The unreadable file itself stays too, so the user can still look at it.
        EXPECT_EQ(before, entries(dir.file("d")));
        EXPECT_EQ(dictionary_record("to"), read_file(dir.file("d/size2.dic")));
    }
}

// A directory that is not there is one error with the system's reason, not a report of nine
// missing files, and not even the header is printed.
TEST(MkdictCheck, FailsOnAMissingDirectory)
{
    TempDir dir;
    const Result r = mkdict(dir.path(), {"check", "nowhere"});
    EXPECT_EQ(1, r.status);
    EXPECT_EQ("", r.out);
    EXPECT_EQ("mkdict: nowhere: No such file or directory\n", r.err);
}

// The word length comes from the file's name in the first run and from -l in the second, where the
// name says nothing.
TEST(MkdictList, PrintsWholeRecordsOfFilesNamedOrOfTheLengthGiven)
{
    TempDir dir;
    // 5 + 5 + 3 bytes: the third record has its header and one letter of three, and no part of it
    // may be printed.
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

// Used for the option mistakes as well, where `err` leaves out the closing line that all of them
// share.
struct ListFailureCase {
    const char* name;
    Names args;
    const char* err;
};

// words.bin exists and could be read, so it fails by its name alone. size4.dic has a proper name
// but lies in a directory that does not exist, so it gets past the name and fails in the reading.
const ListFailureCase LIST_FAILURES[] = {
    {"unknown length",
     {"list", "words.bin"},
     "mkdict: words.bin: not named size1.dic to size64.dic; give the word length with --length\n"},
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

// /dev/full can be opened, but writes to it fail with ENOSPC. The 3 bytes of output fit in the
// stdio buffer, so the error may first show in the flush at the end of the run, and a program that
// skipped that check would report success.
TEST(Mkdict, ReportsAnOutputThatCannotBeWritten)
{
    TempDir dir;
    write_file(dir.file("size2.dic"), dictionary_record("to"));
    const Result r = run(dir.path(), MKDICT_PATH, {"list", "size2.dic"}, "", "/dev/full");
    EXPECT_EQ("mkdict: cannot write standard output: No space left on device\n", r.err);
    EXPECT_EQ(1, r.status);
}

// Messages can be lost as well as output. The build loses its summary and fails with its files in
// place, while a check with nothing to report never writes to the full device and succeeds.
TEST(Mkdict, FailsWhenStandardErrorCannotBeWritten)
{
    TempDir dir;
    const Result build = run(dir.path(), MKDICT_PATH, {"build"}, "to\n", "", "/dev/full");
    EXPECT_EQ(1, build.status);
    EXPECT_EQ(dictionary_record("to"), read_file(dir.file("size2.dic"))); // the summary alone is lost
    // With nothing to say there, a run succeeds.
    EXPECT_EQ(0, run(dir.path(), MKDICT_PATH, {"check"}, "", "", "/dev/full").status);
    // This check fails on its own account, and losing the message must not change the status.
    EXPECT_EQ(1, run(dir.path(), MKDICT_PATH, {"check", "nowhere"}, "", "", "/dev/full").status);
}

// Help is asked for once in place of a command and once after one. In the second case it has to
// win over the build, which would otherwise read standard input and fail for want of a word.
TEST(Mkdict, HelpGoesToStandardOutput)
{
    TempDir dir;
    for (const Names& args : {Names{"--help"}, Names{"build", "-h"}}) {
        const Result r = mkdict(dir.path(), args);
        EXPECT_EQ(0, r.status);
        EXPECT_EQ("", r.err);
        // rfind() with start 0 can match at the very beginning and nowhere else, so this asks
        // whether the output starts with the text. The rest of the help can be reworded without a
        // change here.
        EXPECT_EQ(0u, r.out.rfind("Usage: mkdict build [-o DIR]", 0));
    }
    // The build that was named on the command line has made no file.
    EXPECT_EQ(Names{}, entries(dir.path()));
}

// Option mistakes in muddle-phrase's words, the option named as typed.
const ListFailureCase OPTION_MISTAKES[] = {
    {"value to a flag", {"build", "--fold-case=x"}, "mkdict: option '--fold-case' takes no value\n"},
    {"value to help", {"--help=x"}, "mkdict: option '--help' takes no value\n"},
    {"ambiguous start",
     {"build", "--fold"},
     "mkdict: option '--fold' is ambiguous (--fold-case, --fold-accents)\n"},
    {"start without its value", {"build", "--out"}, "mkdict: option '--out' needs a value\n"},
    {"short without its value", {"list", "f", "-l"}, "mkdict: option '-l' needs a value\n"},
    {"unknown long", {"check", "--bogus=1"}, "mkdict: unknown option '--bogus'\n"},
    {"unknown short", {"build", "-q"}, "mkdict: unknown option '-q'\n"},
};

// First the mistakes, each of which must end the run with one message, then a command line that
// uses the freedoms of getopt_long all at once.
TEST(Mkdict, OptionsAsGetoptLongReadsThem)
{
    TempDir dir;
    for (const ListFailureCase& c : OPTION_MISTAKES) {
        SCOPED_TRACE(c.name);
        // The files named in these cases do not exist, and the message is still about the option:
        // the command line is judged before a file is opened.
        const Result r = mkdict(dir.path(), c.args);
        EXPECT_EQ("", r.out);
        EXPECT_EQ(c.err + "Try 'mkdict --help'.\n"s, r.err);
        EXPECT_EQ(1, r.status);
    }
    // Options after the operands, starts of long names and bundles, even
    // under POSIXLY_CORRECT.
    ASSERT_EQ(0, setenv("POSIXLY_CORRECT", "1", 1));
    // std::system() hands the variable on to mkdict. A getopt_long that heeded it would stop at
    // the operand "-" and take --out, d and -fa for file names. --out is a start of --output that
    // fits no other option.
    const Result r = mkdict(dir.path(), {"build", "-", "--out", "d", "-fa"}, "Tea\ncaf\xc3\xa9\n");
    // The variable belongs to the test process, so it is taken away at once, before the results
    // are looked at, and later tests do not inherit it.
    ASSERT_EQ(0, unsetenv("POSIXLY_CORRECT"));
    EXPECT_EQ(0, r.status) << r.err;
    // substr(2) leaves out the record's header. Tea needs -f and the accented word needs -a, so
    // the two files together show that both letters of the bundle took effect.
    EXPECT_EQ("tea"s, read_file(dir.file("d/size3.dic")).substr(2));
    EXPECT_EQ("cafe"s, read_file(dir.file("d/size4.dic")).substr(2));
}

// A list with levels: words out of level order, blanks and tabs before the
// level, a CRLF, skipped words, a repeat at another level and a blank line.
const std::string LEVELLED = "listen 20\n"
                             "tinsel 10\n"
                             "enlist 20\r\n"
                             "silent\t10\n"
                             "a 35\n"
                             "i 10\n"
                             "Inlets 10\n"
                             "don't 10\n"
                             "tinsel 50\n" // a repeat keeps its first level
                             "  inlets  \t 35 \n"
                             "\n"
                             "no 5\n";

// What the levels file of LEVELLED holds: runs worked out by hand.
const std::string LEVELLED_LEVELS = "mkdict levels 1\n"
                                    "size1.dic 10:1 35:1\n"
                                    "size2.dic 5:1\n"
                                    "size3.dic\n"
                                    "size4.dic\n"
                                    "size5.dic\n"
                                    "size6.dic 10:2 20:2 35:1\n"
                                    "size7.dic\n"
                                    "size8.dic\n"
                                    "size9.dic\n"
                                    "size10.dic\n"
                                    "end\n";

// The lines of check for the dictionary files built from LEVELLED, without those for the levels
// and the signatures, which each test adds. The 8 records are a and i, no, and five words of six
// letters.
const std::string LEVELLED_CHECK = "file        records  partial  bad-sum bad-byte duplicates\n"
                                   "size1.dic         2        0        0        0          0\n"
                                   "size2.dic         1        0        0        0          0\n"
                                   "size3.dic         0        0        0        0          0\n"
                                   "size4.dic         0        0        0        0          0\n"
                                   "size5.dic         0        0        0        0          0\n"
                                   "size6.dic         5        0        0        0          0\n"
                                   "size7.dic         0        0        0        0          0\n"
                                   "size8.dic         0        0        0        0          0\n"
                                   "size9.dic         0        0        0        0          0\n"
                                   "size10.dic        0        0        0        0          0\n";

// Follows one list with levels through build, check, list and a reading program, then builds
// without levels into the same directory to see that nothing of them stays behind.
TEST(MkdictLevels, BuildWritesEachLengthCommonestFirstAndTheLevelsBeside)
{
    TempDir dir;
    const Result r = mkdict(dir.path(), {"build", "--levels", "-o", "d"}, LEVELLED);
    EXPECT_EQ(0, r.status);
    EXPECT_EQ("size1.dic         2\n"
              "size2.dic         1\n"
              "size3.dic         0\n"
              "size4.dic         0\n"
              "size5.dic         0\n"
              "size6.dic         5\n"
              "size7.dic         0\n"
              "size8.dic         0\n"
              "size9.dic         0\n"
              "size10.dic        0\n"
              "total             8\n"
              "skipped: 1 with upper case, 1 with other characters, 0 too short or too long, 1 duplicates\n",
              r.err);
    // i has level 10 and a has 35, so i comes first although the list names it second.
    EXPECT_EQ(dictionary_record("i") + dictionary_record("a"), read_file(dir.file("d/size1.dic")));
    // Words of equal level keep the order of the input: tinsel before silent at 10, listen before
    // enlist at 20, then inlets at 35. Had the repeated tinsel counted with its level of 50,
    // tinsel would stand last.
    EXPECT_EQ(dictionary_record("tinsel") + dictionary_record("silent") + dictionary_record("listen") +
                  dictionary_record("enlist") + dictionary_record("inlets"),
              read_file(dir.file("d/size6.dic")));
    EXPECT_EQ(LEVELLED_LEVELS, read_file(dir.file("d/mkdict.levels")));
    const std::string record = read_file(dir.file("d/mkdict.build"));
    // The levels are recorded after the last length and before the signatures. Their size is that
    // of the text worked out by hand, so the search also confirms the size that was recorded.
    EXPECT_NE(std::string::npos,
              record.find("size10.dic 0\nmkdict.levels " + std::to_string(LEVELLED_LEVELS.size()) +
                          "\nmkdict.signatures "));
    EXPECT_EQ(0u, record.find("mkdict build record 1\nsize1.dic 6\nsize2.dic 4\n"));

    const Result check = mkdict(dir.path(), {"check", "d"});
    // The 4 levels are 5, 10, 20 and 35, counted over all lengths together, so 10 counts once
    // though two lengths have it. The 4 signatures are those of a, i and no and the one that the
    // five anagrams share.
    EXPECT_EQ(LEVELLED_CHECK + "mkdict.levels 4 levels, 5 to 35\nmkdict.signatures 4 signatures, 8 words\n",
              check.out);
    EXPECT_EQ("", check.err);
    EXPECT_EQ(0, check.status);

    // Two files of different lengths in one run: for each of them the levels are counted from its
    // own first record, so the second file starts again at 10.
    const Result list = mkdict(dir.path(), {"list", "--levels", "d/size6.dic", "d/size1.dic"});
    EXPECT_EQ("tinsel 10\nsilent 10\nlisten 20\nenlist 20\ninlets 35\ni 10\na 35\n", list.out);
    EXPECT_EQ(0, list.status);
    // The programs print in file order, so common words come first.
    EXPECT_EQ("tinsel\nsilent\nlisten\nenlist\ninlets\n", run(dir.file("d"), MUDDLE_PATH, {"listen"}).out);

    // A build without levels is in input order and takes the levels away.
    ASSERT_EQ(0, mkdict(dir.path(), {"build", "-o", "d"}, "listen\ntinsel\n").status);
    // size1.dic goes as well, since the new list has no one-letter word. The new record no longer
    // lists the levels, which is why the last check does not report them as missing.
    EXPECT_FALSE(std::filesystem::exists(dir.file("d/mkdict.levels")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("d/size1.dic")));
    EXPECT_EQ(std::string::npos, read_file(dir.file("d/mkdict.build")).find("levels"));
    EXPECT_EQ("listen\ntinsel\n", mkdict(dir.path(), {"list", "d/size6.dic"}).out);
    EXPECT_EQ(0, mkdict(dir.path(), {"check", "d"}).status);
}

// An input with one line that is no word with a level, and the message for it. The build stops at
// that line instead of skipping the word.
struct LevelLineCase {
    const char* name;
    std::string input;
    const char* err;
};

// The message quotes the line with its leading blanks but without the CR of its line end. In the
// first case a good line comes before the bad one, and its word must not be written either.
// 4294967296 is 2^32, one more than the largest level.
const LevelLineCase LEVEL_LINE_FAILURES[] = {
    {"no level", "to 1\nlisten\n", "mkdict: standard input: not a word and its level: 'listen'\n"},
    {"a level alone", "  35\n", "mkdict: standard input: not a word and its level: '  35'\n"},
    {"not digits", "to x1\n", "mkdict: standard input: not a word and its level: 'to x1'\n"},
    {"a sign", "to -1\n", "mkdict: standard input: not a word and its level: 'to -1'\n"},
    {"past 32 bits", "to 4294967296\r\n",
     "mkdict: standard input: not a word and its level: 'to 4294967296'\n"},
};

TEST(MkdictLevels, ALineWithoutALevelFailsTheBuildAndChangesNothing)
{
    for (const LevelLineCase& c : LEVEL_LINE_FAILURES) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        // An earlier build with another word. In the cases whose word is to, a build that went
        // ahead would have replaced no in size2.dic, which is compared at the end.
        ASSERT_EQ(0, mkdict(dir.path(), {"build", "-o", "d"}, "no\n").status);
        const Names before = entries(dir.file("d"));
        const Result r = mkdict(dir.path(), {"build", "--levels", "-o", "d"}, c.input);
        EXPECT_EQ("", r.out);
        EXPECT_EQ(c.err, r.err);
        EXPECT_EQ(1, r.status);
        EXPECT_EQ(before, entries(dir.file("d")));
        EXPECT_EQ(dictionary_record("no"), read_file(dir.file("d/size2.dic")));
    }
    // The largest level is one.
    TempDir dir;
    ASSERT_EQ(0, mkdict(dir.path(), {"build", "--levels"}, "to 4294967295\n").status);
    // The level goes through the build, the levels file and the listing. Kept or printed as a
    // signed 32-bit number anywhere on the way, 2^32 - 1 would come out as -1.
    EXPECT_EQ("to 4294967295\n", mkdict(dir.path(), {"list", "--levels", "size2.dic"}).out);
}

// One change to a dictionary built from LEVELLED, with the parts of the report that follow from
// it. An empty `file_rows` stands for unchanged lines of the dictionary files.
struct LevelsDamageCase {
    const char* name;
    bool keep_record; // else the build record is removed, and files go by what is there
    const char* file; // the file replaced or, with no bytes, removed
    std::string bytes;
    std::string rows;      // the lines after the dictionary files'
    std::string file_rows; // the dictionary files' lines, when not LEVELLED_CHECK
};

// Built from LEVELLED_LEVELS and LEVELLED_CHECK when the program starts, so the table has to stay
// below them: objects in one source file are made in the order of their definitions, and a table
// above would read strings that do not exist yet. Removing size1.dic appears twice: without the
// record its line simply drops out and the levels are left over, while with the record it is
// reported as missing and the levels still pass.
const LevelsDamageCase LEVELS_DAMAGE[] = {
    {"a count off",
     false,
     "mkdict.levels",
     replaced(LEVELLED_LEVELS, "size6.dic 10:2 20:2 35:1", "size6.dic 10:2 20:2 35:2"),
     // The first five levels are as they were: the signatures still match.
     "mkdict.levels size6.dic: 5 records, levels for 6\n"
     "mkdict.signatures 4 signatures, 8 words\n",
     {}},
    {"a length without levels",
     false,
     "mkdict.levels",
     replaced(LEVELLED_LEVELS, "size2.dic 5:1\n", ""),
     "mkdict.levels size2.dic: 1 records, no levels\n"
     "mkdict.signatures does not match: mkdict.levels\n",
     {}},
    {"levels without a file",
     false,
     "mkdict.levels",
     replaced(LEVELLED_LEVELS, "size10.dic\n", "size10.dic\nsize12.dic 1:3\n"),
     "mkdict.levels size12.dic: no such file, levels for 3\n"
     "mkdict.signatures does not match: mkdict.levels\n",
     {}},
    {"levels of a removed size1.dic", false, "size1.dic", "",
     "mkdict.levels size1.dic: no such file, levels for 2\n"
     "mkdict.signatures does not match: size1.dic\n",
     replaced(LEVELLED_CHECK, "size1.dic         2        0        0        0          0\n", "")},
    {"not a levels file",
     false,
     "mkdict.levels",
     "size6.dic 10:5\n",
     "mkdict.levels not a levels file that mkdict wrote\n"
     "mkdict.signatures does not match: mkdict.levels\n",
     {}},
    {"levels the record lists, removed",
     true,
     "mkdict.levels",
     "",
     "mkdict.levels  missing\n"
     "mkdict.signatures does not match: mkdict.levels\n",
     {}},
    {"levels the record lists, changed",
     true,
     "mkdict.levels",
     LEVELLED_LEVELS + "\n",
     "mkdict.levels  changed (" + std::to_string(LEVELLED_LEVELS.size() + 1) + " bytes; the build wrote " +
         std::to_string(LEVELLED_LEVELS.size()) + ")\n" + "mkdict.signatures does not match: mkdict.levels\n",
     {}},
    {"size1.dic the record lists, removed", true, "size1.dic", "",
     "mkdict.levels 4 levels, 5 to 35\n"
     "mkdict.signatures does not match: size1.dic\n",
     replaced(LEVELLED_CHECK, "size1.dic         2        0        0        0          0\n",
              "size1.dic   missing\n")},
};

// Damages the levels or a file they belong to, with and without the build record, and compares the
// whole report and the count of problems.
TEST(MkdictLevels, CheckFindsLevelsThatDoNotMatchTheFiles)
{
    for (const LevelsDamageCase& c : LEVELS_DAMAGE) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        ASSERT_EQ(0, mkdict(dir.path(), {"build", "--levels", "-o", "d"}, LEVELLED).status);
        // Without the record, check goes by the files that are there and by what they hold, so a
        // changed size goes unremarked as such. With it, a file is first held against the list and
        // its recorded size.
        if (!c.keep_record)
            std::filesystem::remove(dir.file("d/mkdict.build"));
        if (c.bytes.empty())
            std::filesystem::remove(dir.file(std::string("d/") + c.file));
        else
            write_file(dir.file(std::string("d/") + c.file), c.bytes);
        const Result r = mkdict(dir.path(), {"check", "d"});
        EXPECT_EQ((c.file_rows.empty() ? LEVELLED_CHECK : c.file_rows) + c.rows, r.out);
        // The signatures are a file more, and a problem more unless they match.
        const int files = c.keep_record || std::string(c.file) != "size1.dic" ? 12 : 11;
        // The damage itself is one problem, and signatures that no longer match are a second. The
        // case with a count off by one has no such line and stays at 1.
        const int problems = c.rows.find("does not match") != std::string::npos ? 2 : 1;
        // 12 files are the lengths 1 to 10, the levels and the signatures. It is 11 when size1.dic
        // is gone and no record says that it ought to be there.
        EXPECT_EQ("mkdict: d: " + std::to_string(problems) + " of " + std::to_string(files) +
                      " files have problems\n",
                  r.err);
        EXPECT_EQ(1, r.status);
    }
}

struct LevelsListCase {
    const char* name;
    Names args;
    const char* err;
};

// In "another length", the 5 records of size6.dic take 5 * 8 = 40 bytes, which read as length 3
// make 40 / 5 = 8 records, while the levels file has a line for size3.dic with none. size11.dic is
// an empty file, so its count would agree with no levels at all; it fails because the levels file
// has no line for that length.
const LevelsListCase LEVELS_LIST_FAILURES[] = {
    {"no levels beside",
     {"list", "--levels", "plain/size2.dic"},
     "mkdict: plain/mkdict.levels: No such file or directory\n"},
    {"standard input",
     {"list", "--levels", "--length", "2", "-"},
     "mkdict: standard input: --levels reads the mkdict.levels beside a dictionary file\n"},
    {"another length",
     {"list", "--levels", "--length", "3", "d/size6.dic"},
     "mkdict: d/mkdict.levels: levels for 0 records of d/size6.dic, which holds 8\n"},
    {"no line for the length",
     {"list", "--levels", "d/size11.dic"},
     "mkdict: d/mkdict.levels: no levels for size11.dic\n"},
    {"records added",
     {"list", "--levels", "d/size2.dic"},
     "mkdict: d/mkdict.levels: levels for 1 records of d/size2.dic, which holds 2\n"},
};

// A listing with levels must not start before it is certain that each record has a level, so
// standard output stays empty in all the cases, also where the dictionary file itself can be read.
TEST(MkdictLevels, ListFailsWithoutALevelForEveryRecord)
{
    TempDir dir;
    ASSERT_EQ(0, mkdict(dir.path(), {"build", "--levels", "-o", "d"}, LEVELLED).status);
    ASSERT_EQ(0, mkdict(dir.path(), {"build", "-o", "plain"}, "no\n").status);
    // Changed after the build, so the levels still speak of 1 record where the file now has 2.
    write_file(dir.file("d/size2.dic"), dictionary_record("no") + dictionary_record("on"));
    write_file(dir.file("d/size11.dic"), "");
    for (const LevelsListCase& c : LEVELS_LIST_FAILURES) {
        SCOPED_TRACE(c.name);
        // All the cases get a whole record on standard input, though only the one that names -
        // reads it. That one therefore fails for asking for levels, not for lack of data.
        const Result r = mkdict(dir.path(), c.args, dictionary_record("no"));
        EXPECT_EQ("", r.out);
        EXPECT_EQ(c.err, r.err);
        EXPECT_EQ(1, r.status);
    }
}

// muddle, muddle-small and gleaner never open size1.dic: here it holds the
// one-letter words that each run would print if they did.
TEST(MkdictLevels, TheProgramsLeaveSize1DicAlone)
{
    TempDir dir;
    ASSERT_EQ(0, mkdict(dir.path(), {"build"}, "a\nb\nc\nd\ne\ni\nt\nab\nti\nde\ntide\n").status);
    // Seven one-letter words of 3 bytes each: the file is there and full, so a program that opened
    // it would find words to print.
    ASSERT_EQ(7u * 3, read_file(dir.file("size1.dic")).size());
    for (const char* program : {MUDDLE_PATH, MUDDLE_SMALL_PATH}) {
        SCOPED_TRACE(program);
        // ab leaves c, whose file is the one the programs name "".
        const Result pairs = run(dir.path(), program, {"abc", "-2"});
        EXPECT_EQ("", pairs.out);
        EXPECT_EQ("Pass 1\rPass 2\rPass 3\r\n1 matches found\nNow searching for second words...\n"
                  "ERROR: file  not found",
                  pairs.err);
        EXPECT_EQ(1, pairs.status);
        // A single letter is refused as a word to search for, though a is in size1.dic.
        const Result one = run(dir.path(), program, {"a"});
        EXPECT_EQ("", one.out);
        EXPECT_EQ("a is an invalid string for Muddle", one.err);
        EXPECT_EQ(1, one.status);
    }
    // The letters t, i, d and e are in size1.dic and could all be made from tide, so they would be
    // printed if that file were read. ti and de come from size2.dic, in file order.
    const Result gleaner = run(dir.path(), GLEANER_PATH, {"tide"});
    EXPECT_EQ("ti\nde\n", gleaner.out);
    EXPECT_EQ("", gleaner.err);
    EXPECT_EQ(0, gleaner.status);
}

} // namespace
