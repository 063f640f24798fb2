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

// The lines of this pass not yet handed to standard output: stdio gets them
// many at a time, far cheaper than in two calls a line. They reach stdio in
// order, and all of them before the next pass opens a file, which may end
// the run, so standard output receives what it would line by line.
static char pending[1 << 14];
static std::size_t pending_bytes = 0;

static void write_pending()
{
    std::fwrite(pending, 1, pending_bytes, stdout);
    pending_bytes = 0;
}

static void print_subwords()
{
    target_from_counts(remaining_counts, search_length);
    const std::size_t line_bytes = static_cast<std::size_t>(search_length) + 1;
    while (const char* match = next_match()) {
        if (sizeof pending - pending_bytes < line_bytes)
            write_pending();
        std::memcpy(pending + pending_bytes, match, line_bytes - 1);
        pending[pending_bytes + line_bytes - 1] = '\n';
        pending_bytes += line_bytes;
    }
}

static void collect_subwords(std::int64_t to_remove)
{
    LetterRemoval(remaining_counts, to_remove).visit(words_of_length(search_length), print_subwords);
    write_pending();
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
