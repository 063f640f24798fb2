#include "words.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "dict/errors.h"
#include "mkdict/records.h"
#include "mkdict/word_collector.h"

[[noreturn]] static void fail_on(const std::string& what, int error)
{
    fail("muddle-phrase: %s: %s\n", what.c_str(), std::strerror(error));
}

// Reads the whole contents of `fd`, opened from `path` ("-" for standard
// input), into `contents`, whose space is kept from one call to the next,
// and closes it unless it is standard input.
static void read_whole(int fd, const std::string& path, std::vector<char>& contents)
{
    const bool standard_input = path == "-";
    struct stat info;
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
        contents.capacity() < static_cast<std::size_t>(info.st_size) + 1)
        contents.reserve(static_cast<std::size_t>(info.st_size) + 1);
    std::size_t size = 0;
    for (;;) {
        if (contents.capacity() - size < 4096)
            contents.reserve(contents.capacity() * 2 + 65536);
        contents.resize(contents.capacity());
        const ssize_t got = read(fd, contents.data() + size, contents.size() - size);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            fail_on(standard_input ? "standard input" : path, errno);
        if (got == 0)
            break;
        size += static_cast<std::size_t>(got);
    }
    contents.resize(size);
    if (!standard_input && close(fd) != 0)
        fail_on(path, errno);
}

// The contents of the file `path`, or of standard input when it is "-":
// mapped when it is a regular file that is not empty, else read into
// `buffer`. Given back by unmap().
static std::string_view map_whole(const std::string& path, std::vector<char>& buffer)
{
    if (path == "-") {
        read_whole(STDIN_FILENO, path, buffer);
        return {buffer.data(), buffer.size()};
    }
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0)
        fail_on(path, errno);
    struct stat info;
    if (fstat(fd, &info) != 0)
        fail_on(path, errno);
    if (S_ISREG(info.st_mode) && info.st_size > 0) {
        void* mapped = mmap(nullptr, static_cast<std::size_t>(info.st_size), PROT_READ,
                            MAP_PRIVATE | MAP_POPULATE, fd, 0);
        if (mapped == MAP_FAILED)
            fail_on(path, errno);
        if (close(fd) != 0)
            fail_on(path, errno);
        return {static_cast<const char*>(mapped), static_cast<std::size_t>(info.st_size)};
    }
    // Read from the descriptor open already: a named pipe opened again
    // would wait for a writer that has come and gone.
    read_whole(fd, path, buffer);
    return {buffer.data(), buffer.size()};
}

static void unmap(const std::string& path, std::string_view contents, const std::vector<char>& buffer)
{
    if (contents.data() != buffer.data() && munmap(const_cast<char*>(contents.data()), contents.size()) != 0)
        fail_on(path, errno);
}

static unsigned char folded_letter(char ch)
{
    const unsigned char c = static_cast<unsigned char>(ch);
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

// The letters a word may use, as a table of 256 bytes so that a look at a
// byte needs no test of its kind: 0 for every byte but 'a' to 'z'.
struct Budget {
    explicit Budget(const LetterCounts& letters)
    {
        for (int i = 0; i < ALPHABET_SIZE; ++i) {
            allowed['a' + i] = static_cast<unsigned char>(letters[i]);
            code['a' + i] = static_cast<unsigned char>(i + 1);
            folded_code['a' + i] = folded_code['A' + i] = static_cast<unsigned char>(i + 1);
        }
        for (int x = 0; x <= ALPHABET_SIZE; ++x) {
            for (int y = 0; y <= ALPHABET_SIZE; ++y) {
                const int a = letters[x > 0 ? x - 1 : 0], b = letters[y > 0 ? y - 1 : 0];
                const bool fit = x > 0 && y > 0 && a > 0 && b > 0 && (x != y || a > 1);
                pair_fits[x * 32 + y] = fit;
                line_pair_fits[x * 32 + y] = fit || x == 0 || y == 0;
            }
        }
    }

    // Whether the first two bytes of a record fit: most records of a
    // dictionary fail there, at one look.
    bool pair_fit(const unsigned char* first) const
    {
        return pair_fits[code[first[0]] * 32 + code[first[1]]];
    }

    // The same for the first two bytes of a line of a word list, letters of
    // either case: false only when they are letters that do not fit.
    bool line_pair_fit(const char* first) const
    {
        return line_pair_fits[folded_code[static_cast<unsigned char>(first[0])] * 32 +
                              folded_code[static_cast<unsigned char>(first[1])]];
    }

    unsigned char allowed[256] = {};
    unsigned char used[256] = {};        // all zero between looks
    unsigned char code[256] = {};        // 1 to 26 for 'a' to 'z', else 0
    unsigned char folded_code[256] = {}; // the same for either case
    unsigned char pair_fits[27 * 32] = {};
    unsigned char line_pair_fits[27 * 32] = {};
};

// Whether the `length` bytes at `word` are letters 'a' to 'z' within the
// budget: a quick first look at a record, so that the shared record code
// runs only on the few that fit.
static bool fits(const char* word, std::size_t length, Budget& budget)
{
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(word);
    std::size_t counted = 0;
    bool ok = true;
    while (counted < length) {
        const unsigned char c = bytes[counted++];
        if (++budget.used[c] > budget.allowed[c]) {
            ok = false;
            break;
        }
    }
    for (std::size_t i = 0; i < counted; ++i)
        --budget.used[bytes[i]];
    return ok;
}

// Whether `line` holds more of some ASCII letter, either case, than the
// budget: no rule of a word list takes letters away, so such a line gives
// no usable word, and the rules need not see it.
static bool exceeds(std::string_view line, Budget& budget)
{
    std::size_t counted = 0;
    bool over = false;
    for (; counted < line.size() && !over; ++counted) {
        const unsigned char c = folded_letter(line[counted]);
        over = is_lower_letter(c) && ++budget.used[c] > budget.allowed[c];
    }
    for (std::size_t i = 0; i < counted; ++i) {
        const unsigned char c = folded_letter(line[i]);
        if (is_lower_letter(c))
            --budget.used[c];
    }
    return over;
}

static bool within(const std::string& word, const WordBound& bound, Budget& budget)
{
    const int length = static_cast<int>(word.size());
    return length >= bound.min_length && length <= bound.max_length && fits(word.data(), word.size(), budget);
}

// The words each once, longest first and one length in alphabetical
// order, the order the search ranks them in.
static std::vector<std::string> each_once(std::vector<std::string> words)
{
    std::sort(words.begin(), words.end(), [](const std::string& a, const std::string& b) {
        return a.size() != b.size() ? a.size() > b.size() : a < b;
    });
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

// Checks the records in `bytes`, whole records of `length` letters, and
// keeps the words of those that fit and that the programs would match.
static void add_records(const char* bytes, std::size_t size, int length, Budget& budget,
                        std::vector<std::string>& words)
{
    const std::size_t record_size = static_cast<std::size_t>(length) + RECORD_HEADER_BYTES;
    std::string word(static_cast<std::size_t>(length), '\0');
    for (const char* record = bytes; record < bytes + size; record += record_size) {
        const unsigned char* first = reinterpret_cast<const unsigned char*>(record) + RECORD_HEADER_BYTES;
        if (budget.allowed[first[0]] == 0 || !budget.pair_fit(first) ||
            !fits(record + RECORD_HEADER_BYTES, static_cast<std::size_t>(length), budget))
            continue;
        word.assign(record + RECORD_HEADER_BYTES, static_cast<std::size_t>(length));
        LetterCounts counts;
        if (letters_of(word.c_str(), counts) &&
            letter_sum_of(counts) == record_letter_sum(reinterpret_cast<const unsigned char*>(record)))
            words.push_back(word);
    }
}

// The words within the budget among the records of one dictionary file,
// read a block at a time into `buffer`: a small block stays in the cache
// and costs few page faults. Bytes after the last whole record are passed
// over.
static void add_file_words(const std::string& path, int length, Budget& budget, std::vector<char>& buffer,
                           std::vector<std::string>& words)
{
    const std::size_t record_size = static_cast<std::size_t>(length) + RECORD_HEADER_BYTES;
    buffer.resize(std::max<std::size_t>(1 << 16, 4 * record_size));
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0)
        fail_on(path, errno);
    std::size_t have = 0;
    for (;;) {
        const ssize_t got = read(fd, buffer.data() + have, buffer.size() - have);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            fail_on(path, errno);
        if (got == 0)
            break;
        have += static_cast<std::size_t>(got);
        const std::size_t whole = have / record_size * record_size;
        add_records(buffer.data(), whole, length, budget, words);
        std::memmove(buffer.data(), buffer.data() + whole, have - whole);
        have -= whole;
    }
    if (close(fd) != 0)
        fail_on(path, errno);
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
    Budget budget(bound.letters);
    std::vector<char> contents;
    for (const auto& [length, path] : files) {
        if (length >= bound.min_length && length <= longest)
            add_file_words(path, length, budget, contents, words);
    }
    return each_once(std::move(words));
}

std::vector<std::string> word_list_words(const std::vector<std::string>& paths, const WordBound& bound)
{
    FilterRules rules{};
    rules.max_length = std::max(SHORTEST_WORD_LENGTH, letter_total(bound.letters));
    rules.fold_case = false;
    // Copies of a word are dropped below, with those of other lists.
    WordCollector collector(rules, true);
    Budget budget(bound.letters);
    std::vector<char> text;
    for (const std::string& path : paths) {
        const std::string_view contents = map_whole(path, text);
        for_each_line(contents, [&](std::string_view line) {
            if ((line.size() < 2 || budget.line_pair_fit(line.data())) && !exceeds(line, budget))
                collector.add_line(line);
        });
        unmap(path, contents, text);
    }
    std::vector<std::string> words;
    for (const std::vector<std::string>& of_length : collector.words_by_length()) {
        for (const std::string& word : of_length) {
            if (within(word, bound, budget))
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
