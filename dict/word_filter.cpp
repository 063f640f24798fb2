#include "word_filter.h"

#include "dictionary.h"

static bool is_blank(char c)
{
    return c == ' ' || c == '\t';
}

static std::string_view trimmed(std::string_view line)
{
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    while (!line.empty() && is_blank(line.front()))
        line.remove_prefix(1);
    while (!line.empty() && is_blank(line.back()))
        line.remove_suffix(1);
    return line;
}

static std::string folded(std::string_view word)
{
    std::string lower(word);
    for (char& c : lower)
        c = static_cast<char>(ascii_lower(static_cast<unsigned char>(c)));
    return lower;
}

constexpr char32_t FIRST_LATIN_LETTER = 0xc0;
constexpr char32_t LAST_LATIN_LETTER = 0x17f;
constexpr char32_t FIRST_COMBINING_MARK = 0x300;
constexpr char32_t LAST_COMBINING_MARK = 0x36f;

// The base letters of U+00C0 to U+017F, the Latin-1 Supplement letters and
// Latin Extended-A, in their case; null for the two signs among them.
static const char* const BASE_LETTERS[LAST_LATIN_LETTER - FIRST_LATIN_LETTER + 1] = {
    "A", "A", "A",  "A",  "A", "A", "AE", "C",     // U+00C0 À Á Â Ã Ä Å Æ Ç
    "E", "E", "E",  "E",  "I", "I", "I",  "I",     // U+00C8 È É Ê Ë Ì Í Î Ï
    "D", "N", "O",  "O",  "O", "O", "O",  nullptr, // U+00D0 Ð Ñ Ò Ó Ô Õ Ö ×
    "O", "U", "U",  "U",  "U", "Y", "TH", "ss",    // U+00D8 Ø Ù Ú Û Ü Ý Þ ß
    "a", "a", "a",  "a",  "a", "a", "ae", "c",     // U+00E0 à á â ã ä å æ ç
    "e", "e", "e",  "e",  "i", "i", "i",  "i",     // U+00E8 è é ê ë ì í î ï
    "d", "n", "o",  "o",  "o", "o", "o",  nullptr, // U+00F0 ð ñ ò ó ô õ ö ÷
    "o", "u", "u",  "u",  "u", "y", "th", "y",     // U+00F8 ø ù ú û ü ý þ ÿ
    "A", "a", "A",  "a",  "A", "a", "C",  "c",     // U+0100 Ā ā Ă ă Ą ą Ć ć
    "C", "c", "C",  "c",  "C", "c", "D",  "d",     // U+0108 Ĉ ĉ Ċ ċ Č č Ď ď
    "D", "d", "E",  "e",  "E", "e", "E",  "e",     // U+0110 Đ đ Ē ē Ĕ ĕ Ė ė
    "E", "e", "E",  "e",  "G", "g", "G",  "g",     // U+0118 Ę ę Ě ě Ĝ ĝ Ğ ğ
    "G", "g", "G",  "g",  "H", "h", "H",  "h",     // U+0120 Ġ ġ Ģ ģ Ĥ ĥ Ħ ħ
    "I", "i", "I",  "i",  "I", "i", "I",  "i",     // U+0128 Ĩ ĩ Ī ī Ĭ ĭ Į į
    "I", "i", "IJ", "ij", "J", "j", "K",  "k",     // U+0130 İ ı Ĳ ĳ Ĵ ĵ Ķ ķ
    "q", "L", "l",  "L",  "l", "L", "l",  "L",     // U+0138 ĸ Ĺ ĺ Ļ ļ Ľ ľ Ŀ
    "l", "L", "l",  "N",  "n", "N", "n",  "N",     // U+0140 ŀ Ł ł Ń ń Ņ ņ Ň
    "n", "n", "N",  "n",  "O", "o", "O",  "o",     // U+0148 ň ŉ Ŋ ŋ Ō ō Ŏ ŏ
    "O", "o", "OE", "oe", "R", "r", "R",  "r",     // U+0150 Ő ő Œ œ Ŕ ŕ Ŗ ŗ
    "R", "r", "S",  "s",  "S", "s", "S",  "s",     // U+0158 Ř ř Ś ś Ŝ ŝ Ş ş
    "S", "s", "T",  "t",  "T", "t", "T",  "t",     // U+0160 Š š Ţ ţ Ť ť Ŧ ŧ
    "U", "u", "U",  "u",  "U", "u", "U",  "u",     // U+0168 Ũ ũ Ū ū Ŭ ŭ Ů ů
    "U", "u", "U",  "u",  "W", "w", "Y",  "y",     // U+0170 Ű ű Ų ų Ŵ ŵ Ŷ ŷ
    "Y", "Z", "z",  "Z",  "z", "Z", "z",  "s",     // U+0178 Ÿ Ź ź Ż ż Ž ž ſ
};

const char* folded_accent(char32_t code)
{
    if (code >= FIRST_COMBINING_MARK && code <= LAST_COMBINING_MARK)
        return "";
    if (code < FIRST_LATIN_LETTER || code > LAST_LATIN_LETTER)
        return nullptr;
    return BASE_LETTERS[code - FIRST_LATIN_LETTER];
}

// Writes `word`, read as UTF-8, into `ascii` with its Latin letters with
// diacritics spelled in base letters and its combining marks left out.
// False for any other byte from 128 up, or a broken sequence; bytes below
// 128 are copied for the later rules to judge.
static bool fold_accents(std::string_view word, std::string& ascii)
{
    for (std::size_t i = 0; i < word.size(); ++i) {
        const unsigned char lead = static_cast<unsigned char>(word[i]);
        if (lead < 0x80) {
            ascii += static_cast<char>(lead);
            continue;
        }
        // Everything folded is a two-byte sequence, 110xxxxx 10xxxxxx.
        if ((lead & 0xe0) != 0xc0 || i + 1 == word.size())
            return false;
        const unsigned char next = static_cast<unsigned char>(word[++i]);
        if ((next & 0xc0) != 0x80)
            return false;
        const char* base = folded_accent(static_cast<char32_t>((lead & 0x1f) << 6 | (next & 0x3f)));
        if (base == nullptr)
            return false;
        ascii += base;
    }
    return true;
}

FilteredLine filter_line(std::string_view line, const FilterRules& rules)
{
    std::string_view word = trimmed(line);
    if (word.empty())
        return {LineVerdict::BLANK, ""};
    std::string ascii;
    if (rules.fold_accents) {
        if (!fold_accents(word, ascii))
            return {LineVerdict::OTHER_BYTE, ""};
        word = ascii;
    }
    bool has_upper = false;
    for (char c : word) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (is_upper_letter(byte))
            has_upper = true;
        else if (!is_lower_letter(byte))
            return {LineVerdict::OTHER_BYTE, ""};
    }
    if (has_upper && !rules.fold_case)
        return {LineVerdict::UPPER_CASE, ""};
    if (word.size() < static_cast<std::size_t>(rules.min_length) ||
        word.size() > static_cast<std::size_t>(rules.max_length))
        return {LineVerdict::WRONG_LENGTH, ""};
    return {LineVerdict::KEPT, folded(word)};
}
