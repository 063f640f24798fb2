#include "dictionary.h"

// DICTIONARY_MAX_WORD_LENGTH is set per program by the build.
const int MAX_WORD_LENGTH = DICTIONARY_MAX_WORD_LENGTH;

const char* const DICT_NAMES[] = {
    "",          "",          "size2.dic", "size3.dic", "size4.dic",  "size5.dic",
    "size6.dic", "size7.dic", "size8.dic", "size9.dic", "size10.dic",
};

static_assert(DICTIONARY_MAX_WORD_LENGTH < sizeof DICT_NAMES / sizeof DICT_NAMES[0],
              "every length up to the longest needs a file name");
