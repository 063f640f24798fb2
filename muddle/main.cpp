/*
 * Picks the search by the number of arguments; any number but one or two ends the run with the
 * usage text.
 */
#include <cstdio>

#include "dict/errors.h"
#include "progress.h"
#include "solver.h"

static const char USAGE[] = "Muddle program\n"
                            "Usage: muddle word\n"
                            " or muddle word count";

int main(int argc, char** argv)
{
    start_run();
    // Comes before the searches, so a failure in one still follows its queued progress.
    start_progress();
    if (argc == 2)
        solve_whole_word(argv[1]);
    else if (argc == 3)
        solve_with_count(argv[1], parse_count(argv[2]));
    else
        fail("%s", USAGE);
    finish_run();
}
