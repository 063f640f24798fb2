#include "words.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "dict/errors.h"
#include "mkdict/records.h"
#include "mkdict/word_collector.h"

[[noreturn]] static void fail_on(const std::string& what, int error)
{
    fail("muddle-phrase: %s: %s\n", what.c_str(), std::strerror(error));
}

// The whole contents of `path`, or of standard input when it is "-".
static std::string read_whole(const std::string& path)
{
    const bool standard_input = path == "-";
    const int fd = standard_input ? 0 : open(path.c_str(), O_RDONLY);
    if (fd < 0)
        fail_on(path, errno);
    std::string contents;
    struct stat info;
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode))
        contents.reserve(static_cast<std::size_t>(info.st_size));
    char block[1 << 16];
    for (;;) {
        const ssize_t got = read(fd, block, sizeof block);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            fail_on(standard_input ? "standard input" : path, errno);
        if (got == 0)
            break;
        contents.append(block, static_cast<std::size_t>(got));
    }
    if (!standard_input && close(fd) != 0)
        fail_on(path, errno);
    return contents;
}

// Letter counts that are all zero between uses, so that a look at one
// word costs only its own letters.
using Scratch = std::array<int, ALPHABET_SIZE>;

// Whether the `length` bytes at `word` are letters 'a' to 'z' within
// `bound`: a quick first look at a record, so that the shared record code
// runs only on the few that fit.
static bool fits(const char* word, std::size_t length, const LetterCounts& bound, Scratch& used)
{
    std::size_t counted = 0;
    bool ok = true;
    for (; counted < length; ++counted) {
        const unsigned char c = static_cast<unsigned char>(word[counted]);
        if (!is_lower_letter(c)) {
            ok = false;
            break;
        }
        if (++used[c - 'a'] > bound[c - 'a']) {
            ok = false;
            ++counted;
            break;
        }
    }
    for (std::size_t i = 0; i < counted; ++i)
        --used[static_cast<unsigned char>(word[i]) - 'a'];
    return ok;
}

static unsigned char folded_letter(char ch)
{
    const unsigned char c = static_cast<unsigned char>(ch);
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

// Whether `line` holds more of some ASCII letter, either case, than
// `bound`: no rule of a word list takes letters away, so such a line gives
// no usable word, and the rules need not see it.
static bool exceeds(std::string_view line, const LetterCounts& bound, Scratch& used)
{
    std::size_t counted = 0;
    bool over = false;
    for (; counted < line.size() && !over; ++counted) {
        const unsigned char c = folded_letter(line[counted]);
        over = is_lower_letter(c) && ++used[c - 'a'] > bound[c - 'a'];
    }
    for (std::size_t i = 0; i < counted; ++i) {
        const unsigned char c = folded_letter(line[i]);
        if (is_lower_letter(c))
            --used[c - 'a'];
    }
    return over;
}

static bool within(const std::string& word, const WordBound& bound)
{
    LetterCounts counts;
    Scratch used{};
    const int length = static_cast<int>(word.size());
    return length >= bound.min_length && length <= bound.max_length && letters_of(word.c_str(), counts) &&
           fits(word.data(), word.size(), bound.letters, used);
}

static std::vector<std::string> each_once(std::vector<std::string> words)
{
    std::sort(words.begin(), words.end());
    words.erase(std::unique(words.begin(), words.end()), words.end());
    return words;
}

static int letter_total(const LetterCounts& letters)
{
    int total = 0;
    for (int count : letters)
        total += count;
    return total;
}

// The words within `bound` among the records of one dictionary file.
static void add_file_words(const std::string& path, int length, const WordBound& bound,
                           std::vector<std::string>& words)
{
    const std::string contents = read_whole(path);
    const std::size_t record_size = static_cast<std::size_t>(length) + RECORD_HEADER_BYTES;
    const std::size_t records = contents.size() / record_size;
    std::string word(static_cast<std::size_t>(length), '\0');
    Scratch used{};
    for (std::size_t i = 0; i < records; ++i) {
        const char* record = contents.data() + i * record_size;
        if (!fits(record + RECORD_HEADER_BYTES, static_cast<std::size_t>(length), bound.letters, used))
            continue;
        word.assign(record + RECORD_HEADER_BYTES, static_cast<std::size_t>(length));
        LetterCounts counts;
        if (letters_of(word.c_str(), counts) &&
            letter_sum_of(counts) == record_letter_sum(reinterpret_cast<const unsigned char*>(record)))
            words.push_back(word);
    }
}

std::vector<std::string> dictionary_words(const std::string& dir, const WordBound& bound)
{
    DIR* directory = opendir(dir.c_str());
    if (directory == nullptr)
        fail_on(dir, errno);
    std::vector<std::pair<int, std::string>> files;
    errno = 0;
    while (const dirent* entry = readdir(directory)) {
        const int length = length_from_name(entry->d_name);
        if (length >= SHORTEST_WORD_LENGTH)
            files.emplace_back(length, dir + "/" + entry->d_name);
        errno = 0;
    }
    if (errno != 0)
        fail_on(dir, errno);
    closedir(directory);
    if (files.empty())
        fail("muddle-phrase: %s: no dictionary files (size2.dic, size3.dic, ...)\n", dir.c_str());
    std::sort(files.begin(), files.end());
    const int longest = std::min(bound.max_length, letter_total(bound.letters));
    std::vector<std::string> words;
    for (const auto& [length, path] : files) {
        if (length >= bound.min_length && length <= longest)
            add_file_words(path, length, bound, words);
    }
    return each_once(std::move(words));
}

std::vector<std::string> word_list_words(const std::vector<std::string>& paths, const WordBound& bound)
{
    FilterRules rules{};
    rules.max_length = std::max(SHORTEST_WORD_LENGTH, letter_total(bound.letters));
    rules.fold_case = false;
    WordCollector collector(rules, false);
    Scratch used{};
    for (const std::string& path : paths) {
        const std::string text = read_whole(path);
        std::string_view rest = text;
        while (!rest.empty()) {
            const std::string_view::size_type end = rest.find('\n');
            const std::string_view line = rest.substr(0, end);
            rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
            if (!exceeds(line, bound.letters, used))
                collector.add_line(line);
        }
    }
    std::vector<std::string> words;
    for (const std::vector<std::string>& of_length : collector.words_by_length()) {
        for (const std::string& word : of_length) {
            if (within(word, bound))
                words.push_back(word);
        }
    }
    return each_once(std::move(words));
}

static std::string program_dir()
{
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return ".";
    path[length] = '\0';
    char* slash = std::strrchr(path, '/');
    if (slash == nullptr)
        return ".";
    *slash = '\0';
    return path;
}

std::string default_dictionary_dir()
{
    const char* named = std::getenv("MUDDLE_DICT");
    if (named != nullptr && *named != '\0')
        return named;
    const std::string dir = program_dir();
    struct stat info;
    if (stat((dir + "/dict").c_str(), &info) == 0 && S_ISDIR(info.st_mode))
        return dir + "/dict";
    return dir + "/../share/muddle/dict";
}
