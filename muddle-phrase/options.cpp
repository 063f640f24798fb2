#include "options.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "dict/command_line.h"

[[noreturn]] static void usage_error(const std::string& problem)
{
    usage_failure("muddle-phrase", problem);
}

static bool is_ascii_punctuation(unsigned char c)
{
    return (c >= '!' && c <= '/') || (c >= ':' && c <= '@') || (c >= '[' && c <= '`') ||
           (c >= '{' && c <= '~');
}

int add_phrase_letters(const std::string& text, LetterCounts& letters)
{
    for (char ch : text) {
        const unsigned char c = ascii_lower(static_cast<unsigned char>(ch));
        if (is_lower_letter(c))
            ++letters[c - 'a'];
        else if (c != ' ' && c != '\t' && !is_ascii_punctuation(c))
            return c;
    }
    return -1;
}

// A byte as a message shows it: itself when printable, else \xNN.
static std::string shown_byte(int c)
{
    char text[16];
    if (c > ' ' && c < 0x7f)
        std::snprintf(text, sizeof text, "'%c'", c);
    else
        std::snprintf(text, sizeof text, "'\\x%02x'", c);
    return text;
}

// A decimal number from `lowest` to `highest`, all of `text`.
static long long parse_number(const char* text, const char* option, long long lowest, long long highest)
{
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(text, &end, 10);
    if (*text < '0' || *text > '9' || *end != '\0' || errno != 0 || value < lowest || value > highest)
        usage_error(std::string("invalid number for ") + option + ": '" + text + "' (" +
                    std::to_string(lowest) + " to " + std::to_string(highest) + ")");
    return value;
}

static std::string contain_word(const char* text)
{
    std::string word;
    for (const char* p = text; *p != '\0'; ++p) {
        const unsigned char c = ascii_lower(static_cast<unsigned char>(*p));
        if (is_lower_letter(c))
            word += static_cast<char>(c);
        else
            usage_error(std::string("invalid word for --contain: '") + text + "': letters only");
    }
    if (word.empty())
        usage_error("invalid word for --contain: ''");
    return word;
}

enum { COUNT_OPTION = 256, PROGRESS_OPTION, NO_PROGRESS_OPTION };

static const std::vector<CommandOption> PHRASE_OPTIONS = {
    {'w', "max-words", true},
    {'n', "min-length", true},
    {'m', "max-length", true},
    {COUNT_OPTION, "count", false},
    {'c', "contain", true},
    {'l', "limit", true},
    {'d', "dict", true},
    {'f', "word-list", true},
    {'j', "threads", true},
    {PROGRESS_OPTION, "progress", false},
    {NO_PROGRESS_OPTION, "no-progress", false},
    {'h', "help", false},
    {'V', "version", false},
};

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
            phrase.push_back(value);
            break;
        case 'w':
            options.max_words = static_cast<int>(parse_number(value, "--max-words", 1, INT_MAX));
            break;
        case 'n':
            options.min_length = static_cast<int>(parse_number(value, "--min-length", 1, INT_MAX));
            break;
        case 'm':
            options.max_length = static_cast<int>(parse_number(value, "--max-length", 1, INT_MAX));
            break;
        case 'c':
            options.contain.push_back(contain_word(value));
            break;
        case 'l':
            options.limit = parse_number(value, "--limit", 1, LLONG_MAX);
            break;
        case COUNT_OPTION:
            options.count = true;
            break;
        case 'd':
            options.dict_dir = value;
            if (options.dict_dir.empty())
                usage_error("--dict needs a directory");
            break;
        case 'f':
            options.word_lists.push_back(value);
            break;
        case 'j':
            options.threads = static_cast<int>(parse_number(value, "--threads", 1, 1024));
            break;
        case PROGRESS_OPTION:
            options.progress = ProgressChoice::ON;
            break;
        case NO_PROGRESS_OPTION:
            options.progress = ProgressChoice::OFF;
            break;
        case 'h':
            options.help = true;
            return options;
        case 'V':
            options.version = true;
            return options;
        }
    }
    if (!options.dict_dir.empty() && !options.word_lists.empty())
        usage_error("--dict and --word-list cannot be used together");
    if (phrase.empty())
        usage_error("no phrase given");
    for (const char* word : phrase) {
        const int bad = add_phrase_letters(word, options.letters);
        if (bad >= 0)
            usage_error("invalid character " + shown_byte(bad) + " in the phrase '" + word + "'");
    }
    for (int i = 0; i < ALPHABET_SIZE; ++i) {
        if (options.letters[i] > MOST_OF_ONE_LETTER)
            usage_error(std::string("the phrase holds more than ") + std::to_string(MOST_OF_ONE_LETTER) +
                        " of the letter '" + static_cast<char>('a' + i) + "'");
    }
    if (letter_total(options.letters) == 0)
        usage_error("the phrase has no letters");
    return options;
}
