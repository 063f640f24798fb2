/*
 * Compares what an answer must hold with a pool of letter counts and blanks, where a blank stands
 * for one letter. take_used() and take_contained() draw on the caller's own pool, so what one
 * takes is gone for the checks after it, and a failed call leaves the pool partly drawn. The other
 * functions leave it as it was. Letters index the counts directly, so they must be 'a' to 'z'.
 */
#include "answer_fit.h"

#include <algorithm>
#include <cstdio>

#include "shaped_search.h"

bool take_used(const std::string& used, LetterCounts& letters, int& blanks)
{
    for (char c : used) {
        if (letters[c - 'a'] > 0) {
            --letters[c - 'a'];
        } else if (blanks > 0) {
            --blanks;
        } else {
            std::fprintf(stderr, "muddle-phrase: no anagram: the phrase lacks the used letters '%s'\n",
                         used.c_str());
            return false;
        }
    }
    return true;
}

bool take_contained(const std::vector<std::string>& contain, LetterCounts& letters, int& blanks)
{
    for (const std::string& word : contain) {
        for (char c : word) {
            if (letters[c - 'a'] > 0) {
                --letters[c - 'a'];
            } else if (blanks > 0) {
                --blanks;
            } else {
                std::fprintf(stderr, "muddle-phrase: no anagram holds '%s': the phrase lacks its letters\n",
                             word.c_str());
                return false;
            }
        }
    }
    return true;
}

bool pattern_fits(const PhraseOptions& options, const LetterCounts& letters, int blanks)
{
    LetterCounts left = letters;
    for (const std::string& word : options.pattern) {
        for (char c : word) {
            if (c == '.')
                continue;
            if (left[c - 'a'] > 0) {
                // One pool serves all words of the pattern. With one 'a' and one blank, the
                // pattern word 'aa.b' takes the letter, then the blank, and fails at 'b'.
                --left[c - 'a'];
            } else if (--blanks < 0) {
                std::fprintf(
                    stderr, "muddle-phrase: no anagram fits the pattern '%s': the phrase lacks its letters\n",
                    options.pattern_text.c_str());
                return false;
            }
        }
    }
    return true;
}

bool contain_fits_lengths(const PhraseOptions& options)
{
    std::vector<int> left = options.lengths;
    for (const std::string& word : options.contain) {
        const auto at = std::find(left.begin(), left.end(), static_cast<int>(word.size()));
        if (at == left.end()) {
            std::fputs("muddle-phrase: no anagram: the --contain words do not fit the lengths\n", stderr);
            return false;
        }
        // Each length serves one word: with lengths 5 and 3, a second word of 3 letters finds none
        // left.
        left.erase(at);
    }
    return true;
}

void keep_fitting(LeveledWords& found, const PhraseOptions& options, const LetterCounts& letters, int blanks,
                  bool show)
{
    std::size_t kept = 0;
    for (std::size_t i = 0; i < found.words.size(); ++i) {
        std::string& word = found.words[i];
        LetterCounts left = letters;
        int over = 0;
        // Counts the letters beyond the supply: with one 'e' and one 'l', 'eel' brings 'e' to -1
        // and so needs one blank. Each word is tried against the full letters, so two words kept
        // may not fit together.
        for (char c : word)
            over += --left[c - 'a'] < 0;
        bool fits = over <= blanks;
        if (!options.lengths.empty())
            fits = fits && std::find(options.lengths.begin(), options.lengths.end(),
                                     static_cast<int>(word.size())) != options.lengths.end();
        if (!options.pattern.empty()) {
            bool any = false;
            for (const std::string& p : options.pattern)
                any = any || fits_pattern(word, p);
            fits = fits && any;
        }
        if (!fits)
            continue;
        // Done after the tests, which read the word as it came, and before the word is moved away.
        if (show)
            show_blanks(&word[0], word.size(), letters);
        if (kept != i)
            found.words[kept] = std::move(word);
        if (!found.levels.empty())
            found.levels[kept] = found.levels[i];
        ++kept;
    }
    found.words.resize(kept);
    if (!found.levels.empty())
        found.levels.resize(kept);
}
