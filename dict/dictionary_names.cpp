#include "dictionary_names.h"

#include <cstring>

constexpr DictionaryNames DICT_NAMES = make_dictionary_names();

std::string dictionary_name(int length)
{
    return DICT_NAMES[length];
}

std::string dictionary_path(const std::string& dir, int length)
{
    return dir + "/" + DICT_NAMES[length];
}

int length_from_name(std::string_view path)
{
    const std::string_view::size_type slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    for (int length = SHORTEST_WORD_LENGTH; length <= MAX_DICTIONARY_LENGTH; ++length) {
        const char* candidate = DICT_NAMES[length];
        if (name == std::string_view(candidate, strnlen(candidate, DictionaryNames::NAME_BYTES)))
            return length;
    }
    return 0;
}
