/*
 * Answers one command line: it parses the options, takes the letters of --used and then of
 * --contain from the phrase, and reads only words that what is left can bound. The words are then
 * either printed as a list or handed on to one of two anagram searches, a plain one or a shaped
 * one for blanks and enumerations. Letters and blanks left shrink together, so a copy of both is
 * kept between the two takings for the checks that concern a whole line. Several questions without
 * an answer are settled before any word is read, with exit status 0.
 */
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <sched.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "answer_fit.h"
#include "dict/command_line.h"
#include "dict/errors.h"
#include "heap.h"
#include "options.h"
#include "output.h"
#include "search.h"
#include "shaped_search.h"
#include "words.h"

// The defaults and the limits on blanks stand here as plain text, not taken from the constants the
// parser uses, so a change to one must be repeated in the other.
static const char USAGE[] = "Usage: muddle-phrase [OPTION]... PHRASE...\n"
                            "Prints every anagram of PHRASE in dictionary words: every multiset of words\n"
                            "whose letters are together exactly the letters of all PHRASE arguments,\n"
                            "one a line, longest word first, lines with fewer words first. Text is read\n"
                            "as UTF-8: letters are folded to lower case and accented Latin letters to\n"
                            "their base letters; spaces and punctuation are passed over. A '?' is a\n"
                            "blank tile, any one letter, shown in upper case where it was put last.\n"
                            "\n"
                            "  -w, --max-words N     at most N words in an anagram (default 4)\n"
                            "  -n, --min-length N    no word shorter than N letters (default 1)\n"
                            "  -m, --max-length N    no word longer than N letters (default: no limit)\n"
                            "  -c, --contain WORDS   every anagram holds WORDS, each counted as a word\n"
                            "                        (may be repeated)\n"
                            "  -u, --used LETTERS    take LETTERS from the phrase, not printed (may be\n"
                            "                        repeated)\n"
                            "  -x, --exclude WORDS   never use WORDS (may be repeated)\n"
                            "      --words           print the words the letters can spell instead, one a\n"
                            "                        line, longest first\n"
                            "  -e, --lengths LIST    only anagrams of words of these lengths, in this\n"
                            "                        order: 5,4 or 5-4 or (5,4); sets the number of\n"
                            "                        words instead of -w\n"
                            "  -p, --pattern TEXT    only anagrams that read as TEXT, '.' for a letter\n"
                            "                        unknown, a space, comma or hyphen between words\n"
                            "                        ('.i... .o..'); sets the lengths\n"
                            "  -l, --limit N         stop after N anagrams (or words)\n"
                            "      --count           print only how many anagrams (or words) there are\n"
                            "      --level N         use only words of level N or less (a dictionary\n"
                            "                        without levels, and a word list, are all level 0)\n"
                            "      --best N          print the N best anagrams (or words), best first:\n"
                            "                        by the highest level of their words, then fewer\n"
                            "                        words, then in the usual order; not with --limit\n"
                            "                        or --count\n"
                            "  -d, --dict DIR        read the dictionary files sizeN.dic of DIR\n"
                            "  -f, --word-list FILE  read the words of FILE instead, one a line, as\n"
                            "                        mkdict build -f -a reads them: names and accented\n"
                            "                        words folded; words of one letter kept (- is\n"
                            "                        standard input; may be repeated)\n"
                            "  -j, --threads N       search with N threads (default: one per core)\n"
                            "      --progress        draw the progress line even when standard output\n"
                            "                        is a pipe\n"
                            "      --no-progress     never draw the progress line\n"
                            "  -h, --help            print this help and exit\n"
                            "  -V, --version         print the version and exit\n"
                            "\n"
                            "Without -d or -f, the dictionary is the directory $MUDDLE_DICT, else the\n"
                            "default dictionary installed with the program.\n"
                            "\n"
                            "A search that takes over half a second draws a progress line on standard\n"
                            "error when that is a terminal and standard output is not a pipe, whose\n"
                            "reader may share the screen; the last of --progress and --no-progress\n"
                            "given decides instead. Never when standard error is not a terminal.\n"
                            "\n"
                            "More than 3 blanks need --limit, and more than 6 are too many, but for\n"
                            "--words.\n"
                            "\n"
                            "Exit status is 0 when the search ran to its end (found anything or not)\n"
                            "and 1 on any error.\n";

// Installed as the new handler. One that returns makes operator new try the allocation again,
// without end if nothing was freed, so this has to end the run.
static void report_out_of_memory()
{
    fail("muddle-phrase: out of memory\n");
}

// The number of CPUs this process may run on, at least 1. The affinity mask is asked first because
// it can be narrower than the machine: a run bound to 2 CPUs of 16 gets 2 threads.
static int cores()
{
    cpu_set_t set;
    // A cpu_set_t is of fixed size, and the call fails where the kernel's mask is larger; the
    // count of the whole machine then has to do.
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return CPU_COUNT(&set);
    // The standard lets this return 0 when the number is not known.
    const unsigned hardware = std::thread::hardware_concurrency();
    return hardware > 0 ? static_cast<int>(hardware) : 1;
}

// Ends the run when the enumeration `lengths`, if any, does not add up to
// the `held` letters and blanks of the answer.
static void check_lengths_add_up(const std::vector<int>& lengths, int held)
{
    if (lengths.empty())
        return;
    // A parsed length is at most 1000, so an int has room for the sum of over two million of them.
    int asked = 0;
    for (int length : lengths)
        asked += length;
    // Contain words are part of the line and count here, used letters do not: a phrase of 10
    // letters with one used holds 9, which 5,4 matches and 5,5 does not.
    if (asked != held)
        usage_failure("muddle-phrase", "the lengths add up to " + std::to_string(asked) +
                                           " letters, the phrase has " + std::to_string(held));
}

// Writes `text` and what standard output holds; a failed write ends the run.
static void print_all(const char* text)
{
    // fputs may do no more than fill the buffer, so an error such as a full disk can first show at
    // the flush; both results are needed.
    if (std::fputs(text, stdout) < 0 || std::fflush(stdout) != 0)
        fail("muddle-phrase: cannot write standard output: %s\n", std::strerror(errno));
}

// A count of nothing is still a line, "0", while a list of nothing is no line at all.
static void print_nothing(bool count)
{
    print_all(count ? "0\n" : "");
}

// Prints `found` one a line, at most `limit` of them (-1 for all), or with
// `count` how many that is; with `best`, at most that many, lowest level
// first.
static void print_words(const LeveledWords& found, long long limit, bool count, long long best)
{
    // Indices are sorted instead of the words, which keeps the parallel lists of words and levels
    // in step without moving a string.
    std::vector<std::size_t> order(found.words.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    if (best >= 0) {
        // The sort has to be stable: words of one level stay in the order they came in. Levels 2,
        // 0, 2, 0 give the order 1, 3, 0, 2.
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t a, std::size_t b) { return found.levels[a] < found.levels[b]; });
        // No limit is lost here, as the parser refuses --best together with --limit.
        limit = best;
    }
    std::size_t shown = order.size();
    if (limit >= 0 && static_cast<unsigned long long>(limit) < shown)
        shown = static_cast<std::size_t>(limit);
    std::string text;
    // The count is of the lines that would be printed, not of all words found: with a limit of 5
    // and 7 words it is 5.
    if (count) {
        text = std::to_string(shown) + "\n";
    } else {
        for (std::size_t i = 0; i < shown; ++i)
            text += found.words[order[i]] + "\n";
    }
    print_all(text.c_str());
}

// The progress line is redrawn with carriage returns, so it goes only to a
// terminal; and by default not while a pipe takes the output, since its
// reader (less, head, grep) may draw on the same screen.
static bool show_progress(ProgressChoice choice)
{
    // A standard error that is no terminal rules the line out even when --progress asks for it.
    if (choice == ProgressChoice::OFF || isatty(STDERR_FILENO) != 1)
        return false;
    if (choice == ProgressChoice::ON)
        return true;
    // If the output cannot be examined, no line is drawn. A socket is treated as a pipe, since it
    // too has a reader at its other end.
    struct stat out;
    return fstat(STDOUT_FILENO, &out) == 0 && !S_ISFIFO(out.st_mode) && !S_ISSOCK(out.st_mode);
}

// Searches for the anagrams of `search` and prints them: `blanks` left for
// dictionary words, `answer_letters` the letters of a whole line that are
// no blanks.
static void run_anagrams(PhraseSearch& search, const PhraseOptions& options, const WordBound& bound,
                         int blanks, const LetterCounts& answer_letters)
{
    // This asks for the blanks of the phrase as typed, not for `blanks`: when --used or --contain
    // took them all, the search still goes the shaped way, and `blanks_shown` below is set by the
    // same test.
    const bool shaped = options.blanks > 0 || !options.lengths.empty();
    // An enumeration tells the number of words instead of --max-words.
    const int max_words =
        options.lengths.empty() ? options.max_words : static_cast<int>(options.lengths.size());
    // Each contain word takes one of the places for words, so with more of them than places no
    // line can exist. That is an empty result, not an error.
    if (options.contain.size() > static_cast<std::size_t>(max_words)) {
        std::fputs("muddle-phrase: no anagram: more --contain words than --max-words\n", stderr);
        print_nothing(options.count);
        return;
    }
    // No anagram has more words than letters, and the search's memory
    // grows with the words it may hold.
    search.max_words =
        std::min(max_words, static_cast<int>(options.contain.size()) + letter_total(search.letters) + blanks);
    // The signature file serves a search of the phrase's letters alone;
    // blanks and enumerations take the words as a list.
    const int most_words = shaped ? 0 : search.max_words - static_cast<int>(options.contain.size());
    // Contain words already have their places: with -w 4 and one contain word, at most 3 words are
    // left to find, and fewer if the letters run out first.
    LeveledWords found = options.word_lists.empty() ? dictionary_words(options.dict_dir, bound, most_words)
                                                    : word_list_words(options.word_lists, bound);
    if (shaped)
        keep_fitting(found, options, search.letters, blanks, false);
    // The lists are moved out of `found`, which must not be read after this.
    search.words = std::move(found.words);
    search.levels = std::move(found.levels);
    search.picked = std::move(found.picked);
    catch_signals();
    if (!shaped) {
        run_search(search);
        return;
    }
    ShapedSearch shaped_search;
    // This empties the caller's `search` too, since it is a reference; nothing may read it
    // afterwards, and main returns without doing so.
    shaped_search.search = std::move(search);
    shaped_search.blanks = blanks;
    // These still include the letters of the contain words, while the letters within `search` are
    // only those left to fill.
    shaped_search.answer_letters = answer_letters;
    shaped_search.blanks_shown = options.blanks > 0;
    shaped_search.lengths = options.lengths;
    shaped_search.pattern = options.pattern;
    run_shaped_search(shaped_search);
}

int main(int argc, char** argv)
{
    // A write past a file-size limit then fails (EFBIG) and is reported.
    start_run();
    heap_in_large_pages(std::size_t{4} << 20);
    // Set before the options are parsed, so that a failed allocation from here on ends in a
    // message and not in an uncaught std::bad_alloc.
    std::set_new_handler(report_out_of_memory);
    const PhraseOptions options = parse_phrase_command_line(argc, argv);
    // This must come before any other use of `options`: the parser returns as soon as it meets -h
    // or -V, with the phrase unread and the rest unchecked.
    if (options.help || options.version) {
        print_all(options.help ? USAGE : "muddle-phrase " MUDDLE_PHRASE_VERSION "\n");
        return 0;
    }
    // Filled in stages: settings here, letters reduced by the two takings below, and words only in
    // run_anagrams.
    PhraseSearch search;
    search.letters = options.letters;
    search.contain = options.contain;
    search.limit = options.limit;
    search.count_only = options.count;
    search.best = options.best;
    search.threads = options.threads > 0 ? options.threads : cores();
    search.show_progress = show_progress(options.progress);
    int blanks = options.blanks;
    // Used letters go first because they are no part of the printed line, and the copies made next
    // must lack them.
    if (!take_used(options.used, search.letters, blanks)) {
        print_nothing(options.count);
        return 0;
    }
    // Taken between --used and --contain: of 10 letters with 1 used and a contain word of 4, this
    // keeps 9 while `search.letters` goes down to 5.
    const LetterCounts answer_letters = search.letters;
    const int answer_blanks = blanks;
    // With --words a line is one word, so the lengths are alternatives and need not add up to the
    // phrase.
    if (!options.list_words)
        check_lengths_add_up(options.lengths, letter_total(answer_letters) + answer_blanks);
    // The contain words are taken from the letters first, and the later tests run only if that
    // worked. The pattern describes the whole line, so it is held against the copies and not
    // against what is left.
    if (!take_contained(options.contain, search.letters, blanks) ||
        !pattern_fits(options, answer_letters, answer_blanks) ||
        (!options.list_words && !options.lengths.empty() && !contain_fits_lengths(options))) {
        print_nothing(options.count);
        return 0;
    }
    // Without contain words, nothing left means that --used took everything. With them the search
    // goes on, since they may make up the whole line by themselves.
    if (letter_total(search.letters) == 0 && blanks == 0 && options.contain.empty()) {
        std::fputs("muddle-phrase: no anagram: the used letters are all the phrase's letters\n", stderr);
        print_nothing(options.count);
        return 0;
    }
    // The enumeration can only narrow the range: -n 3 with 5,4 gives 4 to 5, and -n 6 with 5,4
    // gives 6 to 5, which no word meets. Lengths 3,7 still let a word of 5 through, so this range
    // does not replace the exact check of lengths.
    int min_length = options.min_length, max_length = options.max_length;
    if (!options.lengths.empty()) {
        // Only words of the lengths asked for are read at all.
        min_length = std::max(min_length, *std::min_element(options.lengths.begin(), options.lengths.end()));
        max_length = std::min(max_length, *std::max_element(options.lengths.begin(), options.lengths.end()));
    }
    // Built only now because it needs the letters and blanks as both takings left them; made
    // earlier, it would admit words that no longer fit.
    const WordBound bound{search.letters, min_length, max_length, options.exclude, options.max_level, blanks};
    const bool shaped = options.blanks > 0 || !options.lengths.empty();
    // The words listed are those the letters left after --used and --contain can spell; contain
    // words themselves are not added.
    if (options.list_words) {
        LeveledWords found = options.word_lists.empty() ? dictionary_words(options.dict_dir, bound)
                                                        : word_list_words(options.word_lists, bound);
        if (shaped)
            keep_fitting(found, options, search.letters, blanks, blanks > 0);
        print_words(found, options.limit, options.count, options.best);
        return 0;
    }
    run_anagrams(search, options, bound, blanks, answer_letters);
    return 0;
}
