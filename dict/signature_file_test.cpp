#include "signature_file.h"

#include <algorithm>
#include <map>
#include <set>

#include <gtest/gtest.h>

#include "dict/records.h"

namespace {

// The file's words of one signature, by their letters, as a dumb model
// groups them: the sorted letters of each word.
std::map<std::string, std::set<std::string>> groups_of(const SignatureFile& file)
{
    std::map<std::string, std::set<std::string>> groups;
    for (std::uint32_t s = 0; s < file.signatures(); ++s) {
        std::uint32_t first = 0, end = 0;
        EXPECT_TRUE(file.word_span(s, first, end));
        int length = 1;
        while (length < MAX_DICTIONARY_LENGTH && s < file.signatures_from(length))
            ++length;
        for (std::uint32_t i = first; i < end; ++i) {
            std::uint32_t w = 0;
            std::string text;
            EXPECT_TRUE(file.signature_word(i, w));
            EXPECT_TRUE(file.append_word(w, length, text));
            std::string key = text;
            std::sort(key.begin(), key.end());
            groups[key].insert(text + " " + std::to_string(file.word_level(w)));
        }
    }
    return groups;
}

TEST(SignatureFile, HoldsTheWorkedExample)
{
    const std::string size2 = encode_records({"ab", "ba"});
    const std::string bytes = encode_signature_file({{2, &size2}});
    const std::shared_ptr<const SignatureFile> file = SignatureFile::from_bytes(bytes);
    ASSERT_NE(nullptr, file);
    EXPECT_EQ(1u, file->signatures());
    EXPECT_EQ(2u, file->words());
    EXPECT_EQ((std::vector<std::pair<int, std::uint64_t>>{{2, 8}}), file->inputs());
    EXPECT_EQ(0u, file->signatures_from(2));
    EXPECT_EQ(1u, file->signatures_end(2));
    EXPECT_EQ(1u, file->signatures_from(1));
    EXPECT_EQ(3u, file->mask(0));
    EXPECT_EQ(0u, file->twice_mask(0));
    std::uint64_t counts[4];
    file->counts(0, counts);
    EXPECT_EQ(0x0101u, counts[0]);
    EXPECT_EQ(0, file->find(counts));
    counts[0] = 0x0201;
    EXPECT_EQ(-1, file->find(counts));
    EXPECT_EQ("abba", bytes.substr(bytes.size() - 4));
}

// Words of records the rule turns away are left out, a word of two records
// is kept once at its lower level, and anagrams share a signature.
TEST(SignatureFile, GroupsEachWordOnceAtItsLowestLevel)
{
    std::string size3 = encode_records({"net", "ten", "tan", "net", "tex"});
    size3[2 * 5] = static_cast<char>(size3[2 * 5] + 1); // tan: a wrong letter sum
    size3[4 * 5 + 4] = 'X';                             // tex: a byte outside a to z
    const std::string size1 = encode_records({"a"});
    const std::string levels = "mkdict levels 1\n"
                               "size1.dic 7:1\n"
                               "size3.dic 10:1 20:2 30:2\n"
                               "end\n";
    const std::string bytes = encode_signature_file({{1, &size1}, {3, &size3}, {0, &levels}});
    const std::shared_ptr<const SignatureFile> file = SignatureFile::from_bytes(bytes);
    ASSERT_NE(nullptr, file);
    const std::map<std::string, std::set<std::string>> expected = {{"ent", {"net 10", "ten 20"}},
                                                                   {"a", {"a 7"}}};
    EXPECT_EQ(expected, groups_of(*file));
    EXPECT_EQ(10u, file->lowest_level(0)); // the longest first
    EXPECT_EQ(0u, file->signatures_from(3));
    EXPECT_EQ(1u, file->signatures_from(1));
}

// The words of a signature read at once are those of its span up to the
// level asked for, in order, their letters one after another.
TEST(SignatureFile, ReadsTheWordsOfASignatureUpToALevel)
{
    const std::string size3 = encode_records({"net", "ten", "tan"});
    const std::string levels = "mkdict levels 1\n"
                               "size3.dic 10:1 20:1 30:1\n"
                               "end\n";
    const std::string bytes = encode_signature_file({{3, &size3}, {0, &levels}});
    const std::shared_ptr<const SignatureFile> file = SignatureFile::from_bytes(bytes);
    ASSERT_NE(nullptr, file);
    std::uint64_t counts[4] = {std::uint64_t{1} << 32, std::uint64_t{1} << 40, std::uint64_t{1} << 24,
                               0}; // e, n, t
    const long ent = file->find(counts);
    ASSERT_LE(0, ent);
    std::uint32_t first = 0, end = 0;
    ASSERT_TRUE(file->word_span(static_cast<std::uint32_t>(ent), first, end));
    struct LevelCase {
        std::uint32_t max_level;
        std::string letters;
        std::vector<std::uint32_t> levels;
    };
    const LevelCase cases[] = {
        {UINT32_MAX, "netten", {10, 20}}, // all, in word order
        {10, "net", {10}},                // a word at the bound kept, one above it left out
        {9, "", {}},                      // none
    };
    for (const LevelCase& c : cases) {
        SCOPED_TRACE(c.max_level);
        std::vector<std::uint32_t> numbers(2), read_levels(2);
        std::string letters(6, '\0');
        const long got =
            file->read_words(first, end, 3, c.max_level, numbers.data(), read_levels.data(), &letters[0]);
        ASSERT_EQ(static_cast<long>(c.levels.size()), got);
        read_levels.resize(c.levels.size());
        EXPECT_EQ(c.levels, read_levels);
        EXPECT_EQ(c.letters, letters.substr(0, 3 * c.levels.size()));
    }
    EXPECT_EQ(-1,
              file->read_words(first, end, 4, UINT32_MAX, nullptr, nullptr, nullptr)); // not of the length
}

// Words of every length up to past the longest moved in one piece come
// back whole, each from its own place in the text.
TEST(SignatureFile, ReadsWordsOfEveryLengthWhole)
{
    const std::string alphabet = "zyxwvutsrqponmlkjihgfedcba";
    std::vector<std::string> files;
    std::vector<std::string> words;
    for (int length = 1; length <= 20; ++length)
        words.push_back(
            alphabet.substr(static_cast<std::size_t>(length) % 6, static_cast<std::size_t>(length)));
    for (const std::string& word : words)
        files.push_back(encode_records({word}));
    std::vector<SignatureInput> inputs;
    for (std::size_t i = 0; i < words.size(); ++i)
        inputs.push_back({static_cast<int>(i) + 1, &files[i]});
    const std::string bytes = encode_signature_file(inputs);
    const std::shared_ptr<const SignatureFile> file = SignatureFile::from_bytes(bytes);
    ASSERT_NE(nullptr, file);
    for (const std::string& word : words) {
        SCOPED_TRACE(word);
        const int length = static_cast<int>(word.size());
        const std::uint32_t s = file->signatures_from(length);
        ASSERT_EQ(s + 1, file->signatures_end(length));
        std::uint32_t first = 0, end = 0, number = 0, level = 0;
        ASSERT_TRUE(file->word_span(s, first, end));
        std::string letters(word.size(), '\0');
        ASSERT_EQ(1, file->read_words(first, end, length, 0, &number, &level, &letters[0]));
        EXPECT_EQ(word, letters);
    }
}

// A scan by masks passes over the signatures that hold a letter the phrase
// lacks, or hold twice a letter it has once; a model tells by the words.
TEST(SignatureFile, WithinPassesOverLettersBeyondThePhrase)
{
    const std::string size4 = encode_records({"lose", "sole", "slot", "tool", "zone"});
    const std::string size5 = encode_records({"loose", "stool"});
    const std::string bytes = encode_signature_file({{4, &size4}, {5, &size5}});
    const std::shared_ptr<const SignatureFile> file = SignatureFile::from_bytes(bytes);
    ASSERT_NE(nullptr, file);
    const std::map<std::string, std::set<std::string>> groups = groups_of(*file);
    for (const std::string phrase : {"loose", "slot", "stoolez", "lost", "zoo", ""}) {
        SCOPED_TRACE(phrase);
        std::uint32_t present = 0, twice = 0;
        for (const char c : phrase) {
            const std::uint32_t bit = 1u << (c - 'a');
            twice |= present & bit;
            present |= bit;
        }
        std::set<std::string> expected, found;
        for (const auto& [key, words] : groups) {
            bool fits = true;
            for (const char c : key)
                fits = fits && std::count(phrase.begin(), phrase.end(), c) >=
                                   std::min<std::ptrdiff_t>(2, std::count(key.begin(), key.end(), c));
            if (fits)
                expected.insert(key);
        }
        std::vector<std::uint32_t> passing(file->signatures());
        passing.resize(file->within(0, file->signatures(), present, twice, passing.data()));
        EXPECT_TRUE(std::is_sorted(passing.begin(), passing.end()));
        for (const std::uint32_t s : passing) {
            std::uint32_t first = 0, end = 0, w = 0;
            std::string key;
            ASSERT_TRUE(file->word_span(s, first, end));
            ASSERT_TRUE(file->signature_word(first, w));
            ASSERT_TRUE(file->append_word(w, w < 2 ? 5 : 4, key));
            std::sort(key.begin(), key.end());
            found.insert(key);
        }
        EXPECT_EQ(expected, found);
    }
}

// A file cut short, or given sections that do not add up, is no file.
TEST(SignatureFile, RefusesBytesWhoseSectionsDoNotFit)
{
    const std::string size4 = encode_records({"lose", "sole", "slot"});
    const std::string bytes = encode_signature_file({{4, &size4}});
    ASSERT_NE(nullptr, SignatureFile::from_bytes(bytes));
    for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
        SCOPED_TRACE(cut);
        const std::string shorter = bytes.substr(0, cut);
        EXPECT_EQ(nullptr, SignatureFile::from_bytes(shorter));
    }
    std::string more_words = bytes;
    more_words[24 + 8] = static_cast<char>(more_words[24 + 8] + 1);
    EXPECT_EQ(nullptr, SignatureFile::from_bytes(more_words));
}

} // namespace
