/*
 * Turns word lengths into file names and back; both directions rest on dictionary_name_of(), so a
 * name is recognised exactly when it would also be produced.
 */
#include "dictionary_names.h"

constexpr DictionaryNames DICT_NAMES = make_dictionary_names();

std::string dictionary_name(int length)
{
    char name[DictionaryNames::NAME_BYTES];
    dictionary_name_of(length, name);
    return name;
}

std::string dictionary_path(const std::string& dir, int length)
{
    return dir + "/" + dictionary_name(length);
}

int length_from_name(std::string_view path)
{
    const std::string_view::size_type slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (name.substr(0, 4) != "size")
        return 0;
    char candidate[DictionaryNames::NAME_BYTES];
    // Comparing with each generated name, not parsing digits, turns away "size04.dic" without a
    // rule of its own.
    for (int length = SHORTEST_FILE_LENGTH; length <= MAX_DICTIONARY_LENGTH; ++length) {
        dictionary_name_of(length, candidate);
        if (name == candidate)
            return length;
    }
    return 0;
}
