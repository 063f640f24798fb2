#pragma once

#include <string>

// Where a program reads its dictionary when the command line does not say.
// Each program's rule is one of these, and MUDDLE_DICT comes first in both:
// set and not empty, it names the directory.

// Where the directory came from, for the messages that name it.
enum class DictionarySource {
    MUDDLE_DICT,       // the environment variable
    CURRENT_DIRECTORY, // muddle, muddle-small and gleaner without MUDDLE_DICT
    DEFAULT,           // muddle-phrase's default dictionary, beside the program
    COMMAND_LINE,      // given by the user in an option
};

struct DictionaryLocation {
    std::string dir; // empty for the current directory: names are used bare
    DictionarySource source;
};

// muddle, muddle-small and gleaner: $MUDDLE_DICT, else the current
// directory.
DictionaryLocation solver_dictionary_location();

// muddle-phrase: $MUDDLE_DICT, else the default dictionary found from the
// program itself: dict/ beside it when that is a directory (a build tree),
// else ../share/muddle/dict from its directory (an installation).
DictionaryLocation phrase_dictionary_location();
