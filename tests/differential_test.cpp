// Random dictionaries and words, every mode of every program, compared with
// a plain model: the records of each file grouped by their letters in one
// full scan, looked up for every multiset of letters, taken away one copy at
// a time, exactly as the output is defined. The programs find their words
// through an index and prune the search; none of that may change a byte.

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "fixture.h"
#include "run_program.h"

namespace {

using Counts = std::array<int, 26>;

struct Expected {
    std::string out;
    std::string err;
    int status = 0;
};

// The dictionary files of one case, by length, as raw bytes.
class Model {
  public:
    // A record spells the multiset of its letters when every one of them is
    // 'a' to 'z' and the stored sum is their sum, in 16 bits; the others
    // spell nothing. A trailing partial record is no record.
    Model(const std::map<int, std::string>& files, int longest) : longest_(longest)
    {
        for (const auto& [length, bytes] : files) {
            const std::size_t size = static_cast<std::size_t>(length) + 2;
            for (std::size_t at = 0; at + size <= bytes.size(); at += size) {
                const std::string record = bytes.substr(at, size);
                const unsigned sum =
                    static_cast<unsigned char>(record[0]) | static_cast<unsigned char>(record[1]) << 8;
                Counts counts{};
                unsigned letter_sum = 0;
                bool letters = true;
                for (std::size_t i = 2; i < size && letters; ++i) {
                    const char c = record[i];
                    letters = c >= 'a' && c <= 'z';
                    if (letters) {
                        ++counts[c - 'a'];
                        letter_sum += static_cast<unsigned>(c - 'a');
                    }
                }
                if (letters && sum == (letter_sum & 0xffff))
                    spelling_[{length, counts}].push_back(record.substr(2));
            }
        }
    }

    int longest() const { return longest_; }

    // The words of `length` letters spelling exactly `counts`, in file order.
    std::vector<std::string> scan(int length, const Counts& counts) const
    {
        if (length > longest_)
            return {};
        const auto words = spelling_.find({length, counts});
        return words == spelling_.end() ? std::vector<std::string>{} : words->second;
    }

  private:
    std::map<std::pair<int, Counts>, std::vector<std::string>> spelling_;
    int longest_;
};

bool all_lower(const std::string& word)
{
    for (char c : word) {
        if (c < 'a' || c > 'z')
            return false;
    }
    return true;
}

Counts counts_of(const std::string& word)
{
    Counts counts{};
    for (char c : word)
        ++counts[c - 'a'];
    return counts;
}

// Takes away one copy at a time, never going back in the alphabet.
template <typename Leaf> void remove_one_by_one(int to_remove, int first, Counts& remaining, Leaf& leaf)
{
    for (int i = first; i < 26; ++i) {
        if (remaining[i] == 0)
            continue;
        --remaining[i];
        if (to_remove == 1)
            leaf();
        else
            remove_one_by_one(to_remove - 1, i, remaining, leaf);
        ++remaining[i];
    }
}

std::int16_t count_value(const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    long long sign = 1;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        sign = text[i++] == '-' ? -1 : 1;
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = (value * 10 + (text[i] - '0')) % 65536;
    return static_cast<std::int16_t>(static_cast<std::uint16_t>((sign * value) & 0xffff));
}

std::string left_over(const Counts& whole, const Counts& kept)
{
    std::string text;
    for (int i = 0; i < 26; ++i) {
        for (int n = kept[i]; n < whole[i]; ++n)
            text += std::string(1, static_cast<char>('a' + i)) + " ";
    }
    return text;
}

Expected whole_word(const Model& model, const std::string& word)
{
    const int length = static_cast<int>(word.size());
    if (length < 2 || length > model.longest() || !all_lower(word))
        return {"", word + " is an invalid string for Muddle", 1};
    Expected e;
    for (const std::string& match : model.scan(length, counts_of(word)))
        e.out += match + "\n";
    return e;
}

Expected with_count(const Model& model, const std::string& word, std::int16_t count)
{
    const int length = static_cast<int>(word.size());
    const bool two_words = count < 0;
    const int first = two_words ? -count : count;
    if (first < 2 || first > model.longest() || first >= length)
        return {"", "count value out of range", 1};
    if (!all_lower(word))
        return {"", word + " is invalid string for muddle", 1};
    const Counts whole = counts_of(word);
    Counts remaining = whole;
    Expected e;
    std::vector<std::pair<std::string, Counts>> candidates;
    int pass = 1;
    auto leaf = [&] {
        if (two_words)
            e.err += "Pass " + std::to_string(pass++) + "\r";
        for (const std::string& match : model.scan(first, remaining)) {
            if (!two_words) {
                e.out += match + " with:" + left_over(whole, remaining) + "\n";
                continue;
            }
            Counts removed;
            for (int i = 0; i < 26; ++i)
                removed[i] = whole[i] - remaining[i];
            candidates.emplace_back(match, removed);
        }
    };
    remove_one_by_one(length - first, 0, remaining, leaf);
    if (!two_words)
        return e;
    if (candidates.empty()) {
        e.err += "\nNo matches found\n";
        return e;
    }
    e.err += "\n" + std::to_string(candidates.size()) + " matches found\nNow searching for second words...\n";
    const int second = length - first;
    if (second == 1) {
        e.err += "ERROR: file  not found";
        e.status = 1;
        return e;
    }
    for (auto c = candidates.rbegin(); c != candidates.rend(); ++c) {
        for (const std::string& match : model.scan(second, c->second))
            e.out += c->first + " " + match + "\n";
    }
    return e;
}

Expected muddle(const Model& model, const std::vector<std::string>& args)
{
    if (args.size() == 1)
        return whole_word(model, args[0]);
    return with_count(model, args[0], count_value(args[1]));
}

Expected gleaner(const Model& model, const std::string& word)
{
    const int length = static_cast<int>(word.size());
    if (length <= 2)
        return {"", "word must be at least three characters long", 1};
    if (!all_lower(word))
        return {"", word + " is invalid string for muddle", 1};
    Expected e;
    Counts remaining = counts_of(word);
    for (int n = std::min(length - 1, 10); n >= 2; --n) {
        auto leaf = [&] {
            for (const std::string& match : model.scan(n, remaining))
                e.out += match + "\n";
        };
        remove_one_by_one(length - n, 0, remaining, leaf);
    }
    return e;
}

// Random cases. Each round draws its letters from its own part of the
// alphabet, a few letters or all of them, so that words share letters often
// and every letter comes up.
class CaseMaker {
  public:
    explicit CaseMaker(unsigned seed) : random_(seed) {}

    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }

    void start_round()
    {
        std::string alphabet = "abcdefghijklmnopqrstuvwxyz";
        std::shuffle(alphabet.begin(), alphabet.end(), random_);
        alphabet_ = alphabet.substr(0, static_cast<std::size_t>(1 + below(below(3) == 0 ? 26 : 6)));
    }

    std::string letters(int length)
    {
        std::string word;
        for (int i = 0; i < length; ++i)
            word += alphabet_[static_cast<std::size_t>(below(static_cast<int>(alphabet_.size())))];
        return word;
    }

    // A word of 1 to 13 letters; now and then a byte that no word may hold.
    std::string word()
    {
        std::string word = letters(1 + below(13));
        if (below(12) == 0)
            word[static_cast<std::size_t>(below(static_cast<int>(word.size())))] = "A1-\xe9"[below(4)];
        return word;
    }

    std::string count()
    {
        if (below(15) == 0)
            return std::vector<std::string>{
                "x5", "5x", " \t-3", "65539", "-65534", ""}[static_cast<std::size_t>(below(6))];
        return std::to_string(below(27) - 13);
    }

    // Up to `most` records. Words drawn from the letters of `word`, so that
    // many match, and some at random; duplicates, records with a wrong sum
    // or a byte outside 'a' to 'z', and a trailing partial record now and
    // then.
    std::string file(int length, const std::string& word, int most)
    {
        std::string bytes;
        std::vector<std::string> kept;
        const int records = below(most + 1);
        for (int r = 0; r < records; ++r) {
            std::string w = letters(length);
            if (static_cast<int>(word.size()) >= length && below(3) != 0) {
                w = word;
                std::shuffle(w.begin(), w.end(), random_);
                w.resize(static_cast<std::size_t>(length));
            }
            if (!kept.empty() && below(5) == 0)
                w = kept[static_cast<std::size_t>(below(static_cast<int>(kept.size())))];
            kept.push_back(w);
            std::string record = dictionary_record(w);
            if (below(10) == 0)
                record[0] = static_cast<char>(record[0] + 1);
            if (below(10) == 0)
                record[2 + static_cast<std::size_t>(below(length))] = "A{`\xe1"[below(4)];
            bytes += record;
        }
        if (below(4) == 0)
            bytes +=
                dictionary_record(letters(length)).substr(0, static_cast<std::size_t>(below(length + 2)));
        return bytes;
    }

  private:
    std::mt19937 random_;
    std::string alphabet_;
};

// Long texts are reported by their first difference: a diff of whole
// outputs would take more memory than the machine has.
void expect_same(const Expected& expected, const RunResult& result)
{
    expect_outcome({expected.out, expected.err, expected.status}, result);
}

TEST(Differential, EveryModeMatchesAPlainFullScan)
{
    CaseMaker make(20261223);
    for (int round = 0; round < 150; ++round) {
        TempDir dir;
        make.start_round();
        const std::string word = make.word();
        // One length holds up to a few thousand records, the others up to
        // a hundred or up to 8: the index scans short ranges and searches
        // long ones, and the pairs of the two-word mode stay few.
        const int large = 2 + make.below(9);
        std::map<int, std::string> files;
        for (int length = 2; length <= 10; ++length) {
            files[length] = make.file(length, word, length == large ? 3000 : make.below(2) == 0 ? 8 : 100);
            write_file(dir.file("size" + std::to_string(length) + ".dic"), files[length]);
        }
        const Model full(files, 10);
        const Model small(files, 8);
        std::vector<std::vector<std::string>> runs = {{word}};
        for (int i = 0; i < 4; ++i)
            runs.push_back({word, make.count()});
        for (const auto& args : runs) {
            SCOPED_TRACE("round " + std::to_string(round) + ": " + args[0] +
                         (args.size() > 1 ? " " + args[1] : ""));
            expect_same(muddle(full, args), run_program(MUDDLE_PATH, args, dir.path()));
            expect_same(muddle(small, args), run_program(MUDDLE_SMALL_PATH, args, dir.path()));
        }
        SCOPED_TRACE("round " + std::to_string(round) + ": gleaner " + word);
        expect_same(gleaner(full, word), run_program(GLEANER_PATH, {word}, dir.path()));
        // One round's failures say enough.
        if (HasFailure())
            break;
    }
}

} // namespace
