#include "solver.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "dict/dictionary.h"
#include "dict/errors.h"
#include "dict/removal.h"
#include "dict/store.h"
#include "progress.h"

static int first_length;              // length of the words sought at a leaf
static bool two_word_mode;            // the count was negative
static LetterCounts word_counts;      // the whole word's letters
static LetterCounts remaining_counts; // less those taken away on this path
// The first words of the two-word search, first_length letters each, back
// to back, oldest first; the second phase takes them newest first. What a
// word leaves over is the whole word less its letters.
static std::string candidate_words;

std::int16_t parse_count(const char* text)
{
    while (*text == ' ' || *text == '\t')
        ++text;
    const bool negative = *text == '-';
    if (*text == '-' || *text == '+')
        ++text;
    std::uint16_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text)
        value = static_cast<std::uint16_t>(value * 10 + (*text - '0'));
    if (negative)
        value = static_cast<std::uint16_t>(-value);
    return static_cast<std::int16_t>(value);
}

static void print_word(const char* letters, int length)
{
    std::fwrite(letters, 1, static_cast<std::size_t>(length), stdout);
}

void solve_whole_word(const char* word)
{
    // Only the word's anagrams can match, so the store keeps no other
    // record. A word with another byte selects no dictionary at all.
    letters_of(word, target_bound);
    if (target_from_word(word) != 0)
        fail("%s is an invalid string for Muddle", word);
    while (const char* match = next_match()) {
        print_word(match, search_target.length);
        std::putchar('\n');
    }
}

static LetterCounts removed_letters()
{
    LetterCounts removed;
    for (int j = 0; j < ALPHABET_SIZE; ++j)
        removed[j] = word_counts[j] - remaining_counts[j];
    return removed;
}

// " with:" and each removed letter followed by a blank, in alphabetical order.
static std::string leftover_text()
{
    const LetterCounts removed = removed_letters();
    std::string text = " with:";
    for (int j = 0; j < ALPHABET_SIZE; ++j) {
        for (std::int32_t n = 0; n < removed[j]; ++n) {
            text += static_cast<char>('a' + j);
            text += ' ';
        }
    }
    text += '\n';
    return text;
}

static void print_partial_anagrams()
{
    std::string leftover;
    while (const char* match = next_match()) {
        if (leftover.empty())
            leftover = leftover_text();
        print_word(match, first_length);
        std::fputs(leftover.c_str(), stdout);
    }
}

// The progress line of the next leaf, "Pass N\r", N counted up in its
// decimal digits: cheaper than formatting each number anew.
class PassLine {
  public:
    static constexpr std::size_t ROOM = 32; // a line and more: copied whole

    void restart()
    {
        std::memcpy(text_, "Pass 1\r", 7);
        size_ = 7;
    }

    // Puts at `out` the lines of the next leaves, as many as `passes`
    // allows, each starting at or before `last_start`, up to the next
    // number that ends in 9; counts them off `passes`. Returns their end.
    // Only the last digit changes within the run, so the line is read once
    // and each copy only written: writing a digit into the line and reading
    // the line back whole would stall every copy.
    char* put_lines(char* out, const char* last_start, std::int64_t& passes)
    {
        char line[ROOM];
        std::memcpy(line, text_, ROOM);
        const std::size_t last_digit = size_ - 2;
        char digit = line[last_digit];
        while (passes > 0 && out <= last_start) {
            std::memcpy(out, line, ROOM);
            out[last_digit] = digit;
            out += size_;
            --passes;
            if (digit == '9') {
                text_[last_digit] = '9';
                count_up();
                return out;
            }
            ++digit;
        }
        text_[last_digit] = digit;
        return out;
    }

  private:
    void count_up()
    {
        std::size_t digit = size_ - 2; // the last, before '\r'
        while (text_[digit] == '9')
            text_[digit--] = '0';
        if (text_[digit] != ' ') {
            ++text_[digit];
            return;
        }
        // From 9...9 to 10...0: one digit more.
        text_[digit + 1] = '1';
        text_[size_ - 1] = '0';
        text_[size_++] = '\r';
    }

    char text_[ROOM] = {};
    std::size_t size_ = 0;
};

static PassLine pass_line;

// Writes the progress lines of the next `passes` leaves.
static void write_pass_lines(std::int64_t passes)
{
    while (passes > 0) {
        const ProgressSpace space = progress_space(PassLine::ROOM);
        char* out = space.data;
        const char* const last_start = space.data + space.size - PassLine::ROOM;
        while (passes > 0 && out <= last_start)
            out = pass_line.put_lines(out, last_start, passes);
        progress_added(static_cast<std::size_t>(out - space.data));
    }
}

static void store_candidates()
{
    write_pass_lines(1);
    while (const char* match = next_match())
        candidate_words.append(match, static_cast<std::size_t>(first_length));
}

static void process_leaf()
{
    target_from_counts(remaining_counts, first_length);
    if (two_word_mode)
        store_candidates();
    else
        print_partial_anagrams();
}

// Every leaf of the two-word search writes its progress line, so only the
// count mode can skip the leaves that find nothing; the two-word search
// writes just the line at those.
static void remove_letters(std::int64_t to_remove)
{
    LetterRemoval removal(remaining_counts, to_remove);
    if (two_word_mode)
        removal.visit(words_of_length(first_length), process_leaf, write_pass_lines);
    else
        removal.visit(words_of_length(first_length), process_leaf);
}

static LetterCounts left_over_by(const char* first_word)
{
    LetterCounts left = word_counts;
    for (int i = 0; i < first_length; ++i)
        --left[first_word[i] - 'a'];
    return left;
}

static void find_second_words(int second_length)
{
    // Without a word of the second length, no Candidate has a partner: the
    // dictionary is still selected, with its failures, but not searched.
    if (is_empty(words_of_length(second_length)))
        return;
    for (std::size_t end = candidate_words.size(); end > 0; end -= static_cast<std::size_t>(first_length)) {
        const char* first_word = candidate_words.data() + end - first_length;
        target_from_counts(left_over_by(first_word), second_length);
        while (const char* match = next_match()) {
            print_word(first_word, first_length);
            std::putchar(' ');
            print_word(match, second_length);
            std::putchar('\n');
        }
    }
}

static void pair_candidates(int second_length)
{
    write_progress_out();
    if (candidate_words.empty()) {
        std::fputs("\nNo matches found\n", stderr);
        return;
    }
    std::fprintf(stderr, "\n%zu matches found\nNow searching for second words...\n",
                 candidate_words.size() / static_cast<std::size_t>(first_length));
    find_second_words(second_length);
}

void solve_with_count(const char* word, std::int16_t count)
{
    const std::int64_t length = static_cast<std::int64_t>(std::strlen(word));
    candidate_words.clear();
    two_word_mode = count < 0;
    first_length = two_word_mode ? -count : count;
    if (first_length < 2 || first_length > MAX_WORD_LENGTH || first_length >= length)
        fail("count value out of range");
    word_counts = count_letters(word);
    remaining_counts = word_counts;
    target_bound = word_counts;
    pass_line.restart();
    remove_letters(length - first_length);
    if (two_word_mode)
        pair_candidates(static_cast<int>(length - first_length));
}
