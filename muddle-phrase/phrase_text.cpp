/*
 * Splits UTF-8 text into lower-case words of the letters a to z. read_text_words() walks the text
 * a character at a time: classify() tells what stands at the current place and how many bytes it
 * takes, and that size moves the walk on. Letters gather into a word until a blank or the end of
 * the text closes it. The first invalid character stops the walk, its printable form left in the
 * result.
 */
#include "phrase_text.h"

#include <cstdio>

#include "dict/dictionary.h"
#include "dict/word_filter.h"

namespace {

enum class Kind { LETTERS, BLANK, PUNCTUATION, INVALID };

bool is_ascii_punctuation(unsigned char c)
{
    return (c >= '!' && c <= '/') || (c >= ':' && c <= '@') || (c >= '[' && c <= '`') ||
           (c >= '{' && c <= '~');
}

bool is_unicode_blank(char32_t code)
{
    return code == 0xa0 || (code >= 0x2000 && code <= 0x200a) || code == 0x202f || code == 0x205f ||
           code == 0x3000;
}

bool is_unicode_punctuation(char32_t code)
{
    // The signs from ª to ¾ lie inside the range U+00A1 to U+00BF tested below and are taken out
    // of it here; × and ÷ lie outside it and are let in.
    switch (code) {
    case 0xaa: // ª
    case 0xb2: // ²
    case 0xb3: // ³
    case 0xb5: // µ
    case 0xb9: // ¹
    case 0xba: // º
    case 0xbc: // ¼
    case 0xbd: // ½
    case 0xbe: // ¾
        return false;
    case 0xd7: // ×
    case 0xf7: // ÷
        return true;
    }
    return (code >= 0xa1 && code <= 0xbf) || (code >= 0x2000 && code <= 0x206f);
}

// The code of the UTF-8 character of `size` bytes at the start of `text`,
// or 0 with `size` 0 when no well-formed character starts there (a stray
// continuation byte, an overlong form, a surrogate, a cut sequence).
char32_t decode(std::string_view text, std::size_t& size)
{
    const unsigned char lead = static_cast<unsigned char>(text[0]);
    size = 0;
    std::size_t length;
    char32_t code;
    unsigned char low = 0x80, high = 0xbf; // the range of the second byte
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
        code = lead & 0x1f;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        code = lead & 0x0f;
        // After 0xe0 a second byte below 0xa0 would spell a code under U+0800, which has a shorter
        // form; after 0xed one above 0x9f would spell a surrogate.
        low = lead == 0xe0 ? 0xa0 : 0x80;
        high = lead == 0xed ? 0x9f : 0xbf;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        code = lead & 0x07;
        // After 0xf0 the bound keeps out codes under U+10000, after 0xf4 those past U+10FFFF.
        low = lead == 0xf0 ? 0x90 : 0x80;
        high = lead == 0xf4 ? 0x8f : 0xbf;
    } else {
        return 0;
    }
    if (text.size() < length)
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const unsigned char next = static_cast<unsigned char>(text[i]);
        if (next < (i == 1 ? low : 0x80) || next > (i == 1 ? high : 0xbf))
            return 0;
        // Each further byte adds six bits: "é" is c3 a9, so 0x03 << 6 | 0x29 gives 0xe9.
        code = code << 6 | (next & 0x3f);
    }
    size = length;
    return code;
}

std::string shown_byte(unsigned char c)
{
    char text[16];
    if (c > ' ' && c < 0x7f)
        std::snprintf(text, sizeof text, "'%c'", c);
    else
        std::snprintf(text, sizeof text, "'\\x%02x'", c);
    return text;
}

std::string shown_character(char32_t code, std::string_view bytes)
{
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(code));
    if (code < 0xa0)
        return text;
    return std::string(text) + " '" + std::string(bytes) + "'";
}

// What the character at the start of `text` is; `size` is set to its
// bytes, `letters` to its letters and `invalid` to how a message shows it.
Kind classify(std::string_view text, std::size_t& size, std::string& letters, std::string& invalid)
{
    const unsigned char c = static_cast<unsigned char>(text[0]);
    size = 1;
    if (c < 0x80) {
        const unsigned char lower = ascii_lower(c);
        if (is_lower_letter(lower)) {
            letters.assign(1, static_cast<char>(lower));
            return Kind::LETTERS;
        }
        // A line feed is no blank here: it falls through to INVALID.
        if (c == ' ' || c == '\t')
            return Kind::BLANK;
        if (is_ascii_punctuation(c))
            return Kind::PUNCTUATION;
        invalid = shown_byte(c);
        return Kind::INVALID;
    }
    const char32_t code = decode(text, size);
    // A `size` of 0 would keep the caller's walk in place; it ends because the kind is INVALID.
    if (size == 0) {
        invalid = shown_byte(c);
        return Kind::INVALID;
    }
    if (const char* base = folded_accent(code)) {
        letters.clear();
        for (const char* p = base; *p != '\0'; ++p)
            letters += static_cast<char>(ascii_lower(static_cast<unsigned char>(*p)));
        // An empty spelling adds no letter and must not break the word, so it passes as
        // punctuation.
        return letters.empty() ? Kind::PUNCTUATION : Kind::LETTERS;
    }
    // Blanks are tested first: U+2000 to U+200A, U+202F and U+205F are also within the range of
    // is_unicode_punctuation().
    if (is_unicode_blank(code))
        return Kind::BLANK;
    if (is_unicode_punctuation(code))
        return Kind::PUNCTUATION;
    invalid = shown_character(code, text.substr(0, size));
    return Kind::INVALID;
}

} // namespace

TextWords read_text_words(std::string_view text)
{
    TextWords read;
    std::string word, letters;
    for (std::size_t at = 0, size = 0; at < text.size(); at += size) {
        switch (classify(text.substr(at), size, letters, read.invalid)) {
        case Kind::LETTERS:
            word += letters;
            read.letters += letters;
            break;
        case Kind::BLANK:
            if (!word.empty())
                read.words.push_back(word);
            word.clear();
            break;
        case Kind::PUNCTUATION:
            break;
        case Kind::INVALID:
            // The word being gathered is not added to `words`, though its letters are already in
            // `letters`: "ab c1" gives the word "ab" and the letters "abc".
            return read;
        }
    }
    if (!word.empty())
        read.words.push_back(word);
    return read;
}
