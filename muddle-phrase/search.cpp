#include "search.h"

#include <algorithm>
#include <memory>

#include "best.h"
#include "count.h"
#include "dict/signature_file.h"
#include "index.h"
#include "output.h"
#include "parts.h"
#include "schedule.h"
#include "searcher.h"
#include "stop.h"
#include "words.h"

namespace {

// The contain words hold every letter: they are the one anagram (the
// entry has made sure that they are not too many).
void print_contain_words(const PhraseSearch& search, const Index& ix)
{
    OrderedOutput out(1, -1, nullptr);
    if (search.count_only) {
        out.finish("1\n");
        return;
    }
    Piece piece;
    for (std::size_t i = 0; i < ix.contain_ranks.size(); ++i) {
        piece.lines += ix.by_rank[ix.contain_ranks[i]];
        piece.lines += i + 1 < ix.contain_ranks.size() ? ' ' : '\n';
    }
    piece.count = 1;
    piece.since = Clock::now();
    out.hand_on(0, piece, true);
    out.finish();
}

// Lets go of the signature file that `search` picked its signatures from,
// if any. A search of a few lines, or of two words, ends soon: its mapping
// is left for the end of the process, which takes down its pages in a
// fraction of the time that unmapping them takes (a millisecond for a
// large dictionary). A longer search has its pages back at once.
void let_go_of_signature_file(const PhraseSearch& search, bool soon_over)
{
    if (search.picked == nullptr || search.picked->file == nullptr)
        return;
    if (soon_over) {
        static auto* const kept = new std::shared_ptr<const SignatureFile>();
        *kept = std::move(search.picked->file);
    }
    search.picked->file.reset();
}

} // namespace

void run_search(const PhraseSearch& search)
{
    const Index ix = build_index(search);
    const int letter_count = letter_total(search.letters);
    if (letter_count == 0) {
        print_contain_words(search, ix);
        return;
    }
    const int most_words = search.max_words - static_cast<int>(search.contain.size());
    const Packed letters = ix.pack(search.letters);
    // The fine cut that many threads need to keep a large output moving
    // costs a millisecond, more than a search for a few lines gains by it.
    const bool few_lines = search.limit >= 0 && search.limit < 1024;
    let_go_of_signature_file(search, few_lines || most_words <= 2);
    const Parts parts = cut_parts(ix, letters, letter_count, most_words,
                                  few_lines ? 1 : static_cast<std::size_t>(search.threads));
    std::unique_ptr<Progress> progress;
    if (search.show_progress)
        progress = std::make_unique<Progress>(parts.part_words);
    OrderedOutput out(parts.size(), search.limit, progress.get());
    const std::size_t threads = std::max<std::size_t>(
        1, std::min<std::size_t>(static_cast<std::size_t>(search.threads), parts.size()));
    std::unique_ptr<BestPool> best;
    if (search.best >= 0)
        best = std::make_unique<BestPool>(static_cast<std::size_t>(search.best));
    SearchShared shared(ix, search);
    run_parts(parts.size(), threads, search_stack_bytes(search.max_words), out, search.show_progress, [&] {
        return make_searcher(ix, search, parts, letters, letter_count, shared, out, best.get());
    });
    finish_search(search, out, best.get());
}

std::size_t search_stack_bytes(int max_words)
{
    // Not the system's default, whose address space would be taken many
    // times over by many threads.
    return (1 << 20) + (static_cast<std::size_t>(max_words) + 2) * 2048;
}

void finish_search(const PhraseSearch& search, OrderedOutput& out, BestPool* best)
{
    if (best != nullptr) {
        // The best of an interrupted search may not be the best of all.
        out.finish(caught_signal.load() != 0 ? std::string() : best->text());
        return;
    }
    if (!search.count_only) {
        out.finish();
        return;
    }
    // An interrupted count is what was counted so far, and says so.
    std::string line = count_text(out.count());
    if (caught_signal.load() != 0 && out.count() != static_cast<AnagramCount>(search.limit))
        line += " (partial: interrupted)";
    out.finish(line + "\n");
}
