/*
 * Builds what the tests run in: scratch directories and dictionary files. Words are grouped by
 * length, encoded as records, joined and written as raw bytes, one file per length. Both directory
 * classes undo in their destructors what their constructors did.
 */
#include "fixture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <unistd.h>

TempDir::TempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "muddle-test-XXXXXX").string();
    // mkdtemp fills in the X's in place, so pattern holds the real name only after this call.
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot make a temporary directory");
    path_ = pattern;
}

TempDir::~TempDir()
{
    std::error_code ignored;
    // Removing entries needs owner access to the directory, which a test may have taken away;
    // errors are dropped because a destructor must not throw.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                 ignored);
    std::filesystem::remove_all(path_, ignored);
}

ChangeDirectory::ChangeDirectory(const std::string& dir) : previous_(std::filesystem::current_path().string())
{
    std::filesystem::current_path(dir);
}

ChangeDirectory::~ChangeDirectory()
{
    std::filesystem::current_path(previous_);
}

std::string dictionary_record(const std::string& word)
{
    // Low byte first: "tie" sums 19 + 8 + 4 = 31, giving bytes 31 and 0 before its letters.
    unsigned sum = 0;
    for (unsigned char c : word)
        sum += c - 'a';
    std::string record;
    record += static_cast<char>(sum & 0xff);
    record += static_cast<char>(sum >> 8 & 0xff);
    return record + word;
}

void write_file(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

void write_dictionary_file(const std::string& dir, const std::string& name,
                           const std::vector<std::string>& words)
{
    std::string bytes;
    for (const std::string& word : words)
        bytes += dictionary_record(word);
    write_file(dir + "/" + name, bytes);
}

void write_dictionaries(const std::string& dir, const std::vector<std::string>& words, int longest)
{
    // A length without words still gets an empty file; words outside 2 to longest are left out.
    for (int length = 2; length <= longest; ++length) {
        std::vector<std::string> of_length;
        for (const std::string& word : words) {
            if (static_cast<int>(word.size()) == length)
                of_length.push_back(word);
        }
        write_dictionary_file(dir, "size" + std::to_string(length) + ".dic", of_length);
    }
}
