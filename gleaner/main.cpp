/*
 * Checks the argument count, searches the one word and ends through finish_run().
 */
#include "dict/errors.h"
#include "subwords.h"

static const char USAGE[] = "Gleaner program\n"
                            "Usage: gleaner word\n";

int main(int argc, char** argv)
{
    start_run();
    if (argc != 2)
        fail("%s", USAGE);
    find_subwords(argv[1]);
    finish_run();
}
