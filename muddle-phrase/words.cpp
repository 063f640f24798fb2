#include "words.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include "dict/build_record.h"
#include "dict/dictionary_location.h"
#include "dict/dictionary_names.h"
#include "dict/errors.h"
#include "dict/file_contents.h"
#include "dict/records.h"
#include "dict/signature_file.h"
#include "dict/word_collector.h"
#include "dict/word_levels.h"

[[noreturn]] static void fail_on(const std::string& what, int error)
{
    fail_with_error("muddle-phrase", what.c_str(), error);
}

// The letters a word may use, as a table of 256 bytes so that a look at a
// byte needs no test of its kind: 0 for every byte but 'a' to 'z'.
struct Budget {
    Budget(const LetterCounts& letters, int blank_count) : blanks(blank_count)
    {
        for (int i = 0; i < ALPHABET_SIZE; ++i) {
            allowed['a' + i] = static_cast<unsigned char>(letters[i]);
            code['a' + i] = static_cast<unsigned char>(i + 1);
            folded_code['a' + i] = folded_code['A' + i] = static_cast<unsigned char>(i + 1);
        }
        for (int x = 0; x <= ALPHABET_SIZE; ++x) {
            for (int y = 0; y <= ALPHABET_SIZE; ++y) {
                const int a = letters[x > 0 ? x - 1 : 0], b = letters[y > 0 ? y - 1 : 0];
                const int short_by = x != y ? (a == 0) + (b == 0) : std::max(0, 2 - a);
                const bool fit = x > 0 && y > 0 && short_by <= blanks;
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

    int blanks; // letters a word may have beyond `allowed`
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
    int beyond = 0;
    while (counted < length) {
        const unsigned char c = bytes[counted++];
        if (++budget.used[c] > budget.allowed[c] && (budget.code[c] == 0 || ++beyond > budget.blanks)) {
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
    int beyond = 0;
    for (; counted < line.size() && !over; ++counted) {
        const unsigned char c = ascii_lower(static_cast<unsigned char>(line[counted]));
        over = is_lower_letter(c) && ++budget.used[c] > budget.allowed[c] && ++beyond > budget.blanks;
    }
    for (std::size_t i = 0; i < counted; ++i) {
        const unsigned char c = ascii_lower(static_cast<unsigned char>(line[i]));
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

// A word as read, with its level.
struct Found {
    std::string word;
    std::uint32_t level;
};

// The words each once at their lowest level, but for those that `bound`
// excludes or whose level is above its own, longest first and one length in
// alphabetical order, the order the search ranks them in.
static LeveledWords each_once(std::vector<Found> words, const WordBound& bound)
{
    words.erase(std::remove_if(words.begin(), words.end(),
                               [&](const Found& found) {
                                   return std::find(bound.exclude.begin(), bound.exclude.end(), found.word) !=
                                          bound.exclude.end();
                               }),
                words.end());
    std::sort(words.begin(), words.end(), [](const Found& a, const Found& b) {
        if (a.word.size() != b.word.size())
            return a.word.size() > b.word.size();
        if (a.word != b.word)
            return a.word < b.word;
        return a.level < b.level;
    });
    LeveledWords kept;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if ((i > 0 && words[i].word == words[i - 1].word) || words[i].level > bound.max_level)
            continue;
        kept.words.push_back(words[i].word);
        kept.levels.push_back(words[i].level);
    }
    return kept;
}

// The levels of the records of one dictionary file, counted as they are
// read: null `levels` when the dictionary has none.
struct RecordLevels {
    const WordLevels* levels;
    int length;
    std::uint64_t next = 0; // the index of the next record

    std::uint32_t take()
    {
        const std::uint64_t index = next++;
        if (levels == nullptr || !levels->has_length(length) || index >= levels->records(length))
            return 0;
        return levels->level_of(length, index);
    }
};

// Checks the whole records among the `size` bytes at `bytes`, of `length`
// letters, and keeps the words of those that fit and that the record rule
// lets count; returns the bytes of the partial record left at the end.
static std::size_t add_records(const unsigned char* bytes, std::size_t size, int length, Budget& budget,
                               RecordLevels& levels, std::vector<Found>& words)
{
    return for_each_record(bytes, size, length, [&](const unsigned char* record) {
        const std::uint32_t level = levels.take();
        const unsigned char* first = record + RECORD_HEADER_BYTES;
        const char* letters = reinterpret_cast<const char*>(first);
        if ((budget.allowed[first[0]] == 0 && budget.blanks == 0) ||
            (length > 1 && !budget.pair_fit(first)) ||
            !fits(letters, static_cast<std::size_t>(length), budget))
            return;
        if (record_fault(record, length) == RecordFault::NONE)
            words.push_back({std::string(letters, static_cast<std::size_t>(length)), level});
    });
}

// The words within the budget among the records of one dictionary file,
// read a block at a time into `buffer`: a small block stays in the cache
// and costs few page faults. Bytes after the last whole record are passed
// over.
static void add_file_words(const std::string& path, int length, const WordLevels* levels, Budget& budget,
                           std::vector<char>& buffer, std::vector<Found>& words)
{
    RecordLevels record_levels{levels, length};
    const std::size_t record_size = static_cast<std::size_t>(length) + RECORD_HEADER_BYTES;
    buffer.resize(std::max<std::size_t>(1 << 16, 4 * record_size));
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        fail_on(path, errno);
    std::size_t have = 0;
    for (;;) {
        const long got = read_some(fd, buffer.data() + have, buffer.size() - have);
        if (got < 0)
            fail_on(path, errno);
        if (got == 0)
            break;
        have += static_cast<std::size_t>(got);
        const auto* bytes = reinterpret_cast<const unsigned char*>(buffer.data());
        const std::size_t left = add_records(bytes, have, length, budget, record_levels, words);
        std::memmove(buffer.data(), buffer.data() + have - left, left);
        have = left;
    }
    if (close(fd) != 0)
        fail_on(path, errno);
}

// Opens the dictionary directory `location`; ends the run, naming where the
// directory came from, when it cannot.
static DIR* open_dictionary_dir(const DictionaryLocation& location)
{
    DIR* directory = opendir(location.dir.c_str());
    if (directory != nullptr)
        return directory;
    const char* reason = std::strerror(errno);
    switch (location.source) {
    case DictionarySource::DEFAULT:
        fail("muddle-phrase: the default dictionary %s: %s\n"
             "muddle-phrase: choose one with --dict DIR, --word-list FILE or MUDDLE_DICT\n",
             location.dir.c_str(), reason);
    case DictionarySource::MUDDLE_DICT:
        fail("muddle-phrase: the dictionary %s named by MUDDLE_DICT: %s\n", location.dir.c_str(), reason);
    case DictionarySource::CURRENT_DIRECTORY:
    case DictionarySource::COMMAND_LINE:
        break;
    }
    fail("muddle-phrase: %s: %s\n", location.dir.c_str(), reason);
}

// The dictionary files of `dir`, by length: every sizeN.dic there is.
static std::vector<std::pair<int, std::string>> files_in(const DictionaryLocation& location)
{
    const std::string& dir = location.dir;
    DIR* directory = open_dictionary_dir(location);
    std::vector<std::pair<int, std::string>> files;
    errno = 0;
    while (const dirent* entry = readdir(directory)) {
        const int length = length_from_name(entry->d_name);
        if (length >= SHORTEST_FILE_LENGTH)
            files.emplace_back(length, dictionary_path(dir, length));
        errno = 0;
    }
    if (errno != 0)
        fail_on(dir, errno);
    if (closedir(directory) != 0)
        fail_on(dir, errno);
    return files;
}

// The dictionary files of the build that `dir` holds: those its build
// record lists, when mkdict wrote one, else every sizeN.dic there is;
// `recorded` is set to the record's list, or left empty. A
// build interrupted while it put its files in place ends the run: its
// files are some of one build and some of another.
static std::vector<std::pair<int, std::string>> build_files(const DictionaryLocation& location,
                                                            std::vector<RecordedFile>& recorded)
{
    const std::string& dir = location.dir;
    std::vector<std::pair<int, std::string>> files = files_in(location);
    require_whole_build("muddle-phrase", dir);
    const std::string record_path = dir + "/" + BUILD_RECORD_NAME;
    std::string text;
    if (!read_file_if_there("muddle-phrase", record_path, text))
        return files;
    if (!parse_build_record(text, recorded))
        fail("muddle-phrase: %s: not a build record that mkdict wrote\n", record_path.c_str());
    files.clear();
    for (const RecordedFile& file : recorded) {
        const int length = length_from_name(file.name);
        if (length >= SHORTEST_FILE_LENGTH)
            files.emplace_back(length, dictionary_path(dir, length));
    }
    return files;
}

// The levels of the dictionary in `dir`: false when it has none.
static bool read_levels(const std::string& dir, WordLevels& levels)
{
    const std::string path = dir + "/" + LEVELS_NAME;
    std::string text;
    if (!read_file_if_there("muddle-phrase", path, text))
        return false;
    if (!levels.parse(text))
        fail("muddle-phrase: %s: not a levels file that mkdict wrote\n", path.c_str());
    return true;
}

// The letter counts of `letters` as the signature file keeps them, 'a' in
// the low byte of the first word. The entry allows no count above 127;
// one would be cut down to 127, so that it never reaches the top bit of
// its byte.
static void alphabetical_counts(const LetterCounts& letters, std::uint64_t* into)
{
    for (int i = 0; i < 4; ++i)
        into[i] = 0;
    for (int c = 0; c < ALPHABET_SIZE; ++c)
        into[c / 8] |= static_cast<std::uint64_t>(std::min(letters[c], 127)) << (c % 8 * 8);
}

// Whether counts `have` hold counts `part`, each below 128.
static bool holds(const std::uint64_t* have, const std::uint64_t* part)
{
    constexpr std::uint64_t HIGH = 0x8080808080808080ULL;
    std::uint64_t bad = 0;
    for (int i = 0; i < 4; ++i)
        bad |= ~((have[i] | HIGH) - part[i]) & HIGH;
    return bad == 0;
}

// Whether `counts` can be those of a word of `length` letters: no count
// with its top bit set, none past 'z', adding up to the length. Pairs of
// bytes are added in lanes of 16 bits, which no sum of the bytes
// overflows.
static bool well_formed(const std::uint64_t* counts, int length)
{
    constexpr std::uint64_t HIGH = 0x8080808080808080ULL, PAIRS = 0x00FF00FF00FF00FFULL;
    std::uint64_t high = 0, pairs = 0;
    for (int i = 0; i < 4; ++i) {
        high |= counts[i] & HIGH;
        pairs += (counts[i] & PAIRS) + (counts[i] >> 8 & PAIRS);
    }
    const int sum = static_cast<int>((pairs * 0x0001000100010001ULL) >> 48);
    return high == 0 && sum == length && (counts[3] >> 16) == 0;
}

// The signatures picked so far, with their counts.
struct Picking {
    const SignatureFile& file;
    const WordBound& bound;
    std::vector<std::array<std::uint64_t, 4>> excluded; // the counts of each excluded word
    bool broken = false;                                // the file contradicts itself
};

// Whether a word of counts `counts` may be one that the bound excludes.
static bool may_exclude(const Picking& picking, const std::uint64_t* counts)
{
    for (const std::array<std::uint64_t, 4>& key : picking.excluded) {
        if (std::equal(key.begin(), key.end(), counts))
            return true;
    }
    return false;
}

// Reads the words [first, end) of a signature of `length` letters and
// counts `counts` that the bound lets through into `numbers`, `levels` and
// `letters`, each with room for all of them; how many. A word that is not
// in the file, or not of the length, makes the picking broken.
static std::size_t read_words(Picking& picking, std::uint32_t first, std::uint32_t end, int length,
                              const std::uint64_t* counts, std::uint32_t* numbers, std::uint32_t* levels,
                              char* letters)
{
    const long got =
        picking.file.read_words(first, end, length, picking.bound.max_level, numbers, levels, letters);
    if (got < 0) {
        picking.broken = true;
        return 0;
    }
    const std::size_t read_count = static_cast<std::size_t>(got);
    if (!may_exclude(picking, counts))
        return read_count;
    const std::vector<std::string>& exclude = picking.bound.exclude;
    const std::size_t size = static_cast<std::size_t>(length);
    std::size_t kept = 0;
    for (std::size_t i = 0; i < read_count; ++i) {
        const std::string_view text(letters + i * size, size);
        if (std::find(exclude.begin(), exclude.end(), text) != exclude.end())
            continue;
        numbers[kept] = numbers[i];
        levels[kept] = levels[i];
        std::memmove(letters + kept * size, letters + i * size, size);
        ++kept;
    }
    return kept;
}

// Whether signature `s` of `length` letters, whose counts `counts` are
// well formed, has a word that the bound lets through. Its words are read
// only when one of them may be excluded: its word of the lowest level is
// let through else.
static bool has_word_of(Picking& picking, std::uint32_t s, int length, const std::uint64_t* counts)
{
    if (picking.file.lowest_level(s) > picking.bound.max_level)
        return false;
    if (!may_exclude(picking, counts))
        return true;
    std::uint32_t first = 0, end = 0;
    if (!picking.file.word_span(s, first, end)) {
        picking.broken = true;
        return false;
    }
    const std::size_t count = end - first;
    std::vector<std::uint32_t> numbers(count), levels(count);
    std::string letters(count * static_cast<std::size_t>(length), '\0');
    return read_words(picking, first, end, length, counts, numbers.data(), levels.data(), &letters[0]) > 0;
}

// The same for counts read from the file or worked out: a signature whose
// counts are not of its length makes the picking broken.
static bool has_word(Picking& picking, std::uint32_t s, int length, const std::uint64_t* counts)
{
    if (!well_formed(counts, length)) {
        picking.broken = true;
        return false;
    }
    return has_word_of(picking, s, length, counts);
}

// The letters that a scan of the signatures lets through: those of the
// phrase, and those it holds twice or more.
struct LetterMasks {
    std::uint32_t present = 0, twice = 0;
};

// Calls take(s, length) for each signature of `longest` down to `shortest`
// letters, in order, whose masks let it through, until the picking is
// broken, after ready(n) for the n of them. The counts and words' span of
// one are asked for a few calls before its own: they lie far apart in the
// file.
template <typename Ready, typename Take> static void for_each_passing(Picking& picking,
                                                                      const LetterMasks& masks, int longest,
                                                                      int shortest, Ready ready, Take take)
{
    const SignatureFile& file = picking.file;
    if (longest < shortest)
        return;
    const std::uint32_t from = file.signatures_from(longest), to = file.signatures_end(shortest);
    if (from >= to)
        return;
    std::unique_ptr<std::uint32_t[]> passing(new std::uint32_t[to - from]);
    const std::size_t count = file.within(from, to, masks.present, masks.twice, passing.get());
    ready(count);
    constexpr std::size_t AHEAD = 32;
    int length = longest;
    std::uint32_t length_end = file.signatures_end(length);
    for (std::size_t i = 0; i < count && !picking.broken; ++i) {
        if (i + AHEAD < count)
            file.prefetch_signature(passing[i + AHEAD]);
        const std::uint32_t s = passing[i];
        // The ends of the lengths rise to `to`, past every signature.
        while (s >= length_end)
            length_end = file.signatures_end(--length);
        take(s, length);
    }
}

// Whether signature `s` of `length` letters, whose masks let it through,
// has letters that `letters` hold and a word that the bound lets through;
// its counts are read into `counts`. A signature whose counts are not of
// its length makes the picking broken.
static bool usable(Picking& picking, std::uint32_t s, int length, const std::uint64_t* letters,
                   std::uint64_t* counts)
{
    picking.file.counts(s, counts);
    if (!well_formed(counts, length)) {
        picking.broken = true;
        return false;
    }
    return holds(letters, counts) && has_word_of(picking, s, length, counts);
}

// The signatures, by number, with their lengths, that an anagram of one or
// two words of `letters`, `total` letters, can use among those of
// `shortest` to `longest` letters: the one of all the letters, and both of
// each pair whose letters add up to them. Only the longer of a pair is
// passed over in a scan; the rest of the letters is looked up in the
// file's table.
static std::vector<std::pair<std::uint32_t, int>> pair_signatures(Picking& picking, const LetterMasks& masks,
                                                                  const std::uint64_t* letters, int total,
                                                                  int shortest, int longest)
{
    const SignatureFile& file = picking.file;
    std::vector<std::pair<std::uint32_t, int>> kept;
    for_each_passing(
        picking, masks, longest, std::max(shortest, (total + 1) / 2), [](std::size_t) {},
        [&](std::uint32_t s, int length) {
            const int rest_length = total - length;
            if (rest_length > 0 && rest_length < shortest)
                return;
            std::uint64_t counts[4];
            if (!usable(picking, s, length, letters, counts))
                return;
            if (rest_length == 0) {
                kept.emplace_back(s, length);
                return;
            }
            std::uint64_t rest[4];
            for (int i = 0; i < 4; ++i)
                rest[i] = letters[i] - counts[i];
            const long r = file.find(rest);
            if (r < 0 || static_cast<std::uint32_t>(r) < file.signatures_from(rest_length) ||
                static_cast<std::uint32_t>(r) >= file.signatures_end(rest_length) ||
                !has_word(picking, static_cast<std::uint32_t>(r), rest_length, rest))
                return;
            kept.emplace_back(s, length);
            kept.emplace_back(static_cast<std::uint32_t>(r), rest_length);
        });
    std::sort(kept.begin(), kept.end());
    kept.erase(std::unique(kept.begin(), kept.end()), kept.end());
    return kept;
}

// Per letter, how many of the signatures added hold it: counted in byte
// lanes, as the counts are kept, and added to `into` before a lane can
// overflow.
struct HoldingCount {
    std::array<long, ALPHABET_SIZE>& into;
    std::uint64_t lanes[4] = {};
    int added = 0;

    // Counts `counts`, well formed.
    void add(const std::uint64_t* counts)
    {
        // A count below 128 reaches the top bit of its lane when 127 is
        // added to it only if it is not 0.
        constexpr std::uint64_t LOW = 0x7F7F7F7F7F7F7F7FULL, ONES = 0x0101010101010101ULL;
        for (int i = 0; i < 4; ++i)
            lanes[i] += (counts[i] + LOW) >> 7 & ONES;
        if (++added == 255)
            flush();
    }

    void flush()
    {
        for (int c = 0; c < ALPHABET_SIZE; ++c)
            into[static_cast<std::size_t>(c)] += static_cast<long>(lanes[c / 8] >> (c % 8 * 8) & 0xff);
        for (std::uint64_t& lane : lanes)
            lane = 0;
        added = 0;
    }
};

// The signatures of `file` that an anagram of the letters of `bound` in at
// most `most_words` words may use, each with its words within `bound`; null
// when the file contradicts itself. Signatures are passed over a length at a
// time, then by the letters they hold and hold twice, and only those left
// are read: for one word, the one signature of all the letters is looked
// up; for two, a signature is kept when the rest of the letters is one too,
// or it is all of them. Words are read for the signatures kept.
static std::shared_ptr<PickedSignatures> pick_signatures(std::shared_ptr<const SignatureFile> file,
                                                         const WordBound& bound, int most_words)
{
    auto picked = std::make_shared<PickedSignatures>();
    Picking picking{*file, bound, {}, {}};
    std::uint64_t letters[4];
    alphabetical_counts(bound.letters, letters);
    const int total = letter_total(bound.letters);
    const int shortest = std::max(bound.min_length, 1);
    const int longest = std::min({bound.max_length, total, MAX_DICTIONARY_LENGTH});
    for (const std::string& word : bound.exclude) {
        std::array<std::uint64_t, 4> key{};
        for (const char c : word)
            if (c >= 'a' && c <= 'z')
                key[static_cast<std::size_t>(c - 'a') / 8] += std::uint64_t{1} << ((c - 'a') % 8 * 8);
        picking.excluded.push_back(key);
    }
    std::vector<std::pair<std::uint32_t, std::uint32_t>> spans; // per signature picked, of its words
    std::size_t most_read = 0, most_letters = 0;
    const auto take = [&](std::uint32_t s, int length, const std::uint64_t* counts) {
        std::uint32_t first = 0, end = 0;
        if (!file->word_span(s, first, end)) {
            picking.broken = true;
            return;
        }
        spans.emplace_back(first, end);
        picked->lengths.push_back(length);
        picked->counts.push_back({{counts[0], counts[1], counts[2], counts[3]}});
        most_read += end - first;
        most_letters += std::size_t{end - first} * static_cast<std::size_t>(length);
    };
    if (most_words == 1) {
        const long s = file->find(letters);
        if (s >= 0 && total >= shortest && total <= longest &&
            static_cast<std::uint32_t>(s) >= file->signatures_from(total) &&
            static_cast<std::uint32_t>(s) < file->signatures_end(total) &&
            has_word(picking, static_cast<std::uint32_t>(s), total, letters))
            take(static_cast<std::uint32_t>(s), total, letters);
    } else {
        LetterMasks masks;
        for (int c = 0; c < ALPHABET_SIZE; ++c) {
            masks.present |= (bound.letters[c] > 0 ? 1u : 0u) << c;
            masks.twice |= (bound.letters[c] > 1 ? 1u : 0u) << c;
        }
        std::vector<std::pair<std::uint32_t, int>> pairs;
        if (most_words == 2) {
            pairs = pair_signatures(picking, masks, letters, total, shortest, longest);
            for (const auto& [s, length] : pairs) {
                std::uint64_t counts[4];
                file->counts(s, counts);
                take(s, length, counts);
            }
        }
        // The letters' order counts every signature usable on its own; it
        // orders lines, so a search of two words with none needs no count.
        const bool listed = most_words != 2;
        if (listed || !pairs.empty()) {
            HoldingCount holding{picked->holding};
            // Room for every signature that passes, so that the lists are
            // not copied as they grow.
            const auto ready = [&](std::size_t count) {
                if (!listed)
                    return;
                spans.reserve(count);
                picked->lengths.reserve(count);
                picked->counts.reserve(count);
            };
            for_each_passing(picking, masks, longest, shortest, ready, [&](std::uint32_t s, int length) {
                std::uint64_t counts[4];
                if (!usable(picking, s, length, letters, counts))
                    return;
                if (listed)
                    take(s, length, counts);
                holding.add(counts);
            });
            holding.flush();
        }
    }
    // The lists are made at their size at most, then cut to what is read.
    // The spans of a file's signatures do not overlap: spans that add up
    // to more than its words are a file that contradicts itself.
    if (picking.broken || most_read > file->words())
        return nullptr;
    picked->numbers.resize(most_read);
    picked->levels.resize(most_read);
    picked->letters.resize(most_letters);
    picked->word_start.reserve(spans.size() + 1);
    picked->word_start.assign(1, 0);
    std::size_t kept = 0, words_read = 0, letters_read = 0;
    // The numbers of the words of a signature some ahead are asked for,
    // then their levels and letters, while these are read.
    constexpr std::size_t AHEAD = 16;
    for (std::size_t i = 0; i < spans.size() && !picking.broken; ++i) {
        if (i + 2 * AHEAD < spans.size())
            file->prefetch_numbers(spans[i + 2 * AHEAD].first);
        if (i + AHEAD < spans.size())
            file->prefetch_words(spans[i + AHEAD].first, spans[i + AHEAD].second, picked->lengths[i + AHEAD]);
        const int length = picked->lengths[i];
        const std::size_t got =
            read_words(picking, spans[i].first, spans[i].second, length, picked->counts[i].w,
                       picked->numbers.data() + words_read, picked->levels.data() + words_read,
                       &picked->letters[letters_read]);
        if (got == 0)
            continue;
        words_read += got;
        letters_read += got * static_cast<std::size_t>(length);
        picked->lengths[kept] = length;
        picked->counts[kept] = picked->counts[i];
        picked->word_start.push_back(static_cast<std::uint32_t>(words_read));
        ++kept;
    }
    if (picking.broken || file->failed())
        return nullptr;
    picked->numbers.resize(words_read);
    picked->levels.resize(words_read);
    picked->letters.resize(letters_read);
    picked->lengths.resize(kept);
    picked->counts.resize(kept);
    picked->file_words = file->words();
    picked->file = std::move(file);
    return picked;
}

LeveledWords dictionary_words(const std::string& given_dir, const WordBound& bound, int most_words)
{
    const DictionaryLocation location = given_dir.empty()
                                            ? phrase_dictionary_location()
                                            : DictionaryLocation{given_dir, DictionarySource::COMMAND_LINE};
    std::vector<RecordedFile> recorded;
    std::vector<std::pair<int, std::string>> files = build_files(location, recorded);
    if (files.empty())
        fail("muddle-phrase: %s: no dictionary files (size2.dic, size3.dic, ...)\n", location.dir.c_str());
    if (most_words > 0 && bound.blanks == 0) {
        // One word is one look-up, read without mapping the file.
        if (std::shared_ptr<const SignatureFile> file =
                SignatureFile::open_trusted(location.dir, recorded, most_words > 1)) {
            LeveledWords picked;
            picked.picked = pick_signatures(std::move(file), bound, most_words);
            if (picked.picked != nullptr)
                return picked;
        }
    }
    std::sort(files.begin(), files.end());
    const int longest = std::min(bound.max_length, letter_total(bound.letters) + bound.blanks);
    WordLevels levels;
    const WordLevels* given_levels = read_levels(location.dir, levels) ? &levels : nullptr;
    std::vector<Found> words;
    Budget budget(bound.letters, bound.blanks);
    std::vector<char> contents;
    for (const auto& [length, path] : files) {
        if (length >= bound.min_length && length <= longest)
            add_file_words(path, length, given_levels, budget, contents, words);
    }
    return each_once(std::move(words), bound);
}

// Calls take(line) for every line of the word list `path` ("-": standard
// input), as for_each_line() splits a whole list, reading it a piece at a
// time into `buffer`: only the start of a line not yet ended is carried
// from one piece to the next. A list is read, never mapped, so a file that
// changes meanwhile gives some lines but cannot end the run.
template <typename Take>
static void for_each_list_line(const std::string& path, std::string& buffer, Take take)
{
    constexpr std::size_t PIECE_BYTES = 1 << 16;
    const std::string what = path == "-" ? "standard input" : path;
    const int fd = open_input(path);
    if (fd < 0)
        fail_on(path, errno);
    bool at_start = true; // the byte-order mark is looked for at the start only
    const auto take_lines = [&](std::string_view text) {
        if (at_start)
            text = without_byte_order_mark(text);
        at_start = false;
        for_each_line_of(text, take);
    };
    std::size_t have = 0; // bytes of a line not yet ended, at the start of buffer
    for (;;) {
        if (buffer.size() < have + PIECE_BYTES)
            buffer.resize(have + PIECE_BYTES);
        const long got = read_some(fd, &buffer[have], PIECE_BYTES);
        if (got < 0)
            fail_on(what, errno);
        if (got == 0)
            break;
        std::size_t end = have + static_cast<std::size_t>(got);
        std::size_t ended = end; // just past the last line end
        while (ended > have && buffer[ended - 1] != '\n' && buffer[ended - 1] != '\r')
            --ended;
        if (ended == have) {
            have = end;
            continue;
        }
        take_lines(std::string_view(buffer.data(), ended));
        std::memmove(&buffer[0], buffer.data() + ended, end - ended);
        have = end - ended;
    }
    if (have > 0)
        take_lines(std::string_view(buffer.data(), have));
    const int closed = close_input(fd);
    if (closed != 0)
        fail_on(path, closed);
}

// A phrase may use a name, so a list's capitalised and accented words are
// kept, folded, and so are words of one letter.
static const FilterRules LIST_RULES = [] {
    FilterRules rules;
    rules.fold_case = true;
    rules.fold_accents = true;
    rules.min_length = 1;
    return rules;
}();

LeveledWords word_list_words(const std::vector<std::string>& paths, const WordBound& bound)
{
    // Copies of a word are dropped below, with those of other lists.
    WordCollector collector(LIST_RULES, true);
    Budget budget(bound.letters, bound.blanks);
    std::string buffer;
    for (const std::string& path : paths) {
        // Every line is judged until the list shows a word, so that a list
        // of none is told from one whose words do not fit the phrase.
        bool has_word = false;
        for_each_list_line(path, buffer, [&](std::string_view line) {
            if (!has_word)
                has_word = filter_line(line, LIST_RULES).verdict == LineVerdict::KEPT;
            if ((line.size() < 2 || budget.line_pair_fit(line.data())) && !exceeds(line, budget))
                collector.add_line(line);
        });
        if (!has_word)
            fail("muddle-phrase: %s: no words (one word a line)\n",
                 path == "-" ? "standard input" : path.c_str());
    }
    std::vector<Found> words;
    for (const std::vector<std::string>& of_length : collector.words_by_length()) {
        for (const std::string& word : of_length) {
            if (within(word, bound, budget))
                words.push_back({word, 0});
        }
    }
    return each_once(std::move(words), bound);
}
