#include "dictionary.h"

// DICTIONARY_MAX_WORD_LENGTH is set per program by the build.
const int MAX_WORD_LENGTH = DICTIONARY_MAX_WORD_LENGTH;

static_assert(DICTIONARY_MAX_WORD_LENGTH >= SHORTEST_WORD_LENGTH &&
                  DICTIONARY_MAX_WORD_LENGTH <= MAX_DICTIONARY_LENGTH,
              "every length up to the longest needs a file name");
