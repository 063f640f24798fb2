/*
 * Runs one mkdict command per process. The arguments are parsed into an Invocation, which names
 * the command and carries the options for it, and the matching run function does the work. A
 * command that fails ends the process itself with status 1, so control comes back here only after
 * success. What remains then is to make sure that the output arrived: standard output is flushed
 * and checked, then standard error, and a loss on either one turns the success into a failure.
 */
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "dict/dictionary.h"
#include "dict/errors.h"
#include "files.h"
#include "options.h"

// Printed as it stands, with no formatting, so the lengths and defaults in it are literals that
// must be kept in step with the option parser and the dictionary limits by hand. The synopsis
// comes first, because the tests recognise the help by its opening words.
static const char USAGE[] = "Usage: mkdict build [-o DIR] [-m N] [-f] [-a] [-d] [--levels] [FILE...]\n"
                            "       mkdict check [-m N] [DIR]\n"
                            "       mkdict list [-l N] [--levels] FILE...\n"
                            "       mkdict --help | --version\n"
                            "\n"
                            "Makes and inspects dictionary files, sizeN.dic for words of N letters:\n"
                            "muddle and gleaner read size2.dic to size10.dic, muddle-small size2.dic\n"
                            "to size8.dic, from the current directory.\n"
                            "\n"
                            "build  Reads word lists, one word a line (standard input when no FILE\n"
                            "       is given or FILE is -), and writes into DIR size2.dic to size10.dic,\n"
                            "       each even if empty, then size11.dic and up to the longest word\n"
                            "       kept, and size1.dic when a one-letter word is kept, words in\n"
                            "       input order. Keeps words of 1 to N letters a to z, after\n"
                            "       dropping a UTF-8 byte-order mark, the blanks around a word and\n"
                            "       a CR before the line end (a lone CR ends a line too); skips\n"
                            "       words with upper case, apostrophes, digits, accents or other\n"
                            "       characters, and repeated words. The counts of words kept and\n"
                            "       skipped go to standard error; keeping no word is a failure.\n"
                            "       A failed build leaves DIR as it was; builds into one DIR take\n"
                            "       turns. Files of longer lengths left from an earlier build go.\n"
                            "       DIR/mkdict.build records the files written; a build killed\n"
                            "       half-way is completed or undone by the next one into DIR.\n"
                            "  -o, --output DIR        directory to write, made if missing\n"
                            "                          (default: the current directory)\n"
                            "  -m, --max-length N      longest word kept, 2 to 64 (default 64); below\n"
                            "                          10 the dictionary is for muddle-small, which\n"
                            "                          reads up to 8\n"
                            "  -f, --fold-case         fold upper case to lower case instead of\n"
                            "                          skipping the word\n"
                            "  -a, --fold-accents      read UTF-8 and spell Latin letters with\n"
                            "                          diacritics in base letters (café as cafe,\n"
                            "                          ß as ss) instead of skipping the word\n"
                            "  -d, --keep-duplicates   keep every copy of a repeated word\n"
                            "      --levels            each line is a word, a blank and its level, 0\n"
                            "                          to 4294967295, low for a common word: write\n"
                            "                          the words of each length by level, lowest\n"
                            "                          first, and their levels in DIR/mkdict.levels\n"
                            "\n"
                            "check  Reports on the dictionary files in DIR (default: the current\n"
                            "       directory), one line per file: records, bytes of a trailing\n"
                            "       partial record, records with a wrong letter sum, records with\n"
                            "       a byte outside a to z, and duplicate records, or \"missing\" or\n"
                            "       \"unreadable\", or \"changed\" when its size is not the one that\n"
                            "       DIR/mkdict.build records. Checks size2.dic to size10.dic, which\n"
                            "       must be there, and each longer sizeN.dic that the record lists\n"
                            "       (without a record: that is there), size1.dic likewise, then\n"
                            "       mkdict.levels likewise, whose counts must match the files'.\n"
                            "       Fails when a file is missing, unreadable, changed or has\n"
                            "       anything but duplicates, and when a build into DIR was\n"
                            "       interrupted.\n"
                            "  -m, --max-length N      check up to sizeN.dic (default 64)\n"
                            "\n"
                            "list   Prints the words of dictionary files (- is standard input),\n"
                            "       one a line, in file order.\n"
                            "  -l, --length N          word length of the files, 1 to 64 (default:\n"
                            "                          from their names, sizeN.dic)\n"
                            "      --levels            print each word's level after it, from the\n"
                            "                          mkdict.levels beside the file\n"
                            "\n"
                            "Exit status is 0 on success and 1 on any failure.\n";
// Stops the compilation when the limit moves, since the text above says 64 in several places and
// cannot take the number from the constant. Whoever changes the limit has to go through the text
// and then this line.
static_assert(MAX_DICTIONARY_LENGTH == 64, "the usage text names the longest length");

// Called by operator new when an allocation fails. A new-handler that returned would make operator
// new try the same allocation again, without end, so this one has to end the run, which fail()
// does. It covers the allocations of the commands without a check at each of them.
static void report_out_of_memory()
{
    fail("mkdict: out of memory\n");
}

int main(int argc, char** argv)
{
    // Past a file-size limit a write then fails, and the run ends with its
    // own message and its temporary files removed; memory running out ends
    // it with mkdict's own message.
    start_run();
    std::set_new_handler(report_out_of_memory);
    // The program's own name is left out, so the first element is the command or an option. A
    // mistake in the arguments ends the run in here, before a command has touched a file. The
    // handler above is set first because this line already allocates.
    const Invocation invocation = parse_mkdict_command_line(std::vector<std::string>(argv + 1, argv + argc));
    // HELP and VERSION print and then take the same way out as the commands, so a help text that
    // could not be written fails too. The last branch takes whatever is not named before it: a new
    // Command value needs a branch of its own above, or it would run as a list.
    if (invocation.command == Command::HELP)
        std::fputs(USAGE, stdout);
    else if (invocation.command == Command::VERSION)
        std::puts("mkdict " MKDICT_VERSION);
    else if (invocation.command == Command::BUILD)
        run_build(invocation.build);
    else if (invocation.command == Command::CHECK)
        run_check(invocation.check);
    else
        run_list(invocation.list);
    // Short output may still sit in the stdio buffer here, and an error would first show when it
    // is flushed. Left to the flush at exit, that error could no longer change the exit status.
    finish_output();
    // As in the other programs, a report that was lost fails the run, even
    // with the dictionary written.
    if (std::ferror(stderr))
        fail("mkdict: cannot write standard error\n");
    // Reached only when the command succeeded and neither stream reported an error.
    return 0;
}
