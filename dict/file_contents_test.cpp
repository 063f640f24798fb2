/*
 * Checks the whole-file readers against real files in a temporary directory, comparing both
 * contents and errno values. Standard input is tested by putting a file on its descriptor, and the
 * original is put back before the results are judged.
 */
#include "file_contents.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/fixture.h"

namespace {

// More than one read's worth, every byte value included.
std::string many_bytes()
{
    std::string bytes;
    // 7 shares no factor with 256, so 256 bytes in a row hold each value once: 0, 7 and so on to
    // 252, then 3.
    for (int i = 0; i < 300000; ++i)
        bytes += static_cast<char>(i * 7 % 256);
    return bytes;
}

TEST(ReadFile, ReadsTheWholeFileOrGivesTheErrno)
{
    TempDir dir;
    const std::string bytes = many_bytes();
    write_file(dir.file("big"), bytes);
    write_file(dir.file("empty"), "");
    std::string contents = "left over";
    EXPECT_EQ(0, read_file(dir.file("big"), contents));
    EXPECT_TRUE(contents == bytes);
    EXPECT_EQ(0, read_file(dir.file("empty"), contents));
    EXPECT_EQ("", contents);
    EXPECT_EQ(ENOENT, read_file(dir.file("missing"), contents));
    // Opening a directory read-only succeeds; it is the read that fails with EISDIR.
    EXPECT_EQ(EISDIR, read_file(dir.path(), contents));
    // "-" is a file name here, not standard input
    EXPECT_EQ(ENOENT, read_file("-", contents));
}

// Standard input, here a file put in its place, is read for "-" and left
// open.
TEST(ReadFileOrInput, ReadsStandardInputForADash)
{
    TempDir dir;
    const std::string bytes = many_bytes();
    write_file(dir.file("input"), bytes);
    const int saved = dup(STDIN_FILENO);
    ASSERT_LE(0, saved);
    const int input = open(dir.file("input").c_str(), O_RDONLY);
    ASSERT_LE(0, input);
    ASSERT_EQ(STDIN_FILENO, dup2(input, STDIN_FILENO));
    close(input);
    std::string contents;
    const int error = read_file_or_input("-", contents);
    // lseek() gives -1 on a closed descriptor, so this one value shows both that the input was
    // left open and that it was read to its end.
    const off_t at = lseek(STDIN_FILENO, 0, SEEK_CUR);
    dup2(saved, STDIN_FILENO);
    close(saved);
    EXPECT_EQ(0, error);
    EXPECT_TRUE(contents == bytes);
    EXPECT_EQ(static_cast<off_t>(bytes.size()), at);
    EXPECT_EQ(0, read_file_or_input(dir.file("input"), contents));
    EXPECT_TRUE(contents == bytes);
}

} // namespace
