#pragma once

#include <string>
#include <vector>

// A fresh temporary directory, removed with its contents when the fixture
// goes out of scope.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

// Runs the enclosing scope with the current directory set to `dir`, where
// the stores look for their files.
class ChangeDirectory {
  public:
    explicit ChangeDirectory(const std::string& dir);
    ~ChangeDirectory();

  private:
    std::string previous_;
};

// The record of a word as a dictionary file stores it: the little-endian
// letter sum of its letters, then the letters.
std::string dictionary_record(const std::string& word);

// Writes `bytes` to `path` as they are.
void write_file(const std::string& path, const std::string& bytes);

// Writes the records of `words`, in order, as the dictionary file `name`
// ("size4.dic") of directory `dir`.
void write_dictionary_file(const std::string& dir, const std::string& name,
                           const std::vector<std::string>& words);

// Writes one dictionary per length from 2 to `longest` into `dir`, holding
// the words of `words` of that length in their order; lengths without a
// word get an empty file.
void write_dictionaries(const std::string& dir, const std::vector<std::string>& words, int longest = 10);
