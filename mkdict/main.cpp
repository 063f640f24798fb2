#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "dict/errors.h"
#include "files.h"
#include "options.h"

static const char USAGE[] = "Usage: mkdict build [-o DIR] [-m N] [-f] [-d] [FILE...]\n"
                            "       mkdict check [-m N] [DIR]\n"
                            "       mkdict list [-l N] FILE...\n"
                            "       mkdict --help | --version\n"
                            "\n"
                            "Makes and inspects the dictionary files size2.dic to size10.dic that\n"
                            "muddle, muddle-small and gleaner read from the current directory.\n"
                            "\n"
                            "build  Reads word lists, one word a line (standard input when no FILE\n"
                            "       is given or FILE is -), and writes size2.dic to sizeN.dic into\n"
                            "       DIR, every file even if empty, words in input order. Keeps\n"
                            "       words of 2 to N letters a to z, after dropping the blanks around\n"
                            "       them and a CR before the line end; skips words with upper case,\n"
                            "       apostrophes, digits or other characters, and repeated words.\n"
                            "       The counts of words kept and skipped go to standard error.\n"
                            "       A failed build leaves DIR as it was; after a build, files\n"
                            "       above sizeN.dic left from an earlier build are removed.\n"
                            "  -o, --output DIR        directory to write, made if missing\n"
                            "                          (default: the current directory)\n"
                            "  -m, --max-length N      longest word kept, 2 to 10 (default 10;\n"
                            "                          8 is enough for muddle-small)\n"
                            "  -f, --fold-case         fold upper case to lower case instead of\n"
                            "                          skipping the word\n"
                            "  -d, --keep-duplicates   keep every copy of a repeated word\n"
                            "\n"
                            "check  Reports on size2.dic to sizeN.dic in DIR (default: the current\n"
                            "       directory), one line per file: records, bytes of a trailing\n"
                            "       partial record, records with a wrong letter sum, records with\n"
                            "       a byte outside a to z, and duplicate records, or \"missing\".\n"
                            "       Fails when a file is missing or has anything but duplicates.\n"
                            "  -m, --max-length N      check up to sizeN.dic (default 10)\n"
                            "\n"
                            "list   Prints the words of dictionary files (- is standard input),\n"
                            "       one a line, in file order.\n"
                            "  -l, --length N          word length of the files (default: from\n"
                            "                          their names, sizeN.dic)\n"
                            "\n"
                            "Exit status is 0 on success and 1 on any failure.\n";

static void report_out_of_memory()
{
    fail("mkdict: out of memory\n");
}

int main(int argc, char** argv)
{
    std::set_new_handler(report_out_of_memory);
    const Invocation invocation = parse_command_line(std::vector<std::string>(argv + 1, argv + argc));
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
    finish_output();
    return 0;
}
