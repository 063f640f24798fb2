#pragma once

#include <string>
#include <string_view>
#include <vector>

// How muddle-phrase reads the text of a phrase and of the words given to
// its options, as UTF-8: letters 'a' to 'z' of either case, and the Latin
// letters with diacritics that dict/word_filter.h's folded_accent() spells
// in base letters ("é" as "e", "Æ" as "ae"), all folded to lower case;
// combining marks (U+0300 to U+036F) dropped. Spaces separate words: space,
// tab, U+00A0 and the other no-break and typographic spaces (U+2000 to
// U+200A, U+202F, U+205F, U+3000). Punctuation is passed over within a word:
// ASCII punctuation, the Latin-1 signs U+00A1 to U+00BF but for the
// digits and letters among them (¹ ² ³ ¼ ½ ¾ ª µ º), × and ÷, and the
// General Punctuation block U+2000 to U+206F (dashes, quotes ’ “ ”, …).
// Anything else is an invalid character.

struct TextWords {
    std::vector<std::string> words; // each of letters 'a' to 'z', none empty
    std::string letters;            // the words' letters, joined
    // The first invalid character as a message shows it, quotes included:
    // "'1'" for a printable ASCII byte, "'\x0a'" for another ASCII byte or
    // a byte that starts no UTF-8 character, "U+03BB 'λ'" for a character
    // from U+0080 up ("U+0085" for a control character); empty when none.
    std::string invalid;
};

// The words of `text`, read by the rules above; reading stops at an
// invalid character.
TextWords read_text_words(std::string_view text);
