/*
 * Runs parse_mkdict_command_line on lists of words and compares fields of the Invocation that
 * comes back. The tests of good command lines cover option order, defaults, spellings and help.
 * Wrong ones sit in a table, each with its message, and run as death tests because the parser ends
 * the process instead of returning. The one change to shared state, an environment variable, is
 * undone in the test that makes it.
 */
#include "options.h"

#include <cstdlib>

#include <gtest/gtest.h>

namespace {

using Args = std::vector<std::string>;

// A lone "-" is an operand, not an option, and the inputs keep the order typed although options
// stand between them.
TEST(ParseMkdictCommandLine, BuildTakesOptionsAndWordListsInAnyOrder)
{
    const Invocation got =
        parse_mkdict_command_line({"build", "a.txt", "-o", "out", "--max-length=8", "-f", "-", "-d", "-a"});
    EXPECT_EQ(Command::BUILD, got.command);
    EXPECT_EQ("out", got.build.output_dir);
    EXPECT_EQ(8, got.build.max_length);
    EXPECT_TRUE(got.build.fold_case);
    EXPECT_TRUE(got.build.fold_accents);
    EXPECT_TRUE(got.build.keep_duplicates);
    // The extra parentheses keep the preprocessor from splitting the macro's arguments at the
    // comma inside the braces.
    EXPECT_EQ((Args{"a.txt", "-"}), got.build.inputs);
    EXPECT_TRUE(parse_mkdict_command_line({"build", "--fold-accents"}).build.fold_accents);
}

// With no options given, the option values come from the initial state of BuildOptions, which
// build_options changes only for options it finds.
TEST(ParseMkdictCommandLine, BuildDefaultsToStandardInputAndTheCurrentDirectory)
{
    const Invocation got = parse_mkdict_command_line({"build"});
    EXPECT_EQ(Command::BUILD, got.command);
    EXPECT_EQ(".", got.build.output_dir);
    EXPECT_EQ(64, got.build.max_length); // every length a build can write
    EXPECT_FALSE(got.build.fold_case);
    EXPECT_FALSE(got.build.fold_accents);
    EXPECT_FALSE(got.build.keep_duplicates);
    EXPECT_EQ(Args{}, got.build.inputs);
}

// Were "--help" taken as an option here, the build options would not be filled in and output_dir
// would still be ".".
TEST(ParseMkdictCommandLine, DoubleDashEndsTheOptions)
{
    const Invocation got = parse_mkdict_command_line({"build", "--output", "d", "--", "-f", "--help"});
    EXPECT_EQ("d", got.build.output_dir);
    EXPECT_FALSE(got.build.fold_case);
    EXPECT_EQ((Args{"-f", "--help"}), got.build.inputs);
}

// The same options spelled as getopt_long takes them: starts of long
// names, bundled short options, values attached.
TEST(ParseMkdictCommandLine, OptionsAsGetoptLongReadsThem)
{
    // "-fa" is "-f" and "-a" in one word, and "--keep" suffices because no other build option
    // starts with it.
    const Invocation got = parse_mkdict_command_line({"build", "-fa", "-m8", "--out", "d", "--keep", "x"});
    EXPECT_EQ("d", got.build.output_dir);
    EXPECT_EQ(8, got.build.max_length);
    EXPECT_TRUE(got.build.fold_case);
    EXPECT_TRUE(got.build.fold_accents);
    EXPECT_TRUE(got.build.keep_duplicates);
    EXPECT_EQ(Args{"x"}, got.build.inputs);
    // "--len" is the shortest start that works for list: "--le" would fit "--levels" as well.
    EXPECT_EQ(3, parse_mkdict_command_line({"list", "--len=3", "f"}).list.length);
    EXPECT_EQ(Command::HELP, parse_mkdict_command_line({"--he"}).command);
    EXPECT_EQ(Command::VERSION, parse_mkdict_command_line({"--vers"}).command);
    // POSIXLY_CORRECT stops no option at the first operand.
    ASSERT_EQ(0, setenv("POSIXLY_CORRECT", "1", 1));
    // Plain getopt_long would stop at "d" with the variable set. Then "-m" and "8" would be
    // operands too, and check would refuse three directories.
    const Invocation posix = parse_mkdict_command_line({"check", "d", "-m", "8"});
    // The variable belongs to the whole process, so it goes before another test parses.
    ASSERT_EQ(0, unsetenv("POSIXLY_CORRECT"));
    EXPECT_EQ("d", posix.check.dir);
    EXPECT_EQ(8, posix.check.max_length);
}

TEST(ParseMkdictCommandLine, CheckAndListTakeTheirOperands)
{
    const Invocation check = parse_mkdict_command_line({"check", "-m", "8", "dict"});
    EXPECT_EQ(Command::CHECK, check.command);
    EXPECT_EQ("dict", check.check.dir);
    EXPECT_EQ(8, check.check.max_length);
    EXPECT_EQ(".", parse_mkdict_command_line({"check"}).check.dir);
    EXPECT_EQ(64, parse_mkdict_command_line({"check"}).check.max_length);

    const Invocation list = parse_mkdict_command_line({"list", "size4.dic", "--length", "2", "x"});
    EXPECT_EQ(Command::LIST, list.command);
    EXPECT_EQ(2, list.list.length);
    EXPECT_EQ((Args{"size4.dic", "x"}), list.list.files);
    // 0 means that no length was given; parse_length would refuse it as a value.
    EXPECT_EQ(0, parse_mkdict_command_line({"list", "size4.dic"}).list.length);
}

TEST(ParseMkdictCommandLine, HelpAndVersion)
{
    EXPECT_EQ(Command::HELP, parse_mkdict_command_line({"--help"}).command);
    EXPECT_EQ(Command::HELP, parse_mkdict_command_line({"-h"}).command);
    EXPECT_EQ(Command::HELP, parse_mkdict_command_line({"build", "-o", "x", "--help"}).command);
    EXPECT_EQ(Command::HELP, parse_mkdict_command_line({"check", "--help", "-m", "8"}).command);
    EXPECT_EQ(Command::HELP, parse_mkdict_command_line({"list", "-h"}).command); // before the missing file
    EXPECT_EQ(Command::VERSION, parse_mkdict_command_line({"--version"}).command);
}

// A wrong command line and its message, without the "mkdict: " in front and the help hint behind,
// which the test adds.
struct UsageCase {
    const char* name;
    Args args;
    const char* problem;
};

// Lengths fail in two ways that give the same message: "1" and "65" are numbers outside the range
// for build, while "100", "8x", "+4" and "" are turned into 0 first.
const UsageCase USAGE_CASES[] = {
    {"no command", {}, "missing command"},
    {"unknown command", {"make"}, "unknown command 'make'"},
    {"unknown option", {"build", "-x"}, "unknown option '-x'"},
    {"option of another command", {"check", "-f"}, "unknown option '-f'"},
    {"long option value", {"build", "--fold-case=yes"}, "option '--fold-case' takes no value"},
    // "=" is for long names only: a short option's value is all that follows it
    {"short option value", {"build", "-m=8"}, "option '-m' wants a length from 2 to 64, not '=8'"},
    {"missing value", {"build", "-o"}, "option '-o' needs a value"},
    {"empty output", {"build", "--output="}, "option '--output' needs a directory"},
    // Lengths: the files go from size2.dic to size64.dic.
    {"length one", {"build", "-m", "1"}, "option '-m' wants a length from 2 to 64, not '1'"},
    {"length 65", {"build", "-m", "65"}, "option '-m' wants a length from 2 to 64, not '65'"},
    {"length 100", {"list", "-l", "100", "f"}, "option '-l' wants a length from 1 to 64, not '100'"},
    {"length not a number", {"check", "-m", "8x"}, "option '-m' wants a length from 2 to 64, not '8x'"},
    // a value error names the option as typed, abbreviated or not
    {"length abbreviated", {"check", "--max-l=99"}, "option '--max-l' wants a length from 2 to 64, not '99'"},
    {"length empty", {"list", "--length=", "f"}, "option '--length' wants a length from 1 to 64, not ''"},
    {"length with sign", {"list", "-l", "+4", "f"}, "option '-l' wants a length from 1 to 64, not '+4'"},
    {"accents take no value", {"build", "--fold-accents=yes"}, "option '--fold-accents' takes no value"},
    {"two directories", {"check", "a", "b"}, "check takes one directory"},
    // Messages name the option as typed, as muddle-phrase's do.
    {"ambiguous start", {"build", "--fold"}, "option '--fold' is ambiguous (--fold-case, --fold-accents)"},
    {"start of a name given a value", {"build", "--keep=1"}, "option '--keep' takes no value"},
    {"start of a name without its value", {"list", "f", "--len"}, "option '--len' needs a value"},
    {"long option of another command", {"check", "--fold-case"}, "unknown option '--fold-case'"},
    {"unknown in a bundle", {"build", "-fxa"}, "unknown option '-x'"},
    {"help given a value", {"--help=x"}, "option '--help' takes no value"},
    {"version given a value", {"--version=1"}, "option '--version' takes no value"},
    {"an option for the command", {"-q", "build"}, "unknown option '-q'"},
    {"double dash for the command", {"--", "build"}, "unknown command '--'"},
    {"no file to list", {"list"}, "list needs a dictionary file"},
};

TEST(ParseMkdictCommandLine, UsageErrorsEndTheRun)
{
    for (const UsageCase& c : USAGE_CASES) {
        SCOPED_TRACE(c.name);
        const std::string expected = std::string("mkdict: ") + c.problem + "\nTry 'mkdict --help'.\n";
        // EXPECT_EXIT runs the parse in a child process, so the loop survives each exit, and a
        // parse that returns fails the case. testing::Eq compares the whole of standard error,
        // where a bare string would be a regular expression and the "(" or "+" in a message would
        // act as operators.
        EXPECT_EXIT(parse_mkdict_command_line(c.args), testing::ExitedWithCode(1), testing::Eq(expected));
    }
}

} // namespace
