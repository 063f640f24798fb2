/*
 * Builds the bytes of dictionary records and the names of the files that hold them, and reads a
 * word length back from such a name.
 */
#include "records.h"

#include <stdexcept>

#include "dict/dictionary.h"

std::string encode_record(const std::string& word)
{
    std::string record(RECORD_HEADER_BYTES, '\0');
    unsigned char header[RECORD_HEADER_BYTES];
    LetterCounts counts;
    if (!letters_of(word.c_str(), counts))
        throw std::invalid_argument("a record of a word with a byte other than 'a' to 'z'");
    // The sum goes through an array of unsigned bytes because the string holds plain char.
    encode_letter_sum(letter_sum_of(counts), header);
    record[0] = static_cast<char>(header[0]);
    record[1] = static_cast<char>(header[1]);
    return record + word;
}

std::string encode_records(const std::vector<std::string>& words)
{
    std::string bytes;
    for (const std::string& word : words)
        bytes += encode_record(word);
    return bytes;
}

std::string dictionary_name(int length)
{
    return "size" + std::to_string(length) + ".dic";
}

std::string dictionary_path(const std::string& dir, int length)
{
    return dir + "/" + dictionary_name(length);
}

int length_from_name(const std::string& path)
{
    const std::string::size_type slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // Comparing with each name that can be written, instead of parsing a number, turns down
    // "size04.dic" and needs no guard against overflow.
    for (int length = SHORTEST_WORD_LENGTH; length <= MAX_DICTIONARY_LENGTH; ++length) {
        if (name == dictionary_name(length))
            return length;
    }
    return 0;
}
