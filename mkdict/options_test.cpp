#include "options.h"

#include <gtest/gtest.h>

namespace {

using Args = std::vector<std::string>;

TEST(ParseCommandLine, BuildTakesOptionsAndWordListsInAnyOrder)
{
    const Invocation got =
        parse_command_line({"build", "a.txt", "-o", "out", "--max-length=8", "-f", "-", "-d", "-a"});
    EXPECT_EQ(Command::BUILD, got.command);
    EXPECT_EQ("out", got.build.output_dir);
    EXPECT_EQ(8, got.build.max_length);
    EXPECT_TRUE(got.build.fold_case);
    EXPECT_TRUE(got.build.fold_accents);
    EXPECT_TRUE(got.build.keep_duplicates);
    EXPECT_EQ((Args{"a.txt", "-"}), got.build.inputs);
    EXPECT_TRUE(parse_command_line({"build", "--fold-accents"}).build.fold_accents);
}

TEST(ParseCommandLine, BuildDefaultsToStandardInputAndTheCurrentDirectory)
{
    const Invocation got = parse_command_line({"build"});
    EXPECT_EQ(Command::BUILD, got.command);
    EXPECT_EQ(".", got.build.output_dir);
    EXPECT_EQ(64, got.build.max_length); // every length a build can write
    EXPECT_FALSE(got.build.fold_case);
    EXPECT_FALSE(got.build.fold_accents);
    EXPECT_FALSE(got.build.keep_duplicates);
    EXPECT_EQ(Args{}, got.build.inputs);
}

TEST(ParseCommandLine, DoubleDashEndsTheOptions)
{
    const Invocation got = parse_command_line({"build", "--output", "d", "--", "-f", "--help"});
    EXPECT_EQ("d", got.build.output_dir);
    EXPECT_FALSE(got.build.fold_case);
    EXPECT_EQ((Args{"-f", "--help"}), got.build.inputs);
}

TEST(ParseCommandLine, CheckAndListTakeTheirOperands)
{
    const Invocation check = parse_command_line({"check", "-m", "8", "dict"});
    EXPECT_EQ(Command::CHECK, check.command);
    EXPECT_EQ("dict", check.check.dir);
    EXPECT_EQ(8, check.check.max_length);
    EXPECT_EQ(".", parse_command_line({"check"}).check.dir);
    EXPECT_EQ(64, parse_command_line({"check"}).check.max_length);

    const Invocation list = parse_command_line({"list", "size4.dic", "--length", "2", "x"});
    EXPECT_EQ(Command::LIST, list.command);
    EXPECT_EQ(2, list.list.length);
    EXPECT_EQ((Args{"size4.dic", "x"}), list.list.files);
    EXPECT_EQ(0, parse_command_line({"list", "size4.dic"}).list.length);
}

TEST(ParseCommandLine, HelpAndVersion)
{
    EXPECT_EQ(Command::HELP, parse_command_line({"--help"}).command);
    EXPECT_EQ(Command::HELP, parse_command_line({"-h"}).command);
    EXPECT_EQ(Command::HELP, parse_command_line({"build", "-o", "x", "--help"}).command);
    EXPECT_EQ(Command::HELP, parse_command_line({"check", "--help", "-m", "8"}).command);
    EXPECT_EQ(Command::HELP, parse_command_line({"list", "-h"}).command); // before the missing file
    EXPECT_EQ(Command::VERSION, parse_command_line({"--version"}).command);
}

struct UsageCase {
    const char* name;
    Args args;
    const char* problem;
};

const UsageCase USAGE_CASES[] = {
    {"no command", {}, "missing command"},
    {"unknown command", {"make"}, "unknown command 'make'"},
    {"unknown option", {"build", "-x"}, "unknown option '-x'"},
    {"option of another command", {"check", "-f"}, "unknown option '-f'"},
    {"long option value", {"build", "--fold-case=yes"}, "option '--fold-case' takes no value"},
    {"short option value", {"build", "-m=8"}, "unknown option '-m=8'"}, // "=" is for long names only
    {"missing value", {"build", "-o"}, "option '-o' needs a value"},
    {"empty output", {"build", "--output="}, "option '--output' needs a directory"},
    // Lengths: the files go from size2.dic to size64.dic.
    {"length one", {"build", "-m", "1"}, "option '--max-length' wants a length from 2 to 64, not '1'"},
    {"length 65", {"build", "-m", "65"}, "option '--max-length' wants a length from 2 to 64, not '65'"},
    {"length 100", {"list", "-l", "100", "f"}, "option '--length' wants a length from 2 to 64, not '100'"},
    {"length not a number",
     {"check", "-m", "8x"},
     "option '--max-length' wants a length from 2 to 64, not '8x'"},
    {"length empty", {"list", "--length=", "f"}, "option '--length' wants a length from 2 to 64, not ''"},
    {"length with sign",
     {"list", "-l", "+4", "f"},
     "option '--length' wants a length from 2 to 64, not '+4'"},
    {"accents take no value", {"build", "--fold-accents=yes"}, "option '--fold-accents' takes no value"},
    {"two directories", {"check", "a", "b"}, "check takes one directory"},
    {"no file to list", {"list"}, "list needs a dictionary file"},
};

TEST(ParseCommandLine, UsageErrorsEndTheRun)
{
    for (const UsageCase& c : USAGE_CASES) {
        SCOPED_TRACE(c.name);
        const std::string expected = std::string("mkdict: ") + c.problem + "\nTry 'mkdict --help'.\n";
        EXPECT_EXIT(parse_command_line(c.args), testing::ExitedWithCode(1), testing::Eq(expected));
    }
}

} // namespace
