// Fuzz target: a store on a dictionary file of arbitrary bytes, built once
// with each store. For every target the store must return exactly the words
// that a plain scan of the file's whole records finds, in file order; both
// builds are held to the same scan, so the two stores agree. The store's
// narrowing must never rule out letters that some matching word has, and
// no store may end the run: every file is a regular one the harness wrote.
//
// The input: byte 0 picks the length ('2' for 2, on up to the longest of the
// build, then round again), byte 1 holds the flags below as bits of the
// byte, byte 2 the number of targets ('0' for 1 up to '7' for 8), then the
// letters of each target, one byte a letter ('a' to 'z', any other byte
// counted modulo 26), then the file's bytes. Repeating them makes files of
// many blocks out of short inputs.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "dict/dictionary.h"
#include "dict/store.h"
#include "harness.h"

namespace {

constexpr unsigned FIX_LETTER_SUMS = 1; // store in each record the letter sum of its bytes
constexpr unsigned BOUNDED = 2;         // narrow target_bound to the targets' letters
constexpr unsigned ABANDON_SCANS = 4;   // give up each first scan after one word, then start again
constexpr unsigned REPEAT = 8;          // repeat the file's bytes up to 4 KiB times 1 + flags / 16
constexpr std::size_t REPEAT_UNIT_BYTES = 4096;
constexpr int MOST_TARGETS = 8;

struct Input {
    int length = 0;
    unsigned flags = 0;
    std::vector<LetterCounts> targets;
    std::string file;
};

bool read_input(const std::uint8_t* data, std::size_t size, Input& input)
{
    if (size < 3)
        return false;
    const int lengths = MAX_WORD_LENGTH - SHORTEST_WORD_LENGTH + 1;
    input.length = SHORTEST_WORD_LENGTH + static_cast<int>(static_cast<unsigned>(data[0] - '2') % lengths);
    input.flags = data[1];
    const std::size_t targets = static_cast<unsigned>(data[2] - '0') % MOST_TARGETS + 1;
    const std::size_t length = static_cast<std::size_t>(input.length);
    std::size_t at = 3;
    for (std::size_t t = 0; t < targets && at + length <= size; ++t, at += length) {
        LetterCounts counts{};
        for (std::size_t i = 0; i < length; ++i)
            ++counts[static_cast<unsigned>(data[at + i] - 'a') % ALPHABET_SIZE];
        input.targets.push_back(counts);
    }
    input.file.assign(reinterpret_cast<const char*>(data) + at, size - at);
    return true;
}

// Repeats `bytes` whole until they fill at least `size` bytes.
void repeat(std::string& bytes, std::size_t size)
{
    const std::string once = bytes;
    while (bytes.size() < size)
        bytes += once;
}

void fix_letter_sums(std::string& file, int length)
{
    const std::size_t record_size = static_cast<std::size_t>(length) + RECORD_HEADER_BYTES;
    for (std::size_t at = 0; at + record_size <= file.size(); at += record_size) {
        unsigned sum = 0;
        for (std::size_t i = RECORD_HEADER_BYTES; i < record_size; ++i)
            sum += static_cast<unsigned char>(file[at + i]) - unsigned{'a'};
        file[at] = static_cast<char>(sum & 0xff);
        file[at + 1] = static_cast<char>(sum >> 8 & 0xff);
    }
}

LetterCounts unbounded()
{
    LetterCounts bound;
    bound.fill(std::numeric_limits<std::int32_t>::max());
    return bound;
}

LetterCounts bound_of(const std::vector<LetterCounts>& targets)
{
    LetterCounts bound{};
    for (const LetterCounts& counts : targets) {
        for (int i = 0; i < ALPHABET_SIZE; ++i)
            bound[i] = std::max(bound[i], counts[i]);
    }
    return bound;
}

// The match rule, written out plainly: the stored sum is the target's, and
// the record holds letters alone, as many of each as the target.
bool spells(const unsigned char* record, int length, const LetterCounts& counts, unsigned sum)
{
    if (static_cast<unsigned>(record[0] | record[1] << 8) != sum)
        return false;
    LetterCounts seen{};
    for (int i = 0; i < length; ++i) {
        const unsigned char c = record[RECORD_HEADER_BYTES + i];
        if (c < 'a' || c > 'z')
            return false;
        ++seen[c - 'a'];
    }
    return seen == counts;
}

// The words of the file that spell `counts`, in file order; the shared
// match test must say the same of every record.
std::vector<std::string> plain_scan(const std::string& file, int length, const LetterCounts& counts)
{
    unsigned sum = 0;
    for (int i = 0; i < ALPHABET_SIZE; ++i)
        sum += static_cast<unsigned>(i * counts[i]);
    sum &= 0xffff;
    const std::size_t record_size = static_cast<std::size_t>(length) + RECORD_HEADER_BYTES;
    std::vector<std::string> words;
    for (std::size_t at = 0; at + record_size <= file.size(); at += record_size) {
        const auto* record = reinterpret_cast<const unsigned char*>(file.data() + at);
        const bool match = spells(record, length, counts, sum);
        FUZZ_CHECK(record_matches(record) == match);
        if (match)
            words.push_back(file.substr(at + RECORD_HEADER_BYTES, static_cast<std::size_t>(length)));
    }
    return words;
}

std::vector<std::string> scan(int length)
{
    std::vector<std::string> words;
    while (const char* match = next_match())
        words.emplace_back(match, static_cast<std::size_t>(length));
    return words;
}

// Narrows the words of `length` to the target's letters one letter at a
// time: while some word matches, no step may leave the range empty, and a
// single signature left at the end is the target's.
void check_narrowing(int length, const LetterCounts& counts, bool some_word_matches)
{
    WordRange range = words_of_length(length);
    for (int letter = 0; letter < ALPHABET_SIZE; ++letter) {
        range = narrow_words(range, letter, counts[letter]);
        FUZZ_CHECK(!some_word_matches || !is_empty(range));
    }
    LetterCounts single;
    if (!is_empty(range) && single_signature(range, single))
        FUZZ_CHECK(single == counts);
}

// Hands out the signatures of the words of `length` one after another: each
// run begins where the rest does, their letters rise in the order of the
// letter removal's leaves, and the first runs hold exactly the words that a
// plain scan of their letters finds, as does a target of those letters.
void check_signatures(const std::string& file, int length)
{
    constexpr int SCANNED_RUNS = 8; // a scan of the file for each costs too much
    WordRange rest = words_of_length(length);
    LetterCounts previous{};
    for (int runs = 0; !is_empty(rest); ++runs) {
        LetterCounts counts{};
        const WordRange run = first_signature(rest, counts);
        if (is_empty(run))
            return; // a store that cannot tell
        FUZZ_CHECK(run.begin == rest.begin && run.end <= rest.end);
        FUZZ_CHECK(runs == 0 || previous < counts);
        if (runs < SCANNED_RUNS) {
            target_from_counts(counts, length);
            const std::vector<std::string> expected = plain_scan(file, length, counts);
            FUZZ_CHECK(static_cast<std::size_t>(run.end - run.begin) == expected.size());
            FUZZ_CHECK(scan(length) == expected);
        }
        previous = counts;
        rest.begin = run.end;
    }
}

// Holds the store to the plain scan on one input.
void check_store(const std::uint8_t* data, std::size_t size)
{
    Input input;
    if (!read_input(data, size, input))
        return;
    if ((input.flags & REPEAT) && !input.file.empty())
        repeat(input.file, REPEAT_UNIT_BYTES * (1 + (input.flags >> 4)));
    if (input.flags & FIX_LETTER_SUMS)
        fix_letter_sums(input.file, input.length);
    release_dictionary();
    write_scratch_file(DICT_NAMES[input.length], input.file);
    target_bound = input.flags & BOUNDED ? bound_of(input.targets) : unbounded();

    for (const LetterCounts& counts : input.targets) {
        target_from_counts(counts, input.length);
        const std::vector<std::string> expected = plain_scan(input.file, input.length, counts);
        if (input.flags & ABANDON_SCANS) {
            const char* first = next_match();
            FUZZ_CHECK((first == nullptr) == expected.empty());
            if (first != nullptr)
                FUZZ_CHECK(std::string(first, static_cast<std::size_t>(input.length)) == expected.front());
            target_from_counts(counts, input.length);
        }
        FUZZ_CHECK(scan(input.length) == expected);
        check_narrowing(input.length, counts, !expected.empty());
    }
    check_signatures(input.file, input.length);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    end_runs_by_throwing();
    make_scratch_directory();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try {
        check_store(data, size);
    } catch (const RunEnded& ended) {
        fuzz_run_ended(ended, __FILE__, __LINE__);
    }
    return 0;
}
