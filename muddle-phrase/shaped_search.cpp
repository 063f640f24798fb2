#include "shaped_search.h"

#include <algorithm>
#include <climits>
#include <memory>

#include "best.h"
#include "count.h"
#include "index.h"
#include "output.h"
#include "parts.h"
#include "schedule.h"
#include "stop.h"

void show_blanks(char* line, std::size_t size, const LetterCounts& letters)
{
    LetterCounts beyond{};
    for (std::size_t i = 0; i < size; ++i)
        if (is_lower_letter(static_cast<unsigned char>(line[i])))
            ++beyond[line[i] - 'a'];
    for (int c = 0; c < ALPHABET_SIZE; ++c)
        beyond[c] -= letters[c];
    for (std::size_t i = size; i-- > 0;) {
        const unsigned char c = static_cast<unsigned char>(line[i]);
        if (is_lower_letter(c) && beyond[c - 'a'] > 0) {
            --beyond[c - 'a'];
            line[i] = static_cast<char>(c - 'a' + 'A');
        }
    }
}

bool fits_pattern(std::string_view word, const std::string& pattern)
{
    if (word.size() != pattern.size())
        return false;
    for (std::size_t i = 0; i < word.size(); ++i)
        if (pattern[i] != '.' && pattern[i] != word[i])
            return false;
    return true;
}

namespace {

// A part: the anagrams of `words` dictionary words of the letters and
// the blanks' letters of each fill from `fill` up to `fills_to` whose
// first step is a signature from `first` up to `last` (of its bucket).
// `first` -1 for the one anagram of no words, -2 for none.
struct ShapedPart {
    int words;
    int fill, fills_to;
    int first, last;
};

// Remainders known to lead to no anagram, with the number of words
// left: a bounded table, emptied when half full, made at the first one.
class DeadEnds {
  public:
    bool has(const Packed& key) const
    {
        if (keys_.empty())
            return false;
        for (std::uint64_t h = hash_of(key) & MASK;; h = (h + 1) & MASK) {
            if (keys_[h] == key)
                return true;
            if (keys_[h] == Packed{})
                return false;
        }
    }

    void add(const Packed& key)
    {
        if (keys_.empty())
            keys_.resize(CAPACITY);
        if (++used_ > CAPACITY / 2) {
            std::fill(keys_.begin(), keys_.end(), Packed{});
            used_ = 1;
        }
        std::uint64_t h = hash_of(key) & MASK;
        while (!(keys_[h] == Packed{}))
            h = (h + 1) & MASK;
        keys_[h] = key;
    }

  private:
    static constexpr std::size_t CAPACITY = 1 << 14;
    static constexpr std::uint64_t MASK = CAPACITY - 1;
    std::vector<Packed> keys_;
    std::size_t used_ = 0;
};

// Lanes 26 to 31 are free: the words left go in the last.
Packed dead_end_key(const Packed& rest, int words)
{
    Packed key = rest;
    key.w[3] |= static_cast<std::uint64_t>(words) << 56;
    return key;
}

class ShapedSearcher {
  public:
    ShapedSearcher(const Index& ix, const ShapedSearch& shaped, const std::vector<ShapedPart>& parts,
                   const std::vector<Packed>& fills, const std::vector<char>& sig_fits, OrderedOutput& out,
                   BestPool* best);

    void run(std::size_t part);

  private:
    bool search(const Packed& rest, int count, int words, int from, int depth);
    void emit(int n);
    void expand(int n, int i, int lowest);
    void take_words(int total);
    AnagramCount orders(int total);
    void order(int total, int position);
    void take_line();
    void add_lines(AnagramCount lines);
    void now_and_then();
    void hand_on(bool finished);

    const Index& ix_;
    const ShapedSearch& shaped_;
    const PhraseSearch& search_;
    const std::vector<ShapedPart>& parts_;
    const std::vector<Packed>& fills_;  // the letters of the phrase and of its blanks, each way
    const std::vector<char>& sig_fits_; // per signature: a word of it fits the pattern
    OrderedOutput& out_;
    std::vector<int> need_;                   // per length: words of it still wanted, for an enumeration
    std::vector<int> path_;                   // signature of each step
    std::vector<int> chosen_;                 // word rank of each step, then the contain words
    std::vector<int> sorted_;                 // chosen_, ascending
    std::vector<int> line_;                   // the ranks of a line, in order printed
    std::vector<char> used_;                  // per word of sorted_, when ordering to the enumeration
    std::vector<std::string_view> spellings_; // of sorted_, when counting its orders
    std::string text_;
    DeadEnds dead_ends_;
    Piece piece_;
    std::size_t part_ = 0;
    AnagramCount count_ = 0;
    std::uint64_t counted_before_ = 0;
    std::uint64_t position_ = 0;
    int ticks_ = 256;
    bool stopped_ = false;
    std::shared_ptr<BestLines> best_;
    std::uint32_t level_ = 0; // of the line being written, for --best
};

ShapedSearcher::ShapedSearcher(const Index& ix, const ShapedSearch& shaped,
                               const std::vector<ShapedPart>& parts, const std::vector<Packed>& fills,
                               const std::vector<char>& sig_fits, OrderedOutput& out, BestPool* best)
    : ix_(ix), shaped_(shaped), search_(shaped.search), parts_(parts), fills_(fills), sig_fits_(sig_fits),
      out_(out), path_(static_cast<std::size_t>(shaped.search.max_words) + 1),
      chosen_(path_.size() + shaped.search.contain.size()), sorted_(chosen_.size()), line_(chosen_.size()),
      used_(chosen_.size()), best_(best != nullptr ? best->make_lines() : nullptr)
{
    if (!shaped.lengths.empty()) {
        need_.assign(
            static_cast<std::size_t>(*std::max_element(shaped.lengths.begin(), shaped.lengths.end())) + 1, 0);
        for (int length : shaped.lengths)
            ++need_[static_cast<std::size_t>(length)];
        for (const std::string& word : shaped.search.contain)
            --need_[word.size()];
    }
}

void ShapedSearcher::run(std::size_t part)
{
    part_ = part;
    count_ = 0;
    counted_before_ = out_.rough_count();
    position_ = 0;
    stopped_ = false;
    const ShapedPart& p = parts_[part];
    if (p.first == -1) {
        emit(0);
    }
    for (int f = p.fill; f < p.fills_to && p.first >= 0 && !stopped_; ++f) {
        const Packed& letters = fills_[static_cast<std::size_t>(f)];
        const int count = letter_total(search_.letters) + shaped_.blanks;
        const int lane = rarest_lane(letters);
        const int last = std::min(p.last, ix_.bucket_start[lane + 1]);
        for (int s = std::max(p.first, ix_.bucket_start[lane]); s < last && !stopped_; ++s) {
            if (!sig_fits_[s] || !contains(letters, ix_.letters[s]))
                continue;
            path_[0] = s;
            if (!need_.empty())
                --need_[static_cast<std::size_t>(ix_.length[s])];
            search(minus(letters, ix_.letters[s]), count - ix_.length[s], p.words - 1, s, 1);
            if (!need_.empty())
                ++need_[static_cast<std::size_t>(ix_.length[s])];
        }
    }
    if (search_.count_only)
        out_.add_count(part_, count_);
    else if (!stopped_)
        hand_on(true);
}

// Finds the anagrams of `rest`, `count` letters, in exactly `words`
// words, each of a signature `from` or above, of the bucket of the rarest
// letter left; path_[0..depth) holds the steps so far.
bool ShapedSearcher::search(const Packed& rest, int count, int words, int from, int depth)
{
    if (words == 0) {
        if (count == 0)
            emit(depth);
        return count == 0;
    }
    if (count == 0)
        return false;
    if (words == 1) {
        // The last word holds exactly the letters left.
        const int s = ix_.find(rest);
        if (s < from || !sig_fits_[s] ||
            (!need_.empty() && (static_cast<std::size_t>(count) >= need_.size() || need_[count] == 0)))
            return false;
        path_[depth] = s;
        emit(depth + 1);
        return true;
    }
    if (out_.stopping())
        stopped_ = true;
    if (--ticks_ == 0)
        now_and_then();
    if (stopped_)
        return false;
    int longest = count - (words - 1) * ix_.shortest;
    int shortest = count - (words - 1) * ix_.longest;
    if (!need_.empty()) {
        // Only the lengths still wanted: a window of each bucket.
        int low = static_cast<int>(need_.size()), high = 0;
        for (int length = 1; length < static_cast<int>(need_.size()); ++length) {
            if (need_[static_cast<std::size_t>(length)] > 0) {
                low = std::min(low, length);
                high = length;
            }
        }
        longest = std::min(longest, high);
        shortest = std::max(shortest, low);
    }
    if (longest < ix_.shortest)
        return false;
    const int lane = rarest_lane(rest);
    const int end = ix_.first_at_most(lane, shortest - 1);
    bool found = false;
    for (int s = std::max(from, ix_.first_at_most(lane, longest)); s < end && !stopped_; ++s) {
        const int length = ix_.length[s];
        if (!need_.empty() && (static_cast<std::size_t>(length) >= need_.size() || need_[length] == 0))
            continue;
        if (!sig_fits_[s] || !contains(rest, ix_.letters[s]))
            continue;
        path_[depth] = s;
        const Packed next = minus(rest, ix_.letters[s]);
        if (!need_.empty()) {
            --need_[length];
            found |= search(next, count - length, words - 1, s, depth + 1);
            ++need_[length];
            continue;
        }
        // Where the next step starts a new bucket, no index bound applies,
        // and a remainder that led nowhere leads nowhere again.
        if (words - 1 < 2 || words > 255 || count == length || rarest_lane(next) == lane) {
            found |= search(next, count - length, words - 1, s, depth + 1);
            continue;
        }
        const Packed key = dead_end_key(next, words - 1);
        if (dead_ends_.has(key))
            continue;
        if (search(next, count - length, words - 1, s, depth + 1))
            found = true;
        else if (!stopped_)
            dead_ends_.add(key);
    }
    return found;
}

// Takes the multiset of signatures path_[0..n).
void ShapedSearcher::emit(int n)
{
    if (search_.count_only && shaped_.lengths.empty()) {
        // One line per multiset of words: counted from the signatures' words.
        AnagramCount product = 1;
        for (int i = 0; i < n;) {
            int j = i;
            while (j < n && path_[j] == path_[i])
                ++j;
            product = multiply_counts(product,
                                      multisets(static_cast<std::uint64_t>(ix_.word_count[path_[i]]), j - i));
            i = j;
        }
        add_lines(product);
        return;
    }
    expand(n, 0, 0);
}

// Chooses the word of step i onward, of a run of equal signatures in
// ascending order of rank, so that each multiset of words comes once.
void ShapedSearcher::expand(int n, int i, int lowest)
{
    if (stopped_)
        return;
    if (i == n) {
        int total = n;
        for (int rank : ix_.contain_ranks)
            chosen_[total++] = rank;
        take_words(total);
        return;
    }
    const int s = path_[i];
    const int* ranks = ix_.word_ranks.data() + ix_.first_word[s];
    const int count = ix_.word_count[s];
    const bool same_next = i + 1 < n && path_[i + 1] == s;
    for (int k = lowest; k < count; ++k) {
        if (!shaped_.pattern.empty()) {
            bool fits = false;
            const std::string_view word = ix_.by_rank[ranks[k]];
            for (const std::string& p : shaped_.pattern)
                fits = fits || fits_pattern(word, p);
            if (!fits)
                continue;
        }
        chosen_[i] = ranks[k];
        expand(n, i + 1, same_next ? k : 0);
    }
}

// The lines of the words chosen_[0..total): in the usual order, or every
// order that fits the enumeration.
void ShapedSearcher::take_words(int total)
{
    level_ = 0;
    if (best_ != nullptr)
        for (int i = 0; i < total; ++i)
            level_ = std::max(level_, ix_.level_of_rank[static_cast<std::size_t>(chosen_[i])]);
    std::copy(chosen_.begin(), chosen_.begin() + total, sorted_.begin());
    std::sort(sorted_.begin(), sorted_.begin() + total);
    if (shaped_.lengths.empty()) {
        std::copy(sorted_.begin(), sorted_.begin() + total, line_.begin());
        take_line();
        return;
    }
    if (search_.count_only && shaped_.pattern.empty()) {
        add_lines(orders(total));
        return;
    }
    std::fill(used_.begin(), used_.begin() + total, 0);
    order(total, 0);
}

// C(n, k) * `times`, exact up to MOST_COUNT: each step divides before it
// multiplies, so only a result too large saturates.
AnagramCount times_choose(AnagramCount times, std::uint64_t n, std::uint64_t k)
{
    AnagramCount r = 1;
    for (std::uint64_t i = 0; i < k && r != MOST_COUNT; ++i) {
        const AnagramCount q = r / (i + 1), rem = r % (i + 1);
        r = add_counts(multiply_counts(q, n - i), rem * (n - i) / (i + 1));
    }
    return multiply_counts(times, r);
}

// The orders of the words sorted_[0..total) that fit the enumeration: per
// length, the ways to share its places among the words' spellings.
AnagramCount ShapedSearcher::orders(int total)
{
    std::vector<std::string_view>& words = spellings_;
    words.clear();
    for (int i = 0; i < total; ++i)
        words.push_back(ix_.by_rank[static_cast<std::size_t>(sorted_[i])]);
    std::sort(words.begin(), words.end(), [](std::string_view a, std::string_view b) {
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    AnagramCount product = 1;
    std::uint64_t places = 0; // of the length, not yet shared
    for (std::size_t i = 0; i < words.size();) {
        std::size_t j = i;
        while (j < words.size() && words[j] == words[i])
            ++j;
        if (i == 0 || words[i].size() != words[i - 1].size()) {
            places = 0;
            for (std::size_t k = i; k < words.size() && words[k].size() == words[i].size(); ++k)
                ++places;
        }
        product = times_choose(product, places, j - i);
        places -= j - i;
        i = j;
    }
    return product;
}

// Places a word at each position of the enumeration from `position` on:
// of equal words, only the first not placed, so that each order comes
// once.
void ShapedSearcher::order(int total, int position)
{
    if (position == total) {
        take_line();
        return;
    }
    const std::size_t length = static_cast<std::size_t>(shaped_.lengths[static_cast<std::size_t>(position)]);
    for (int i = 0; i < total && !stopped_; ++i) {
        // A contain word may be spelled as a dictionary word of the line.
        if (used_[i] || (i > 0 && ix_.by_rank[sorted_[i]] == ix_.by_rank[sorted_[i - 1]] && !used_[i - 1]))
            continue;
        const std::string_view word = ix_.by_rank[sorted_[i]];
        if (word.size() != length)
            continue;
        if (!shaped_.pattern.empty() &&
            !fits_pattern(word, shaped_.pattern[static_cast<std::size_t>(position)]))
            continue;
        used_[i] = 1;
        line_[position] = sorted_[i];
        order(total, position + 1);
        used_[i] = 0;
    }
}

// Writes the line of line_, as many words as the anagram has.
void ShapedSearcher::take_line()
{
    // One multiset of words may have more orders than memory holds lines:
    // each line may end the piece, and the run may stop at any line.
    if (out_.stopping())
        stopped_ = true;
    if (--ticks_ == 0)
        now_and_then();
    if (stopped_)
        return;
    if (search_.count_only) {
        add_lines(1);
        return;
    }
    const int total =
        static_cast<int>(ix_.contain_ranks.size()) + (parts_[part_].first < 0 ? 0 : parts_[part_].words);
    if (best_ == nullptr && piece_.count == 0)
        piece_.since = Clock::now();
    std::string& text = best_ != nullptr ? text_ : piece_.lines;
    const std::size_t start = best_ != nullptr ? 0 : text.size();
    text.resize(start);
    for (int i = 0; i < total; ++i) {
        text += ix_.by_rank[line_[i]];
        text += i + 1 < total ? ' ' : '\n';
    }
    if (shaped_.blanks_shown)
        show_blanks(&text[start], text.size() - start, shaped_.answer_letters);
    if (best_ != nullptr) {
        const std::uint64_t position = position_++;
        if (best_->wanted(level_, part_, position))
            best_->add({level_, part_, position, text_});
        return;
    }
    ++piece_.count;
    if (piece_.lines.size() >= OrderedOutput::PIECE_BYTES)
        hand_on(false);
}

// Counting: adds `lines`; at the limit, the output is told and the run
// stops.
void ShapedSearcher::add_lines(AnagramCount lines)
{
    count_ = add_counts(count_, lines);
    if (search_.limit >= 0 &&
        add_counts(count_, counted_before_) >= static_cast<AnagramCount>(search_.limit)) {
        out_.add_count(part_, count_);
        count_ = 0;
        stopped_ = true;
    }
}

void ShapedSearcher::now_and_then()
{
    ticks_ = 256;
    if (search_.count_only)
        return;
    const Clock::time_point now = Clock::now();
    if (piece_.count > 0 && now - piece_.since >= OrderedOutput::FLUSH_AFTER)
        hand_on(false);
    out_.flush_if_due(now);
}

void ShapedSearcher::hand_on(bool finished)
{
    if (stopped_)
        return;
    stopped_ = !out_.hand_on(part_, piece_, finished);
}

// Whether signature `s` can be a word of the answer: of a length wanted,
// and with a word that fits a word of the pattern.
bool wanted_signature(const Index& ix, const ShapedSearch& shaped, int s)
{
    if (!shaped.lengths.empty() &&
        std::find(shaped.lengths.begin(), shaped.lengths.end(), ix.length[s]) == shaped.lengths.end())
        return false;
    if (shaped.pattern.empty())
        return true;
    for (int k = 0; k < ix.word_count[s]; ++k) {
        const std::string_view word = ix.by_rank[ix.word_ranks[ix.first_word[s] + k]];
        for (const std::string& p : shaped.pattern)
            if (fits_pattern(word, p))
                return true;
    }
    return false;
}

// Adds to `fills` the letters `filled` with `blanks` more of letter
// `from` or after, each multiset once, in alphabetical order; letters
// that no word holds (none in `held`) are passed over.
void add_fills(const Index& ix, const Packed& held, LetterCounts& filled, int blanks, int from,
               std::vector<Packed>& fills)
{
    if (blanks == 0) {
        if (letter_total(filled) > 0)
            fills.push_back(ix.pack(filled));
        return;
    }
    for (int c = from; c < ALPHABET_SIZE; ++c) {
        const int lane = ix.lane_of[c];
        if ((held.w[lane / 8] >> (lane % 8 * 8) & 0xff) == 0)
            continue;
        ++filled[c];
        add_fills(ix, held, filled, blanks - 1, c, fills);
        --filled[c];
    }
}

} // namespace

void run_shaped_search(const ShapedSearch& shaped)
{
    const PhraseSearch& search = shaped.search;
    const Index ix = build_index(search);
    const int sigs = static_cast<int>(ix.letters.size());
    std::vector<char> sig_fits(ix.letters.size());
    for (int s = 0; s < sigs; ++s)
        sig_fits[s] = wanted_signature(ix, shaped, s);
    // Each multiset of the blanks' letters, added to the phrase's: every
    // anagram comes of exactly one of them.
    Packed held{};
    for (const Packed& letters : ix.letters)
        for (int i = 0; i < 4; ++i)
            held.w[i] |= letters.w[i];
    std::vector<Packed> fills;
    LetterCounts filled = search.letters;
    add_fills(ix, held, filled, shaped.blanks, 0, fills);
    const int count = letter_total(search.letters) + shaped.blanks;
    const int most_words = search.max_words - static_cast<int>(search.contain.size());
    int fewest_words = count == 0 ? 0 : 1;
    int words_to = most_words;
    if (!shaped.lengths.empty())
        fewest_words = words_to = static_cast<int>(shaped.lengths.size() - search.contain.size());
    // The first steps, cut into parts of about as many signatures each,
    // enough for every thread to have many: a fill's bucket cut, or the
    // buckets of neighbouring fills gathered.
    std::vector<ShapedPart> parts;
    std::size_t firsts = 0;
    for (const Packed& fill : fills) {
        const int lane = rarest_lane(fill);
        firsts += static_cast<std::size_t>(ix.bucket_start[lane + 1] - ix.bucket_start[lane]);
    }
    const int per_part = static_cast<int>(
        std::max<std::size_t>(1, firsts / (static_cast<std::size_t>(std::max(1, search.threads)) * 16)));
    for (int words = fewest_words; words <= words_to; ++words) {
        if (words == 0) {
            parts.push_back({0, 0, 1, -1, -1});
            continue;
        }
        int gathered_from = 0, gathered = 0;
        const int fill_count = static_cast<int>(fills.size());
        for (int f = 0; f < fill_count; ++f) {
            const int lane = rarest_lane(fills[static_cast<std::size_t>(f)]);
            const int from = ix.bucket_start[lane], to = ix.bucket_start[lane + 1];
            if (to - from < per_part) {
                gathered += to - from;
                if (gathered >= per_part || f + 1 == fill_count) {
                    parts.push_back({words, gathered_from, f + 1, 0, INT_MAX});
                    gathered_from = f + 1;
                    gathered = 0;
                }
                continue;
            }
            if (gathered_from < f)
                parts.push_back({words, gathered_from, f, 0, INT_MAX});
            for (int s = from; s < to; s += per_part)
                parts.push_back({words, f, f + 1, s, std::min(s + per_part, to)});
            gathered_from = f + 1;
            gathered = 0;
        }
    }
    if (parts.empty())
        parts.push_back({0, 0, 0, -2, -2});
    std::vector<int> part_words;
    for (const ShapedPart& p : parts)
        part_words.push_back(p.words);
    std::unique_ptr<Progress> progress;
    if (search.show_progress)
        progress = std::make_unique<Progress>(part_words);
    OrderedOutput out(parts.size(), search.limit, progress.get());
    std::unique_ptr<BestPool> best;
    if (search.best >= 0)
        best = std::make_unique<BestPool>(static_cast<std::size_t>(search.best));
    const std::size_t threads = std::max<std::size_t>(
        1, std::min<std::size_t>(static_cast<std::size_t>(search.threads), parts.size()));
    run_parts(parts.size(), threads, search_stack_bytes(search.max_words), out, search.show_progress, [&] {
        auto searcher = std::make_shared<ShapedSearcher>(ix, shaped, parts, fills, sig_fits, out, best.get());
        return PartRunner([searcher](std::size_t part) { searcher->run(part); });
    });
    finish_search(search, out, best.get());
}
