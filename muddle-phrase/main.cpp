#include <cstdio>
#include <new>
#include <sched.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "dict/errors.h"
#include "options.h"
#include "output.h"
#include "search.h"
#include "words.h"

static const char USAGE[] = "Usage: muddle-phrase [OPTION]... PHRASE...\n"
                            "Prints every anagram of PHRASE in dictionary words: every multiset of words\n"
                            "whose letters are together exactly the letters of all PHRASE arguments,\n"
                            "one a line, longest word first, lines with fewer words first. Letters are\n"
                            "folded to lower case; blanks and punctuation are passed over.\n"
                            "\n"
                            "  -w, --max-words N     at most N words in an anagram (default 4)\n"
                            "  -n, --min-length N    no word shorter than N letters (default 2)\n"
                            "  -m, --max-length N    no word longer than N letters (default: no limit)\n"
                            "  -c, --contain WORD    every anagram holds WORD (may be repeated)\n"
                            "  -l, --limit N         stop after N anagrams\n"
                            "      --count           print only how many anagrams there are\n"
                            "  -d, --dict DIR        read the dictionary files sizeN.dic of DIR\n"
                            "  -f, --word-list FILE  read the words of FILE instead, one a line, by the\n"
                            "                        rules of mkdict build (- is standard input; may be\n"
                            "                        repeated)\n"
                            "  -j, --threads N       search with N threads (default: one per core)\n"
                            "  -h, --help            print this help and exit\n"
                            "  -V, --version         print the version and exit\n"
                            "\n"
                            "Without -d or -f, the dictionary is the directory $MUDDLE_DICT, else the\n"
                            "default dictionary installed with the program.\n"
                            "\n"
                            "Exit status is 0 when the search ran to its end (found anything or not)\n"
                            "and 1 on any error.\n";

static void report_out_of_memory()
{
    fail("muddle-phrase: out of memory\n");
}

static int cores()
{
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return CPU_COUNT(&set);
    const unsigned hardware = std::thread::hardware_concurrency();
    return hardware > 0 ? static_cast<int>(hardware) : 1;
}

// Takes the letters of the contain words out of `letters`; false, with a
// note, when they are not there.
static bool take_contained(const std::vector<std::string>& contain, LetterCounts& letters)
{
    for (const std::string& word : contain) {
        for (char c : word) {
            if (--letters[c - 'a'] < 0) {
                std::fprintf(stderr, "muddle-phrase: no anagram holds '%s': the phrase lacks its letters\n",
                             word.c_str());
                return false;
            }
        }
    }
    return true;
}

static void print_nothing(bool count)
{
    if (count && std::puts("0") < 0)
        fail("muddle-phrase: cannot write standard output\n");
    if (std::fflush(stdout) != 0)
        fail("muddle-phrase: cannot write standard output\n");
}

int main(int argc, char** argv)
{
    std::set_new_handler(report_out_of_memory);
    const PhraseOptions options = parse_command_line(argc, argv);
    if (options.help || options.version) {
        std::fputs(options.help ? USAGE : "muddle-phrase " MUDDLE_PHRASE_VERSION "\n", stdout);
        print_nothing(false);
        return 0;
    }
    PhraseSearch search;
    search.letters = options.letters;
    search.contain = options.contain;
    search.max_words = options.max_words;
    search.limit = options.limit;
    search.count_only = options.count;
    search.threads = options.threads > 0 ? options.threads : cores();
    search.show_progress = isatty(STDERR_FILENO) == 1;
    if (!take_contained(options.contain, search.letters)) {
        print_nothing(options.count);
        return 0;
    }
    if (options.contain.size() > static_cast<std::size_t>(options.max_words)) {
        std::fputs("muddle-phrase: no anagram: more --contain words than --max-words\n", stderr);
        print_nothing(options.count);
        return 0;
    }
    const WordBound bound{search.letters, options.min_length, options.max_length};
    search.words = options.word_lists.empty() ? dictionary_words(options.dict_dir, bound)
                                              : word_list_words(options.word_lists, bound);
    catch_signals();
    run_search(search);
    return 0;
}
