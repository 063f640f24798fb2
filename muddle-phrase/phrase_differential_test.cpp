// muddle-phrase against a brute-force model on small random dictionaries
// with words of one letter: every option, each run compared as sets of
// multisets of words, and the form and order of the lines checked on their
// own; phrases, option words and word lists written with accents, capitals
// and Unicode punctuation, which the model never sees.

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/fixture.h"
#include "tests/run_program.h"

namespace {

using Anagram = std::vector<std::string>; // words sorted as a line prints them
using Letters = std::map<char, int>;

Letters letters_of_text(const std::string& text)
{
    Letters letters;
    for (char c : text)
        ++letters[c];
    return letters;
}

bool take(Letters& from, const std::string& word)
{
    for (char c : word) {
        if (--from[c] < 0)
            return false;
    }
    return true;
}

bool line_order(const std::string& a, const std::string& b)
{
    return a.size() != b.size() ? a.size() > b.size() : a < b;
}

struct Query {
    std::string phrase;
    int max_words = 4;
    int min_length = 1;
    int max_length = 100;
    std::vector<std::string> contain;
    std::string used;
    std::set<std::string> exclude;
};

// Every multiset of distinct `words` (repeats allowed) that spells the
// phrase with the contain words, by plain recursion over the sorted list.
void model_search(const std::vector<std::string>& words, std::size_t from, const Letters& left,
                  int words_left, Anagram& chosen, std::set<Anagram>& found)
{
    bool empty = true;
    for (const auto& [c, n] : left)
        empty = empty && n == 0;
    if (empty) {
        Anagram line = chosen;
        std::sort(line.begin(), line.end(), line_order);
        found.insert(line);
        return;
    }
    if (words_left == 0)
        return;
    for (std::size_t i = from; i < words.size(); ++i) {
        Letters rest = left;
        if (!take(rest, words[i]))
            continue;
        chosen.push_back(words[i]);
        model_search(words, i, rest, words_left - 1, chosen, found);
        chosen.pop_back();
    }
}

// The phrase's letters less the used and contain letters; false when
// they are not all there, or when nothing is left to spell.
bool model_letters(const Query& q, Letters& left)
{
    left = letters_of_text(q.phrase);
    if (!take(left, q.used))
        return false;
    for (const std::string& word : q.contain) {
        if (!take(left, word))
            return false;
    }
    bool empty = true;
    for (const auto& [c, n] : left)
        empty = empty && n == 0;
    return !empty || !q.contain.empty();
}

// The words within the query's bounds, dictionary order.
std::vector<std::string> model_words(const std::set<std::string>& dictionary, const Query& q)
{
    std::vector<std::string> words;
    for (const std::string& w : dictionary) {
        if (static_cast<int>(w.size()) >= q.min_length && static_cast<int>(w.size()) <= q.max_length &&
            q.exclude.count(w) == 0)
            words.push_back(w);
    }
    return words;
}

std::set<Anagram> model(const std::set<std::string>& dictionary, const Query& q)
{
    std::set<Anagram> found;
    Letters left;
    if (!model_letters(q, left) || q.contain.size() > static_cast<std::size_t>(q.max_words))
        return found;
    Anagram chosen = q.contain;
    model_search(model_words(dictionary, q), 0, left, q.max_words - static_cast<int>(q.contain.size()),
                 chosen, found);
    return found;
}

// What --words prints: the words the letters left can spell, longest
// first, ties alphabetical.
std::string model_word_list(const std::set<std::string>& dictionary, const Query& q)
{
    Letters left;
    if (!model_letters(q, left))
        return "";
    std::vector<std::string> words;
    for (const std::string& w : model_words(dictionary, q)) {
        Letters rest = left;
        if (take(rest, w))
            words.push_back(w);
    }
    std::sort(words.begin(), words.end(), line_order);
    std::string text;
    for (const std::string& w : words)
        text += w + "\n";
    return text;
}

// `text` written as a person might type it: some letters upper case, with
// a diacritic (a precomposed one, or a combining mark after the letter),
// Unicode punctuation or a no-break space between some letters. The
// program folds it back to `text`.
std::string dressed(std::mt19937& rng, const std::string& text)
{
    static const std::map<char, std::vector<std::string>> ACCENTED = {
        {'a', {"\xc3\xa0", "\xc3\x85"}}, // à Å
        {'c', {"\xc3\xa7"}},             // ç
        {'d', {"\xc4\x8f"}},             // ď
        {'e', {"\xc3\xa9", "\xc3\x8b"}}, // é Ë
        {'i', {"\xc3\x8e"}},             // Î
        {'n', {"\xc3\xb1"}},             // ñ
        {'o', {"\xc3\xb6", "\xc3\x98"}}, // ö Ø
        {'r', {"\xc5\x99"}},             // ř
        {'s', {"\xc5\xa1"}},             // š
        {'t', {"\xc5\xa5"}},             // ť
        {'u', {"\xc3\xbc"}},             // ü
    };
    static const char* const PUNCTUATION[] = {"\xe2\x80\x99",
                                              "\xe2\x80\x98",
                                              "\xe2\x80\x9c",
                                              "\xe2\x80\x9d",
                                              "\xe2\x80\x93",
                                              "\xe2\x80\x94",
                                              "\xe2\x80\xa6",
                                              "'",
                                              "-"};
    std::string out;
    for (char c : text) {
        switch (rng() % 8) {
        case 0:
            if (ACCENTED.count(c) != 0) {
                const std::vector<std::string>& forms = ACCENTED.at(c);
                out += forms[rng() % forms.size()];
                continue;
            }
            break;
        case 1:
            out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            out += "\xcc\x81"; // a combining acute accent
            continue;
        case 2:
            out += PUNCTUATION[rng() % (sizeof PUNCTUATION / sizeof PUNCTUATION[0])];
            break;
        }
        out += c;
    }
    return out;
}

std::vector<Anagram> parse_lines(const std::string& out)
{
    std::vector<Anagram> lines;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        Anagram words;
        std::istringstream fields(line);
        std::string w;
        while (fields >> w)
            words.push_back(w);
        lines.push_back(words);
    }
    return lines;
}

// The rules every output holds: whole lines of words joined by one blank,
// longest first and one length alphabetical, fewer words first, no line
// twice.
void expect_form(const std::string& out, const std::vector<Anagram>& lines)
{
    ASSERT_TRUE(out.empty() || out.back() == '\n');
    std::string joined;
    for (const Anagram& line : lines) {
        for (std::size_t i = 0; i < line.size(); ++i)
            joined += line[i] + (i + 1 < line.size() ? " " : "\n");
        EXPECT_TRUE(std::is_sorted(line.begin(), line.end(), line_order)) << joined;
    }
    EXPECT_EQ(out, joined);
    for (std::size_t i = 1; i < lines.size(); ++i)
        EXPECT_LE(lines[i - 1].size(), lines[i].size());
    EXPECT_EQ(lines.size(), std::set<Anagram>(lines.begin(), lines.end()).size());
}

std::string random_word(std::mt19937& rng, const std::string& alphabet, int shortest, int longest)
{
    std::uniform_int_distribution<int> length(shortest, longest);
    std::uniform_int_distribution<std::size_t> letter(0, alphabet.size() - 1);
    std::string w(static_cast<std::size_t>(length(rng)), 'a');
    for (char& c : w)
        c = alphabet[letter(rng)];
    return w;
}

struct Source {
    std::set<std::string> words;   // what the program may use
    std::vector<std::string> args; // -d DIR or -f FILE
};

// A dictionary directory with every length to 7, holding `words` twice
// over in part, and records the programs never match: a wrong letter
// sum, an upper-case byte.
Source dictionary_source(std::mt19937& rng, const TempDir& dir, const std::vector<std::string>& words)
{
    Source source;
    std::map<std::size_t, std::string> files;
    for (std::size_t n = 1; n <= 7; ++n)
        files[n] = "";
    for (const std::string& w : words) {
        files[w.size()] += dictionary_record(w);
        source.words.insert(w);
        if (rng() % 4 == 0)
            files[w.size()] += dictionary_record(w);
    }
    // The spoiled words have the letters of good ones, so they would show.
    for (int spoiled = 0; spoiled < 4; ++spoiled) {
        std::string w = words[rng() % words.size()];
        std::reverse(w.begin(), w.end());
        if (source.words.count(w) != 0)
            continue;
        std::string record = dictionary_record(w);
        if (spoiled % 2 == 0)
            record[0] = static_cast<char>(record[0] + 1);
        else
            record[2] = static_cast<char>(record[2] - 'a' + 'A');
        files[w.size()] += record;
    }
    for (const auto& [n, bytes] : files)
        write_file(dir.file("size" + std::to_string(n) + ".dic"), bytes);
    source.args = {"-d", dir.path()};
    return source;
}

// The same, over the files of an earlier build of other words, whose
// signature file stays, listed at its size in a build record that lists
// the new files at theirs: a file that stands for other files, which must
// not be used.
Source stale_source(std::mt19937& rng, const TempDir& dir, const std::vector<std::string>& words)
{
    std::string earlier;
    for (std::size_t i = 0; i < words.size(); i += 2)
        earlier += words[i] + "s\n";
    write_file(dir.file("earlier.txt"), earlier);
    const RunResult built = run_program(MKDICT_PATH, {"build", "earlier.txt"}, dir.path());
    EXPECT_EQ(0, built.status) << built.err;
    const Source source = dictionary_source(rng, dir, words);
    for (int n = 8; n <= 10; ++n)
        write_file(dir.file("size" + std::to_string(n) + ".dic"), "");
    std::string record = "mkdict build record 1\n";
    for (int n = 1; n <= 10; ++n) {
        const std::string name = "size" + std::to_string(n) + ".dic";
        if (std::filesystem::exists(dir.file(name)))
            record += name + " " + std::to_string(std::filesystem::file_size(dir.file(name))) + "\n";
    }
    record += "mkdict.signatures " +
              std::to_string(std::filesystem::file_size(dir.file("mkdict.signatures"))) + "\n";
    write_file(dir.file("mkdict.build"), record + "end\n");
    return source;
}

// A dictionary that mkdict builds from `words`, with its signature file.
Source built_source(const TempDir& dir, const std::vector<std::string>& words)
{
    Source source;
    std::string list;
    for (const std::string& w : words) {
        list += w + "\n";
        source.words.insert(w);
    }
    write_file(dir.file("words.txt"), list);
    const RunResult built = run_program(MKDICT_PATH, {"build", "-o", "dict", "words.txt"}, dir.path());
    EXPECT_EQ(0, built.status) << built.err;
    source.args = {"-d", dir.file("dict")};
    return source;
}

// A word list of `words`, with lines it skips (a digit, blanks), words
// written with capitals and accents, and line ends it takes (CR LF, blanks
// around a word).
Source list_source(std::mt19937& rng, const TempDir& dir, const std::vector<std::string>& words)
{
    Source source;
    std::string text;
    for (const std::string& w : words) {
        source.words.insert(w);
        switch (rng() % 5) {
        case 0:
            text += " " + w + "\t\r\n";
            break;
        case 1:
            text += w + "\n" + w + "\n";
            break;
        case 2:
            text += static_cast<char>(w[0] - 'a' + 'A') + w.substr(1) + "\n" + w + "\n" + w + "7\n\n";
            break;
        case 3: {
            // only as a name or with accents, punctuation taken out
            std::string name = dressed(rng, w);
            for (const char* mark : {"'", "-", "\xe2\x80"})
                for (std::size_t at; (at = name.find(mark)) != std::string::npos;)
                    name.erase(at, mark[0] == '\xe2' ? 3 : 1);
            text += name + "\n";
            break;
        }
        default:
            text += w + "\n";
        }
    }
    write_file(dir.file("words.txt"), text);
    source.args = {"-f", dir.file("words.txt")};
    return source;
}

TEST(PhraseDifferential, MatchesBruteForceOnRandomDictionaries)
{
    std::mt19937 rng(20261224);
    const std::string alphabets[] = {"abcde", "aeilnrst", "eorstu", "abcdefghij"};
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        TempDir dir;
        const std::string alphabet = alphabets[round % 4];
        std::vector<std::string> words;
        const int word_count = 10 + static_cast<int>(rng() % 50);
        for (int i = 0; i < word_count; ++i)
            words.push_back(random_word(rng, alphabet, 2, 7));
        for (int i = static_cast<int>(rng() % 3); i > 0; --i)
            words.push_back(random_word(rng, alphabet, 1, 1));
        // Words of the same letters, to be used more than once in a line.
        for (int i = 0; i < word_count / 3; ++i) {
            std::string w = words[rng() % words.size()];
            std::shuffle(w.begin(), w.end(), rng);
            words.push_back(w);
        }
        // Word lists, dictionaries written by hand, with a signature file
        // of other files, and built by mkdict with their own.
        const Source source = round % 4 == 0   ? list_source(rng, dir, words)
                              : round % 4 == 1 ? dictionary_source(rng, dir, words)
                              : round % 4 == 2 ? stale_source(rng, dir, words)
                                               : built_source(dir, words);

        Query q;
        const int pieces = 1 + static_cast<int>(rng() % 3);
        for (int i = 0; i < pieces; ++i)
            q.phrase += words[rng() % words.size()];
        if (rng() % 2 == 0)
            q.phrase += q.phrase;
        if (rng() % 3 == 0)
            q.phrase += random_word(rng, alphabet, 1, 3);
        std::string shown = q.phrase;
        if (rng() % 2 == 0)
            shown = "-" + shown.substr(0, 1) + " '" + shown.substr(1) + "!";
        if (rng() % 3 == 0)
            shown[shown.size() - 1] =
                static_cast<char>(std::toupper(static_cast<unsigned char>(shown.back())));
        if (rng() % 3 == 0)
            shown = dressed(rng, shown);
        std::vector<std::string> args = source.args;
        q.max_words = 1 + static_cast<int>(rng() % 5);
        args.insert(args.end(), {"-w", std::to_string(q.max_words)});
        if (rng() % 3 == 0) {
            q.min_length = 1 + static_cast<int>(rng() % 4);
            args.insert(args.end(), {"--min-length", std::to_string(q.min_length)});
        }
        if (rng() % 3 == 0) {
            q.max_length = 2 + static_cast<int>(rng() % 5);
            args.insert(args.end(), {"-m", std::to_string(q.max_length)});
        }
        for (int c = static_cast<int>(rng() % 4); c > 1; --c) {
            // a dictionary word, or a few of the phrase's letters; sometimes
            // two in one argument
            std::string arg;
            for (int n = rng() % 3 == 0 ? 2 : 1; n > 0; --n) {
                std::string w =
                    rng() % 2 ? words[rng() % words.size()] : q.phrase.substr(rng() % q.phrase.size(), 2);
                q.contain.push_back(w);
                arg += (arg.empty() ? "" : rng() % 2 ? " " : "\xc2\xa0") + dressed(rng, w);
            }
            args.insert(args.end(), {"-c", arg});
        }
        if (rng() % 3 == 0) {
            // letters of the phrase, or now and then some it lacks
            q.used =
                rng() % 5 == 0 ? random_word(rng, "xyz", 1, 2) : q.phrase.substr(rng() % q.phrase.size(), 3);
            args.insert(args.end(), {"--used", dressed(rng, q.used)});
        }
        for (int x = static_cast<int>(rng() % 4); x > 1; --x) {
            std::string arg;
            for (int n = 1 + static_cast<int>(rng() % 2); n > 0; --n) {
                const std::string& w = words[rng() % words.size()];
                q.exclude.insert(w);
                arg += (arg.empty() ? "" : " ") + dressed(rng, w);
            }
            args.insert(args.end(), {"-x", arg});
        }
        const std::string threads = std::to_string(1 + rng() % 4);
        args.insert(args.end(), {"-j", threads});
        args.insert(args.end(), {"--", shown});
        SCOPED_TRACE(::testing::PrintToString(args));

        const std::set<Anagram> expected = model(source.words, q);
        const RunResult all = run_program(MUDDLE_PHRASE_PATH, args, dir.path());
        ASSERT_EQ(0, all.status) << all.err;
        const std::vector<Anagram> lines = parse_lines(all.out);
        expect_form(all.out, lines);
        EXPECT_EQ(expected, std::set<Anagram>(lines.begin(), lines.end()));

        std::vector<std::string> one_thread = args;
        one_thread.insert(one_thread.begin(), {"-j", "1"});
        EXPECT_EQ(all.out, run_program(MUDDLE_PHRASE_PATH, one_thread, dir.path()).out);

        std::vector<std::string> counted = args;
        counted.insert(counted.begin(), "--count");
        EXPECT_EQ(std::to_string(expected.size()) + "\n",
                  run_program(MUDDLE_PHRASE_PATH, counted, dir.path()).out);

        const std::size_t limit = 1 + rng() % 5;
        std::vector<std::string> limited = args;
        limited.insert(limited.begin(), {"--limit", std::to_string(limit)});
        const RunResult first = run_program(MUDDLE_PHRASE_PATH, limited, dir.path());
        EXPECT_EQ(0, first.status);
        std::string prefix;
        for (std::size_t i = 0, at = 0; i < limit && at < all.out.size(); ++i) {
            const std::size_t end = all.out.find('\n', at) + 1;
            prefix += all.out.substr(at, end - at);
            at = end;
        }
        EXPECT_EQ(prefix, first.out);
        limited.insert(limited.begin(), "--count");
        EXPECT_EQ(std::to_string(std::min(limit, expected.size())) + "\n",
                  run_program(MUDDLE_PHRASE_PATH, limited, dir.path()).out);

        std::vector<std::string> listed = args;
        listed.insert(listed.begin(), "--words");
        EXPECT_EQ(model_word_list(source.words, q), run_program(MUDDLE_PHRASE_PATH, listed, dir.path()).out);

        // The signature file changes no byte: the lines come in the same
        // order when the dictionary files are read instead.
        if (std::filesystem::remove(dir.file("dict/mkdict.signatures"))) {
            EXPECT_EQ(all.out, run_program(MUDDLE_PHRASE_PATH, args, dir.path()).out);
        }
    }
}

// Long words over many letters, some rare (an alphabet with repeats draws
// some letters more often): the lengths a remainder's words can still take
// depend on which letters it holds, each letter's bucket its own longest.
TEST(PhraseDifferential, LongWordsOfManyLettersMatchBruteForce)
{
    std::mt19937 rng(20261225);
    const std::string alphabet = "aaaeeeiioorrssttnnlcdmpghbkwy";
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        TempDir dir;
        std::vector<std::string> words;
        for (int i = 0; i < 120; ++i)
            words.push_back(random_word(rng, alphabet, 2, 5));
        for (int i = 0; i < 40; ++i)
            words.push_back(random_word(rng, alphabet, 6, 14));
        const Source source = list_source(rng, dir, words);
        Query q;
        for (int i = 2 + static_cast<int>(rng() % 3); i > 0; --i)
            q.phrase += words[rng() % words.size()];
        q.max_words = 4;
        std::vector<std::string> args = source.args;
        args.insert(args.end(), {"-w", "4", "-j", std::to_string(1 + rng() % 4), "--", q.phrase});
        SCOPED_TRACE(::testing::PrintToString(args));

        const RunResult all = run_program(MUDDLE_PHRASE_PATH, args, dir.path());
        ASSERT_EQ(0, all.status) << all.err;
        const std::vector<Anagram> lines = parse_lines(all.out);
        EXPECT_EQ(model(source.words, q), std::set<Anagram>(lines.begin(), lines.end()));
    }
}

// A search of the default dictionary long enough that its threads outgrow
// their own tables of dead ends: it lists as many lines as counting finds,
// which keeps no dead ends, and the same lines on one thread as on four.
TEST(PhraseDifferential, LargeSearchListsAsManyAsItCounts)
{
    const std::vector<std::string> search = {"-w", "4", "imagination is more important than"};
    std::vector<std::string> one = {"-j", "1"};
    one.insert(one.end(), search.begin(), search.end());
    const RunResult listed = run_program(MUDDLE_PHRASE_PATH, one, "/");
    ASSERT_EQ(0, listed.status) << listed.err;
    std::vector<std::string> counted = {"--count"};
    counted.insert(counted.end(), search.begin(), search.end());
    EXPECT_EQ(std::to_string(std::count(listed.out.begin(), listed.out.end(), '\n')) + "\n",
              run_program(MUDDLE_PHRASE_PATH, counted, "/").out);
    std::vector<std::string> four = {"-j", "4"};
    four.insert(four.end(), search.begin(), search.end());
    EXPECT_TRUE(listed.out == run_program(MUDDLE_PHRASE_PATH, four, "/").out);
}

// The lines of a remainder are the same, in the same order, however it is
// reached: "qx yz" and "qy xz" leave the same letters, searched the first
// time and replayed the second. The list has words of several spellings,
// and the lines repeat words and hold a contain word. The words are of
// one level, so that the best lines are all the lines, in order.
TEST(PhraseDifferential, RemainderReachedAgainGivesItsLinesInOrder)
{
    struct RemainderCase {
        const char* letters;
        const char* max_words;
        const char* best; // --best's count, or null
    };
    const RemainderCase cases[] = {
        {"addbdc", "6", nullptr},   // lines of two and three words past the prefix
        {"addbdcad", "7", nullptr}, // with words used twice in a line
        {"addbdcad", "7", "1000"},  // the best lines, kept aside
    };
    TempDir dir;
    write_file(dir.file("words.txt"),
               "qx\nyz\nqy\nxz\nabc\nac\nad\nbaaab\nbbbba\nbd\nbddc\nca\ncabbb\ncadc\ncb\n"
               "cba\nccaba\nda\ndb\ndbbdb\ndbcd\ndd\n");
    for (const RemainderCase& c : cases) {
        SCOPED_TRACE(std::string(c.letters) + (c.best != nullptr ? " --best" : ""));
        std::vector<std::string> args = {"-j", "1", "-w", c.max_words, "-f", dir.file("words.txt"),
                                         "-c", "ee"};
        if (c.best != nullptr)
            args.insert(args.end(), {"--best", c.best});
        args.push_back(std::string("qxyz ") + c.letters + " ee");
        const RunResult r = run_program(MUDDLE_PHRASE_PATH, args, "/");
        ASSERT_EQ(0, r.status) << r.err;
        // Each line less its prefix, by prefix.
        std::map<Anagram, std::vector<Anagram>> by_prefix;
        for (Anagram line : parse_lines(r.out)) {
            Anagram prefix;
            for (const char* word : {"qx", "qy", "xz", "yz"}) {
                const auto at = std::find(line.begin(), line.end(), word);
                if (at != line.end()) {
                    prefix.push_back(word);
                    line.erase(at);
                }
            }
            EXPECT_NE(line.end(), std::find(line.begin(), line.end(), "ee"));
            by_prefix[prefix].push_back(line);
        }
        ASSERT_EQ(2u, by_prefix.size());
        const std::vector<Anagram>& searched = by_prefix[Anagram{"qx", "yz"}];
        const std::vector<Anagram>& replayed = by_prefix[Anagram{"qy", "xz"}];
        EXPECT_GT(searched.size(), 1u);
        EXPECT_TRUE(searched == replayed);
    }
}

// A query with blanks, an enumeration or a pattern: the phrase's letters,
// its blanks, and the words' lengths in order (empty for any), with the
// letters known by position ('.' for unknown).
struct ShapedQuery {
    Query q;
    int blanks = 0;
    std::vector<int> lengths;
    std::vector<std::string> pattern;
};

// Takes `word` from `from`, from `blanks` where `from` lacks a letter.
bool take_with_blanks(Letters& from, int& blanks, const std::string& word)
{
    for (char c : word) {
        if (from[c] > 0)
            --from[c];
        else if (--blanks < 0)
            return false;
    }
    return true;
}

void model_shaped_search(const std::vector<std::string>& words, std::size_t from, const Letters& left,
                         int blanks, int words_left, Anagram& chosen, std::set<Anagram>& found)
{
    bool empty = blanks == 0;
    for (const auto& [c, n] : left)
        empty = empty && n == 0;
    if (empty) {
        found.insert(chosen);
        return;
    }
    if (words_left == 0)
        return;
    for (std::size_t i = from; i < words.size(); ++i) {
        Letters rest = left;
        int rest_blanks = blanks;
        if (!take_with_blanks(rest, rest_blanks, words[i]))
            continue;
        chosen.push_back(words[i]);
        model_shaped_search(words, i, rest, rest_blanks, words_left - 1, chosen, found);
        chosen.pop_back();
    }
}

bool fits_word(const std::string& word, const std::string& pattern)
{
    if (word.size() != pattern.size())
        return false;
    for (std::size_t i = 0; i < word.size(); ++i)
        if (pattern[i] != '.' && pattern[i] != word[i])
            return false;
    return true;
}

// The letters a line takes from the phrase, blanks aside, and the blanks
// left for words; false when the used or contain letters are not there.
bool shaped_letters(const ShapedQuery& sq, Letters& answer, Letters& left, int& blanks)
{
    answer = letters_of_text(sq.q.phrase);
    blanks = sq.blanks;
    if (!take_with_blanks(answer, blanks, sq.q.used))
        return false;
    left = answer;
    for (const std::string& word : sq.q.contain)
        if (!take_with_blanks(left, blanks, word))
            return false;
    return true;
}

// Every line: with an enumeration, each distinct order of each multiset
// that fits it and the pattern; else each multiset as a line prints it.
std::set<Anagram> shaped_model(const std::set<std::string>& dictionary, const ShapedQuery& sq)
{
    std::set<Anagram> lines;
    Letters answer, left;
    int blanks;
    if (!shaped_letters(sq, answer, left, blanks))
        return lines;
    const int most = sq.lengths.empty() ? sq.q.max_words : static_cast<int>(sq.lengths.size());
    if (static_cast<int>(sq.q.contain.size()) > most)
        return lines;
    std::set<Anagram> multisets;
    Anagram chosen = sq.q.contain;
    model_shaped_search(model_words(dictionary, sq.q), 0, left, blanks,
                        most - static_cast<int>(chosen.size()), chosen, multisets);
    for (Anagram line : multisets) {
        if (sq.q.contain.empty() && line.empty())
            continue;
        std::sort(line.begin(), line.end());
        do {
            bool fits = sq.lengths.empty();
            if (!fits && line.size() == sq.lengths.size()) {
                fits = true;
                for (std::size_t i = 0; i < line.size(); ++i)
                    fits = fits && static_cast<int>(line[i].size()) == sq.lengths[i] &&
                           (sq.pattern.empty() || fits_word(line[i], sq.pattern[i]));
            }
            if (fits) {
                Anagram shown = line;
                if (sq.lengths.empty())
                    std::sort(shown.begin(), shown.end(), line_order);
                lines.insert(shown);
            }
        } while (std::next_permutation(line.begin(), line.end()));
    }
    return lines;
}

std::string lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The upper-case letters of `line` are the letters it holds beyond those
// of `answer`, each once.
void expect_blanks_shown(const std::string& line, const Letters& answer)
{
    Letters beyond, upper;
    for (char c : line) {
        if (c >= 'A' && c <= 'Z')
            ++upper[static_cast<char>(c - 'A' + 'a')];
        if (c != ' ')
            ++beyond[static_cast<char>(std::tolower(static_cast<unsigned char>(c)))];
    }
    for (const auto& [c, n] : answer)
        beyond[c] -= n;
    for (auto at = beyond.begin(); at != beyond.end();)
        at = at->second <= 0 ? beyond.erase(at) : std::next(at);
    EXPECT_EQ(beyond, upper) << line;
}

// Blanks from none to three, enumerations and patterns taken from an
// answer (so that most have answers), --used and --contain now and then,
// on random dictionaries: the lines against the model as sets, the blanks
// shown, the same bytes on one thread as on several, --count, --limit and
// --words.
TEST(PhraseDifferential, BlanksLengthsAndPatternsMatchBruteForce)
{
    std::mt19937 rng(20261226);
    const std::string alphabets[] = {"abcde", "aeilnrst", "eorstu"};
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        TempDir dir;
        const std::string alphabet = alphabets[round % 3];
        std::vector<std::string> words;
        const int word_count = 8 + static_cast<int>(rng() % 30);
        for (int i = 0; i < word_count; ++i)
            words.push_back(random_word(rng, alphabet, 2, 5));
        for (int i = static_cast<int>(rng() % 3); i > 0; --i)
            words.push_back(random_word(rng, alphabet, 1, 1));
        for (int i = 0; i < word_count / 3; ++i) {
            std::string w = words[rng() % words.size()];
            std::shuffle(w.begin(), w.end(), rng);
            words.push_back(w);
        }
        const Source source =
            round % 3 == 2 ? list_source(rng, dir, words) : dictionary_source(rng, dir, words);

        ShapedQuery sq;
        for (int i = 1 + static_cast<int>(rng() % 2); i > 0; --i)
            sq.q.phrase += words[rng() % words.size()];
        sq.blanks = static_cast<int>(rng() % 4);
        std::string shown = sq.q.phrase;
        for (int b = 0; b < sq.blanks; ++b) {
            // a letter turned blank, or a blank more
            const std::size_t at = rng() % (shown.size() + 1);
            if (at < shown.size() && shown[at] != '?' && rng() % 2 == 0) {
                sq.q.phrase.erase(sq.q.phrase.find(shown[at]), 1);
                shown[at] = '?';
            } else {
                shown.insert(at, "?");
            }
        }
        if (sq.q.phrase.empty() && sq.blanks == 0) {
            sq.q.phrase = shown = "a";
        }
        std::vector<std::string> args = source.args;
        sq.q.max_words = 1 + static_cast<int>(rng() % 5);
        args.insert(args.end(), {"-w", std::to_string(sq.q.max_words)});
        if (rng() % 4 == 0) {
            sq.q.contain.push_back(words[rng() % words.size()]);
            args.insert(args.end(), {"-c", sq.q.contain.back()});
        }
        if (rng() % 4 == 0 && !sq.q.phrase.empty()) {
            sq.q.used = sq.q.phrase.substr(rng() % sq.q.phrase.size(), 1) + (rng() % 2 ? "x" : "");
            args.insert(args.end(), {"-u", sq.q.used});
        }
        const std::set<Anagram> any_order = shaped_model(source.words, sq);
        const int shape = static_cast<int>(rng() % 3); // none, lengths, pattern
        if (shape > 0 && !any_order.empty()) {
            Anagram answer = *std::next(any_order.begin(), static_cast<long>(rng() % any_order.size()));
            std::shuffle(answer.begin(), answer.end(), rng);
            std::string lengths, pattern;
            for (const std::string& w : answer) {
                sq.lengths.push_back(static_cast<int>(w.size()));
                lengths += (lengths.empty() ? "" : ",") + std::to_string(w.size());
                std::string known;
                for (char c : w)
                    known += rng() % 3 == 0 ? c : '.';
                sq.pattern.push_back(known);
                pattern += (pattern.empty() ? "" : rng() % 2 ? "-" : " ") + known;
            }
            if (shape == 1) {
                sq.pattern.clear();
                args.insert(args.end(), {"--lengths", rng() % 2 ? lengths : "(" + lengths + ")"});
            } else {
                args.insert(args.end(), {"-p", pattern});
            }
        }
        args.insert(args.end(), {"-j", std::to_string(1 + rng() % 4), "--", shown});
        SCOPED_TRACE(::testing::PrintToString(args));

        const std::set<Anagram> expected = sq.lengths.empty() ? any_order : shaped_model(source.words, sq);
        const RunResult all = run_program(MUDDLE_PHRASE_PATH, args, dir.path());
        ASSERT_EQ(0, all.status) << all.err;
        ASSERT_TRUE(all.out.empty() || all.out.back() == '\n');
        Letters answer, left;
        int blanks;
        const bool spelled = shaped_letters(sq, answer, left, blanks);
        std::set<Anagram> found;
        std::size_t lines = 0;
        for (const Anagram& line : parse_lines(lower(all.out))) {
            found.insert(line);
            ++lines;
        }
        EXPECT_EQ(lines, found.size());
        EXPECT_EQ(expected, found);
        std::istringstream in(all.out);
        for (std::string line; std::getline(in, line);)
            expect_blanks_shown(line, answer);

        std::vector<std::string> one_thread = args;
        one_thread.insert(one_thread.begin(), {"-j", "1"});
        EXPECT_EQ(all.out, run_program(MUDDLE_PHRASE_PATH, one_thread, dir.path()).out);
        std::vector<std::string> counted = args;
        counted.insert(counted.begin(), "--count");
        EXPECT_EQ(std::to_string(expected.size()) + "\n",
                  run_program(MUDDLE_PHRASE_PATH, counted, dir.path()).out);
        const std::size_t limit = 1 + rng() % 3;
        std::vector<std::string> limited = args;
        limited.insert(limited.begin(), {"-l", std::to_string(limit)});
        std::string prefix;
        for (std::size_t i = 0, at = 0; i < limit && at < all.out.size(); ++i) {
            const std::size_t end = all.out.find('\n', at) + 1;
            prefix += all.out.substr(at, end - at);
            at = end;
        }
        EXPECT_EQ(prefix, run_program(MUDDLE_PHRASE_PATH, limited, dir.path()).out);
        // every word of level 0: the best are the first
        std::vector<std::string> bested = args;
        bested.insert(bested.begin(), {"--best", std::to_string(limit)});
        EXPECT_EQ(prefix, run_program(MUDDLE_PHRASE_PATH, bested, dir.path()).out);

        // --words: each word the letters and blanks left spell, of a
        // length and pattern asked for.
        std::vector<std::string> word_list;
        for (const std::string& w : model_words(source.words, sq.q)) {
            if (!spelled)
                break;
            Letters rest = left;
            int rest_blanks = blanks;
            bool fits = take_with_blanks(rest, rest_blanks, w) &&
                        (sq.lengths.empty() ||
                         std::count(sq.lengths.begin(), sq.lengths.end(), static_cast<int>(w.size())) > 0);
            if (fits && !sq.pattern.empty())
                fits = std::any_of(sq.pattern.begin(), sq.pattern.end(),
                                   [&](const std::string& p) { return fits_word(w, p); });
            if (fits)
                word_list.push_back(w);
        }
        std::sort(word_list.begin(), word_list.end(), line_order);
        std::vector<std::string> listed = args;
        listed.insert(listed.begin(), "--words");
        const RunResult listing = run_program(MUDDLE_PHRASE_PATH, listed, dir.path());
        std::string listed_words;
        for (const std::string& w : word_list)
            listed_words += w + "\n";
        EXPECT_EQ(listed_words, lower(listing.out));
        std::istringstream listed_in(listing.out);
        for (std::string line; std::getline(listed_in, line);)
            expect_blanks_shown(line, left);
    }
}

// The level of a line: that of its least common word.
std::uint32_t line_level(const Anagram& line, const std::map<std::string, std::uint32_t>& levels)
{
    std::uint32_t level = 0;
    for (const std::string& w : line)
        level = std::max(level, levels.at(w));
    return level;
}

// The first `n` of `lines` by level, then fewer words, then as they come.
std::string model_best(std::vector<Anagram> lines, const std::map<std::string, std::uint32_t>& levels,
                       std::size_t n)
{
    std::stable_sort(lines.begin(), lines.end(), [&](const Anagram& a, const Anagram& b) {
        const std::uint32_t la = line_level(a, levels), lb = line_level(b, levels);
        return la != lb ? la < lb : a.size() < b.size();
    });
    std::string text;
    for (std::size_t i = 0; i < lines.size() && i < n; ++i)
        for (std::size_t k = 0; k < lines[i].size(); ++k)
            text += lines[i][k] + (k + 1 < lines[i].size() ? " " : "\n");
    return text;
}

// Dictionaries that mkdict builds with random levels (or none), some words
// listed twice at two levels: --level, --best and --words against the
// model, for one to four threads.
TEST(PhraseDifferential, LevelsAndBestMatchBruteForce)
{
    std::mt19937 rng(20261225);
    const std::string alphabets[] = {"abcde", "aeilnrst", "eorstu"};
    const std::uint32_t LEVELS[] = {0, 10, 20, 35, 4294967295u};
    for (int round = 0; round < 120; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        TempDir dir;
        const std::string alphabet = alphabets[round % 3];
        const bool with_levels = round % 5 != 4;
        std::map<std::string, std::uint32_t> levels; // the lowest level of each word
        std::string list;
        const int word_count = 10 + static_cast<int>(rng() % 40);
        std::vector<std::string> words;
        for (int i = 0; i < word_count; ++i) {
            std::string w = random_word(rng, alphabet, i < 3 ? 1 : 2, 6);
            if (i % 4 == 3) {
                w = words[rng() % words.size()];
                std::shuffle(w.begin(), w.end(), rng);
            }
            words.push_back(w);
            for (int copy = rng() % 5 == 0 ? 2 : 1; copy > 0; --copy) {
                const std::uint32_t level = with_levels ? LEVELS[rng() % 5] : 0;
                list += w + (with_levels ? " " + std::to_string(level) : "") + "\n";
                auto [at, added] = levels.emplace(w, level);
                if (!added)
                    at->second = std::min(at->second, level);
            }
        }
        write_file(dir.file("list.txt"), list);
        std::vector<std::string> build = {"build", "-d", "-o", dir.file("dict"), dir.file("list.txt")};
        if (with_levels)
            build.push_back("--levels");
        const RunResult built = run_program(MKDICT_PATH, build, dir.path());
        ASSERT_EQ(0, built.status) << built.err;

        Query q;
        for (int i = 1 + static_cast<int>(rng() % 3); i > 0; --i)
            q.phrase += words[rng() % words.size()];
        q.max_words = 1 + static_cast<int>(rng() % 4);
        std::vector<std::string> args = {"-d", dir.file("dict"), "-w", std::to_string(q.max_words)};
        std::set<std::string> dictionary;
        const bool leveled = rng() % 2 == 0;
        const std::uint32_t most = LEVELS[rng() % 4];
        if (leveled)
            args.insert(args.end(), {"--level", std::to_string(most)});
        for (const auto& [w, level] : levels)
            if (!leveled || level <= most)
                dictionary.insert(w);
        const std::set<Anagram> expected = model(dictionary, q);
        SCOPED_TRACE(::testing::PrintToString(args) + " " + q.phrase);

        std::vector<std::string> full = args;
        full.push_back(q.phrase);
        const RunResult whole = run_program(MUDDLE_PHRASE_PATH, full, dir.path());
        ASSERT_EQ(0, whole.status) << whole.err;
        const std::vector<Anagram> lines = parse_lines(whole.out);
        expect_form(whole.out, lines);
        EXPECT_EQ(expected, std::set<Anagram>(lines.begin(), lines.end()));

        const std::size_t n = 1 + rng() % 4;
        const std::string best = model_best(lines, levels, n);
        for (const char* threads : {"1", "2", "3", "4"}) {
            std::vector<std::string> bested = full;
            bested.insert(bested.begin(), {"--best", std::to_string(n), "-j", threads});
            const RunResult r = run_program(MUDDLE_PHRASE_PATH, bested, dir.path());
            EXPECT_EQ(0, r.status) << r.err;
            EXPECT_EQ(best, r.out) << "-j " << threads;
        }

        std::vector<std::string> listed = full;
        listed.insert(listed.begin(), "--words");
        const std::string word_list = model_word_list(dictionary, q);
        EXPECT_EQ(word_list, run_program(MUDDLE_PHRASE_PATH, listed, dir.path()).out);
        listed.insert(listed.begin(), {"--best", std::to_string(n)});
        EXPECT_EQ(model_best(parse_lines(word_list), levels, n),
                  run_program(MUDDLE_PHRASE_PATH, listed, dir.path()).out);
    }
}

} // namespace
