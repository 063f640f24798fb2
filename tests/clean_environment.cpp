// Compiled into every test binary. The tests choose where the programs and
// stores look for dictionaries; a MUDDLE_DICT in the shell that started
// the tests must not choose for them. Tests that need it set it themselves.

#include <cstdlib>

[[maybe_unused]] static const bool MUDDLE_DICT_CLEARED = unsetenv("MUDDLE_DICT") == 0;
