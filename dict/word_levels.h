#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The levels of a dictionary: how common each word is, a small number for
// a common word (the default dictionary uses its word list's sizes, 10 for
// the commonest words up to 60). A build given levels writes the words of
// each length commonest first, and their levels into DIR/mkdict.levels,
// beside the sizeN.dic files and in the same build; a dictionary without
// the file has none, every word equal.
//
// The file is plain text, one line per dictionary file of the build, each
// line ending with a line feed and its fields separated by one space:
//
//     mkdict levels 1
//     size1.dic 10:2
//     size2.dic 10:38 20:21 35:52
//     size3.dic 10:412 20:530
//     ...
//     size11.dic
//     end
//
// The first line names the format and its version. Each line gives the
// name of a sizeN.dic file, then the levels of its records in file order,
// run by run: LEVEL:COUNT, COUNT records of that level. So in this example
// records 0 to 37 of size2.dic are of level 10, 38 to 58 of level 20 and
// 59 to 110 of level 35. Levels are decimal from 0 to 4294967295 and go up
// along a line, each given once; counts are decimal from 1, and add up to
// the file's records. A file without records has no run. No leading zeros,
// a name once at most, and nothing after the end line.

constexpr char LEVELS_NAME[] = "mkdict.levels";

struct LevelRun {
    std::uint32_t level;
    std::uint64_t count; // records of the level, at least 1
};

// The levels of a dictionary, read from or to be written as its levels file.
class WordLevels {
  public:
    // Reads `text` as a levels file; false, holding no length, when it is
    // none (a line or a field out of place, levels not going up, a name
    // given twice, no end line).
    bool parse(const std::string& text);

    // The file's text, lengths in increasing order.
    std::string format() const;

    // Sets the levels of the records of `length`, runs in file order.
    // REQUIRES: 1 <= length <= MAX_DICTIONARY_LENGTH, levels going up, no
    // count of 0.
    void set_runs(int length, const std::vector<LevelRun>& runs);

    // Whether the file gives the levels of `length`.
    bool has_length(int length) const;

    // The lengths that the file gives, in increasing order.
    std::vector<int> lengths() const;

    // The runs of `length`, empty when it has none.
    const std::vector<LevelRun>& runs(int length) const;

    // The number of records of `length` that the runs add up to.
    std::uint64_t records(int length) const;

    // The level of record `index` of `length`.
    // REQUIRES: has_length(length), index < records(length).
    std::uint32_t level_of(int length, std::uint64_t index) const;

  private:
    struct Length {
        bool given = false;
        std::vector<LevelRun> runs;
        std::vector<std::uint64_t> ends; // ends[i]: records up to the end of runs[i]
    };
    std::vector<Length> lengths_;
};

// The runs of `levels`, the level of each record in file order: neighbours
// of equal level make one run. REQUIRES: levels going up.
std::vector<LevelRun> runs_of(const std::vector<std::uint32_t>& levels);
