#include "options.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <getopt.h>

#include "dict/errors.h"

[[noreturn]] static void usage_error(const std::string& problem)
{
    fail("muddle-phrase: %s\nTry 'muddle-phrase --help'.\n", problem.c_str());
}

static bool is_ascii_punctuation(unsigned char c)
{
    return (c >= '!' && c <= '/') || (c >= ':' && c <= '@') || (c >= '[' && c <= '`') ||
           (c >= '{' && c <= '~');
}

int add_phrase_letters(const std::string& text, LetterCounts& letters)
{
    for (char ch : text) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c >= 'A' && c <= 'Z')
            ++letters[c - 'A'];
        else if (is_lower_letter(c))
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
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c >= 'A' && c <= 'Z')
            word += static_cast<char>(c - 'A' + 'a');
        else if (is_lower_letter(c))
            word += static_cast<char>(c);
        else
            usage_error(std::string("invalid word for --contain: '") + text + "': letters only");
    }
    if (word.empty())
        usage_error("invalid word for --contain: ''");
    return word;
}

enum { COUNT_OPTION = 1000 };

static const option LONG_OPTIONS[] = {
    {"max-words", required_argument, nullptr, 'w'},  {"min-length", required_argument, nullptr, 'n'},
    {"max-length", required_argument, nullptr, 'm'}, {"contain", required_argument, nullptr, 'c'},
    {"limit", required_argument, nullptr, 'l'},      {"count", no_argument, nullptr, COUNT_OPTION},
    {"dict", required_argument, nullptr, 'd'},       {"word-list", required_argument, nullptr, 'f'},
    {"threads", required_argument, nullptr, 'j'},    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},          {nullptr, 0, nullptr, 0},
};

PhraseOptions parse_command_line(int argc, char** argv)
{
    PhraseOptions options;
    opterr = 0;
    int c;
    while ((c = getopt_long(argc, argv, ":w:n:m:c:l:d:f:j:hV", LONG_OPTIONS, nullptr)) != -1) {
        switch (c) {
        case 'w':
            options.max_words = static_cast<int>(parse_number(optarg, "--max-words", 1, INT_MAX));
            break;
        case 'n':
            options.min_length = static_cast<int>(parse_number(optarg, "--min-length", 1, INT_MAX));
            break;
        case 'm':
            options.max_length = static_cast<int>(parse_number(optarg, "--max-length", 1, INT_MAX));
            break;
        case 'c':
            options.contain.push_back(contain_word(optarg));
            break;
        case 'l':
            options.limit = parse_number(optarg, "--limit", 1, LLONG_MAX);
            break;
        case COUNT_OPTION:
            options.count = true;
            break;
        case 'd':
            options.dict_dir = optarg;
            if (options.dict_dir.empty())
                usage_error("--dict needs a directory");
            break;
        case 'f':
            options.word_lists.push_back(optarg);
            break;
        case 'j':
            options.threads = static_cast<int>(parse_number(optarg, "--threads", 1, 1024));
            break;
        case 'h':
            options.help = true;
            return options;
        case 'V':
            options.version = true;
            return options;
        case ':':
            usage_error(std::string("option '") + argv[optind - 1] + "' needs a value");
        default:
            if (optopt != 0)
                usage_error(std::string("unknown option '-") + static_cast<char>(optopt) + "'");
            usage_error(std::string("unknown option '") + argv[optind - 1] + "'");
        }
    }
    if (!options.dict_dir.empty() && !options.word_lists.empty())
        usage_error("--dict and --word-list cannot be used together");
    if (optind == argc)
        usage_error("no phrase given");
    for (int i = optind; i < argc; ++i) {
        const int bad = add_phrase_letters(argv[i], options.letters);
        if (bad >= 0)
            usage_error("invalid character " + shown_byte(bad) + " in the phrase '" + argv[i] + "'");
    }
    int total = 0;
    for (int i = 0; i < ALPHABET_SIZE; ++i) {
        total += options.letters[i];
        if (options.letters[i] > MOST_OF_ONE_LETTER)
            usage_error(std::string("the phrase holds more than ") + std::to_string(MOST_OF_ONE_LETTER) +
                        " of the letter '" + static_cast<char>('a' + i) + "'");
    }
    if (total == 0)
        usage_error("the phrase has no letters");
    return options;
}
