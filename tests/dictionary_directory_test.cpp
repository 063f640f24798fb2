// Where the programs look for their dictionary files: in the directory
// that MUDDLE_DICT names, or in the current directory when it is unset or
// empty.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fixture.h"
#include "run_program.h"

namespace {

// Each directory holds its own anagram of "listen" and its own sub-words
// of "tide", so the output shows which one was read.
const std::vector<std::string> HERE_WORDS = {"listen", "tie", "it"};
const std::vector<std::string> THERE_WORDS = {"silent", "die", "ti", "ab"};

struct DirectoryCase {
    const char* name;
    const Program& program;
    std::vector<std::string> environment; // arguments of env(1) before the program
    std::vector<std::string> args;
    Outcome expected;
};

TEST(DictionaryDirectory, MuddleDictNamesTheDirectoryOfTheFiles)
{
    // root/here is the current directory, with every file but size7.dic;
    // root/there has every file, root/partial all but size2.dic and
    // size6.dic.
    TempDir root;
    const std::string here = root.file("here");
    const std::string there = root.file("there");
    const std::string partial = root.file("partial");
    for (const std::string& dir : {here, there, partial})
        std::filesystem::create_directory(dir);
    write_dictionaries(here, HERE_WORDS, LONGEST_DICTIONARY);
    write_dictionaries(there, THERE_WORDS, LONGEST_DICTIONARY);
    write_dictionaries(partial, THERE_WORDS, LONGEST_DICTIONARY);
    for (const char* name : {"size2.dic", "size6.dic"})
        std::filesystem::remove(partial + "/" + name);
    std::filesystem::remove(here + "/size7.dic");

    const Outcome HERE_LISTEN = {"listen\n", "", 0};
    const Outcome THERE_LISTEN = {"silent\n", "", 0};
    const std::vector<DirectoryCase> cases = {
        // Unset or empty: the current directory, as without the variable.
        {"Unset", MUDDLE, {"-u", "MUDDLE_DICT"}, {"listen"}, HERE_LISTEN},
        {"Unset", MUDDLE_SMALL, {"-u", "MUDDLE_DICT"}, {"listen"}, HERE_LISTEN},
        {"Unset", GLEANER, {"-u", "MUDDLE_DICT"}, {"tide"}, {"tie\nit\n", "", 0}},
        {"Empty", MUDDLE, {"MUDDLE_DICT="}, {"listen"}, HERE_LISTEN},
        {"Empty", MUDDLE_SMALL, {"MUDDLE_DICT="}, {"listen"}, HERE_LISTEN},
        {"Empty", GLEANER, {"MUDDLE_DICT="}, {"tide"}, {"tie\nit\n", "", 0}},
        {"EmptyFileMissing",
         MUDDLE,
         {"MUDDLE_DICT="},
         {"abcdefg"},
         {"", "ERROR: file size7.dic not found", 1}},
        // Set: that directory and no other, with or without a slash at its end.
        {"Set", MUDDLE, {"MUDDLE_DICT=" + there}, {"listen"}, THERE_LISTEN},
        {"Set", MUDDLE_SMALL, {"MUDDLE_DICT=" + there}, {"listen"}, THERE_LISTEN},
        {"Set", GLEANER, {"MUDDLE_DICT=" + there}, {"tide"}, {"die\nti\n", "", 0}},
        {"TrailingSlash", MUDDLE, {"MUDDLE_DICT=" + there + "/"}, {"listen"}, THERE_LISTEN},
        {"Relative", MUDDLE_SMALL, {"MUDDLE_DICT=../there"}, {"listen"}, THERE_LISTEN},
        // A file missing there is named as it was opened, after the output
        // that came before it; a slash at the end is not doubled.
        {"FileMissing",
         MUDDLE,
         {"MUDDLE_DICT=" + partial},
         {"listen"},
         {"", "ERROR: file " + partial + "/size6.dic not found", 1}},
        {"FileMissing",
         MUDDLE_SMALL,
         {"MUDDLE_DICT=" + partial + "/"},
         {"listen", "2"},
         {"", "ERROR: file " + partial + "/size2.dic not found", 1}},
        {"FileMissing",
         GLEANER,
         {"MUDDLE_DICT=" + partial},
         {"tide"},
         {"die\n", "ERROR: file " + partial + "/size2.dic not found", 1}},
        {"RelativeFileMissing",
         MUDDLE,
         {"MUDDLE_DICT=../partial"},
         {"listen"},
         {"", "ERROR: file ../partial/size6.dic not found", 1}},
        {"NoSuchDirectory",
         MUDDLE,
         {"MUDDLE_DICT=" + root.file("none")},
         {"listen"},
         {"", "ERROR: file " + root.file("none") + "/size6.dic not found", 1}},
        // One letter has no file in any directory: its name stays empty.
        {"LengthOne",
         MUDDLE,
         {"MUDDLE_DICT=" + there},
         {"abc", "-2"},
         {"", passes(3) + found(1) + "ERROR: file  not found", 1}},
    };
    for (const DirectoryCase& c : cases) {
        SCOPED_TRACE(c.name);
        SCOPED_TRACE(c.program.name);
        std::vector<std::string> args = c.environment;
        args.push_back(c.program.path);
        args.insert(args.end(), c.args.begin(), c.args.end());
        expect_outcome(c.expected, run_program("/usr/bin/env", args, here));
    }
}

} // namespace
