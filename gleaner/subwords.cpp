#include "subwords.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "dict/dictionary.h"
#include "dict/errors.h"
#include "dict/removal.h"
#include "dict/store.h"

static LetterCounts remaining_counts; // the word's letters not taken away
static int search_length;             // length of the words of this pass

static void print_subwords()
{
    target_from_counts(remaining_counts, search_length);
    // A line is a dozen bytes: putc_unlocked stores each straight into
    // stdio's buffer, where fwrite would cost more per call than the copy.
    while (const char* match = next_match()) {
        for (const char* letter = match; letter != match + search_length; ++letter)
            putc_unlocked(*letter, stdout);
        putc_unlocked('\n', stdout);
    }
}

static void collect_subwords(std::int64_t to_remove)
{
    LetterRemoval(remaining_counts, to_remove).visit(words_of_length(search_length), print_subwords);
}

void find_subwords(const char* word)
{
    const std::int64_t length = static_cast<std::int64_t>(std::strlen(word));
    if (length <= 2)
        fail("word must be at least three characters long");
    remaining_counts = count_letters(word);
    target_bound = remaining_counts;
    const int longest = static_cast<int>(std::min<std::int64_t>(length - 1, MAX_WORD_LENGTH));
    for (search_length = longest; search_length >= SHORTEST_WORD_LENGTH; --search_length)
        collect_subwords(length - search_length);
}
