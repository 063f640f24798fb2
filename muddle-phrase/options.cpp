/*
 * Turns the command line into a PhraseOptions or ends the run with a message. An option's value is
 * checked as it is met, while the phrase and most rules between options wait until every argument
 * has been read. The phrase, the word arguments and the letters of a pattern go through the same
 * reader, so they are folded alike. An enumeration and a pattern fill one list of lengths, and
 * whichever comes second must agree with it.
 */
#include "options.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "dict/command_line.h"
#include "phrase_text.h"

// Callers carry on below their check as if it had passed, so this must not return.
[[noreturn]] static void usage_error(const std::string& problem)
{
    usage_failure("muddle-phrase", problem);
}

// A decimal number from `lowest` to `highest`, all of `text`, the value of
// `option` as typed.
static long long parse_number(const char* text, const std::string& option, long long lowest,
                              long long highest)
{
    char* end = nullptr;
    // strtoll reports overflow through errno but does not clear it on success, so an older error
    // would otherwise be taken for one of this number.
    errno = 0;
    const long long value = std::strtoll(text, &end, 10);
    // strtoll itself accepts leading spaces and signs and reads "" as 0; asking for a digit first
    // refuses " 5", "+5" and "". The test of `end` refuses "12x", and errno catches overflow even
    // where `highest` is LLONG_MAX.
    if (*text < '0' || *text > '9' || *end != '\0' || errno != 0 || value < lowest || value > highest)
        value_failure("muddle-phrase", option,
                      "a number from " + std::to_string(lowest) + " to " + std::to_string(highest), text);
    return value;
}

// The words of the argument `text` of `option`; one with an invalid
// character, or none, ends the run. A '?' is a blank only in the phrase:
// read as punctuation here, it would silently shorten the word.
static TextWords option_words(const char* text, const std::string& option)
{
    const std::string_view all = text;
    const std::size_t blank = all.find('?');
    // Only the text before the '?' is read, so an invalid character ahead of it is the one named
    // in the message. "ca?t" reads as "ca" and is then refused for its '?'.
    TextWords read = read_text_words(all.substr(0, blank));
    if (read.invalid.empty() && blank != std::string_view::npos)
        read.invalid = "'?'";
    if (!read.invalid.empty())
        usage_error("invalid character " + read.invalid + " in the " + option + " argument '" + text + "'");
    // An argument of punctuation alone has no invalid character but gives no word; passed on, the
    // option would silently do nothing.
    if (read.words.empty())
        usage_error("no letters in the " + option + " argument '" + text + "'");
    return read;
}

// Appends, so a repeated option adds to the earlier ones. Duplicates are kept: the same word given
// twice is in the list twice.
static void add_words(const char* text, const std::string& option, std::vector<std::string>& words)
{
    const TextWords read = option_words(text, option);
    words.insert(words.end(), read.words.begin(), read.words.end());
}

// The longest word an enumeration or a pattern may ask for.
static constexpr int LONGEST_ASKED = 1000;

// An enumeration: lengths joined by ',', '-' or ' ', perhaps within
// parentheses, "5,4", "5-4" or "(5,4)".
static std::vector<int> parse_lengths(const char* text, const std::string& option)
{
    std::string inner = text;
    // Parentheses come off only as a pair; a single one stays and fails below as no digit. The
    // size test also keeps front and back from being called on an empty string.
    if (inner.size() >= 2 && inner.front() == '(' && inner.back() == ')')
        inner = inner.substr(1, inner.size() - 2);
    std::vector<int> lengths;
    std::size_t at = 0;
    // The only way to succeed is to reach the end right after a number. "5,4," fails because after
    // the last comma no digit follows.
    while (true) {
        int length = 0;
        const std::size_t first = at;
        // Reading stops once the value is over the limit, which keeps a long row of digits from
        // overflowing: "99999" stops at 9999 and is refused.
        while (at < inner.size() && inner[at] >= '0' && inner[at] <= '9' && length <= LONGEST_ASKED)
            length = length * 10 + (inner[at++] - '0');
        if (at == first || length < 1 || length > LONGEST_ASKED)
            break;
        lengths.push_back(length);
        if (at == inner.size())
            return lengths;
        if (inner[at] != ',' && inner[at] != '-' && inner[at] != ' ')
            break;
        ++at;
    }
    value_failure("muddle-phrase", option, "lengths such as 5,4", text);
}

// A pattern: words of letters and '.' or '?' for a letter unknown, joined
// by ',', '-' or ' '; letters read as in the phrase (folded to lower case,
// accents to base letters), unknown ones as '.'.
static std::vector<std::string> parse_pattern(const char* text, const std::string& option)
{
    // The last word is the one being filled, so the list starts with one empty word and gets
    // another at each separator.
    std::vector<std::string> words(1);
    bool ok = true;
    for (const char* p = text; *p != '\0' && ok;) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c == '.' || c == '?') {
            words.back() += '.';
            ++p;
        } else if (c == ',' || c == '-' || c == ' ') {
            // A separator must end a word that has something in it, which refuses a leading or
            // doubled one. A trailing one leaves an empty last word for the check after the loop.
            ok = !words.back().empty();
            words.emplace_back();
            ++p;
        } else {
            // A run of letters, folded as the phrase's are; ASCII other
            // than letters, or a run that reads as no word or as two, is
            // no pattern.
            const char* end = p;
            for (; *end != '\0' && std::string_view(".?,- ").find(*end) == std::string_view::npos; ++end) {
                // Bytes from 0x80 up belong to UTF-8 sequences and are left for the reader to
                // judge. Other ASCII is refused here because the reader passes over punctuation:
                // "don't" would lose its apostrophe unnoticed.
                const unsigned char b = static_cast<unsigned char>(*end);
                ok = ok && (b >= 0x80 || is_lower_letter(ascii_lower(b)));
            }
            // The run is read whole, never byte by byte, so no accented letter is split; the
            // characters that end it are ASCII and cannot occur within a UTF-8 sequence.
            const TextWords read = read_text_words(std::string_view(p, static_cast<std::size_t>(end - p)));
            ok = ok && read.invalid.empty() && read.words.size() == 1;
            // The folded letters are added, so the word's size counts letters and not bytes typed:
            // ".é." is four bytes but becomes ".e.", of length 3.
            if (ok)
                words.back() += read.words[0];
            p = end;
        }
    }
    // This also refuses an empty text, whose one word was never filled.
    for (const std::string& word : words)
        ok = ok && !word.empty() && word.size() <= static_cast<std::size_t>(LONGEST_ASKED);
    if (!ok)
        value_failure("muddle-phrase", option, "a pattern such as '.i... .o..'", text);
    return words;
}

// A pattern word holds one byte for each letter or unknown, so its size is its length.
static std::vector<int> pattern_lengths(const std::vector<std::string>& pattern)
{
    std::vector<int> lengths;
    for (const std::string& word : pattern)
        lengths.push_back(static_cast<int>(word.size()));
    return lengths;
}

// Counting bytes is enough, as the byte of '?' never occurs within a longer UTF-8 character.
static int count_blanks(const char* text)
{
    int blanks = 0;
    for (const char* p = text; *p != '\0'; ++p)
        blanks += *p == '?';
    return blanks;
}

// Options without a short form are numbered from 256, above any character, so that none can clash
// with a letter in the same switch.
enum { COUNT_OPTION = 256, WORDS_OPTION, PROGRESS_OPTION, NO_PROGRESS_OPTION, BEST_OPTION, LEVEL_OPTION };

// The last field tells whether the option takes a value. An option added here needs a case in the
// switch of parse_phrase_command_line as well.
static const std::vector<CommandOption> PHRASE_OPTIONS = {
    {'w', "max-words", true},
    {'n', "min-length", true},
    {'m', "max-length", true},
    {COUNT_OPTION, "count", false},
    {'c', "contain", true},
    {'u', "used", true},
    {'x', "exclude", true},
    {WORDS_OPTION, "words", false},
    {'e', "lengths", true},
    {'p', "pattern", true},
    {'l', "limit", true},
    {BEST_OPTION, "best", true},
    {LEVEL_OPTION, "level", true},
    {'d', "dict", true},
    {'f', "word-list", true},
    {'j', "threads", true},
    {PROGRESS_OPTION, "progress", false},
    {NO_PROGRESS_OPTION, "no-progress", false},
    {'h', "help", false},
    {'V', "version", false},
};

// Of an option given twice the later value wins, except that --contain, --used, --exclude and
// --word-list add up.
PhraseOptions parse_phrase_command_line(int argc, char** argv)
{
    PhraseOptions options;
    std::vector<const char*> phrase;
    CommandLine line("muddle-phrase", argc, argv, PHRASE_OPTIONS);
    CommandArgument arg;
    while (line.next(arg)) {
        const char* value = arg.value;
        switch (arg.id) {
        case CommandArgument::OPERAND:
            // Kept for after the loop, so a phrase with an invalid character does not stop a later
            // --help.
            phrase.push_back(value);
            break;
        case 'w':
            options.max_words = static_cast<int>(parse_number(value, arg.typed, 1, INT_MAX));
            break;
        case 'n':
            options.min_length = static_cast<int>(parse_number(value, arg.typed, 1, INT_MAX));
            break;
        case 'm':
            options.max_length = static_cast<int>(parse_number(value, arg.typed, 1, INT_MAX));
            break;
        case 'c':
            add_words(value, arg.typed, options.contain);
            break;
        case 'u':
            options.used += option_words(value, arg.typed).letters;
            break;
        case 'x':
            add_words(value, arg.typed, options.exclude);
            break;
        case WORDS_OPTION:
            options.list_words = true;
            break;
        case 'e':
            // Once a pattern is set, the lengths are its own, and an enumeration may only repeat
            // them. Without one, a later --lengths simply replaces an earlier.
            if (!options.pattern.empty() && parse_lengths(value, arg.typed) != options.lengths)
                usage_error("the lengths of --lengths and --pattern differ");
            options.lengths = parse_lengths(value, arg.typed);
            break;
        case 'p':
            options.pattern = parse_pattern(value, arg.typed);
            options.pattern_text = value;
            // The lengths already there may come from --lengths or from an earlier --pattern;
            // either way the new pattern has to match them.
            if (!options.lengths.empty() && options.lengths != pattern_lengths(options.pattern))
                usage_error("the lengths of --lengths and --pattern differ");
            options.lengths = pattern_lengths(options.pattern);
            break;
        case 'l':
            options.limit = parse_number(value, arg.typed, 1, LLONG_MAX);
            break;
        case COUNT_OPTION:
            options.count = true;
            break;
        case BEST_OPTION:
            options.best = parse_number(value, arg.typed, 1, LLONG_MAX);
            break;
        case LEVEL_OPTION:
            options.max_level = static_cast<std::uint32_t>(parse_number(value, arg.typed, 0, UINT32_MAX));
            break;
        case 'd':
            options.dict_dir = value;
            // An empty directory means further on that --dict was not given, so one typed as empty
            // has to be refused here.
            if (options.dict_dir.empty())
                usage_error("--dict needs a directory");
            break;
        case 'f':
            options.word_lists.push_back(value);
            break;
        case 'j':
            options.threads = static_cast<int>(parse_number(value, arg.typed, 1, 1024));
            break;
        case PROGRESS_OPTION:
            options.progress = ProgressChoice::ON;
            break;
        case NO_PROGRESS_OPTION:
            options.progress = ProgressChoice::OFF;
            break;
        case 'h':
            options.help = true;
            // Returning at once skips the checks below, so help needs no phrase.
            return options;
        case 'V':
            options.version = true;
            return options;
        }
    }
    if (!options.dict_dir.empty() && !options.word_lists.empty())
        usage_error("--dict and --word-list cannot be used together");
    // The best lines are known only at the end of the search, while a limit
    // stops it early, and a count has no order to choose by.
    if (options.best >= 0 && options.limit >= 0)
        usage_error("--best and --limit cannot be used together");
    if (options.best >= 0 && options.count)
        usage_error("--best and --count cannot be used together");
    if (phrase.empty())
        usage_error("no phrase given");
    for (const char* word : phrase) {
        const TextWords read = read_text_words(word);
        if (!read.invalid.empty())
            usage_error("invalid character " + read.invalid + " in the phrase '" + word + "'");
        // The index relies on the reader giving only folded letters, 'a' to 'z'.
        for (char c : read.letters)
            ++options.letters[c - 'a'];
        // The reader passes over '?' as punctuation, so blanks are counted from the text as typed.
        options.blanks += count_blanks(word);
    }
    // Checked on the sums, since several arguments can hold the same letter. Index::pack gives
    // each count eight bits, and a larger one would spill into the count beside it.
    for (int i = 0; i < ALPHABET_SIZE; ++i) {
        if (options.letters[i] > MOST_OF_ONE_LETTER)
            usage_error(std::string("the phrase holds more than ") + std::to_string(MOST_OF_ONE_LETTER) +
                        " of the letter '" + static_cast<char>('a' + i) + "'");
    }
    if (options.blanks > MOST_OF_ONE_LETTER)
        usage_error("the phrase holds more than " + std::to_string(MOST_OF_ONE_LETTER) + " blanks");
    // Arguments of punctuation alone get this far, while a single '?' is enough of a phrase.
    if (letter_total(options.letters) == 0 && options.blanks == 0)
        usage_error("the phrase has no letters");
    // --best does not stand in for --limit here, and the two exclude each other, so a search for
    // the best lines is held to the lower number of blanks.
    if (options.blanks > MOST_BLANKS && !options.list_words && options.limit < 0)
        usage_error("more than " + std::to_string(MOST_BLANKS) +
                    " blanks in an anagram search need --limit (--words takes any number)");
    // This bound holds even with --limit; only --words is exempt from both.
    if (options.blanks > MOST_LIMITED_BLANKS && !options.list_words)
        usage_error("more than " + std::to_string(MOST_LIMITED_BLANKS) +
                    " blanks in an anagram search (--words takes any number)");
    return options;
}
