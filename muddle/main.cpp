#include <cstdio>

#include "dict/errors.h"
#include "solver.h"

static const char USAGE[] = "Muddle program\n"
                            "Usage: muddle word\n"
                            " or muddle word count";

int main(int argc, char** argv)
{
    start_run();
    if (argc == 2)
        solve_whole_word(argv[1]);
    else if (argc == 3)
        solve_with_count(argv[1], parse_count(argv[2]));
    else
        fail("%s", USAGE);
    finish_run();
}
