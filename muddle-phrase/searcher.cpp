#include "searcher.h"

#include "completions.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <vector>

namespace {

// Remainders known to lead to no anagram, with the number of words left,
// met where a step starts a new bucket (so no index bound applies). A
// bounded table, emptied when half full, made at the first dead end: small
// searches never need it, nor touch the pages of the larger shared table
// that a search which outgrows it goes on with.
class DeadEnds {
  public:
    static Packed key(const Packed& remainder, int words_left)
    {
        Packed k = remainder;
        k.w[3] |= static_cast<std::uint64_t>(words_left) << 48;
        return k;
    }

    bool has(const Packed& k) const;
    void add(const Packed& k);
    // Where has(k) starts to look, to be asked for ahead.
    const Packed* slot(const Packed& k) const { return keys_.data() + (hash_of(k) & mask_); }
    // Whether the table was ever full: the search is a large one.
    bool outgrown() const { return outgrown_; }

  private:
    // The table starts small and doubles up to CAPACITY: a search with few
    // dead ends touches few pages, and each new page costs microseconds.
    static constexpr std::size_t FIRST_CAPACITY = 1 << 9;
    static constexpr std::size_t CAPACITY = 1 << 14;
    void place(const Packed& k);
    std::vector<Packed> keys_;
    std::uint64_t mask_ = 0;
    std::size_t used_ = 0;
    bool outgrown_ = false;
};

// A dead-end remainder and the number of words left as one number: the
// count of each letter in the radix of one more than its count in the
// letters searched, the words left the lowest digit. Unusable (ok false)
// when the letters searched have too many ways to be split to fit 64 bits.
class DeadEndCode {
  public:
    DeadEndCode(const Packed& letters, int max_words)
    {
        std::uint64_t weight = static_cast<std::uint64_t>(max_words) + 1;
        for (int lane = 0; lane < 32; ++lane) {
            weight_[lane] = weight;
            const std::uint64_t radix = (letters.w[lane / 8] >> (lane % 8 * 8) & 0xff) + 1;
            if (radix > 1 && __builtin_mul_overflow(weight, radix, &weight))
                ok = false;
        }
    }

    std::uint64_t of(const Packed& remainder, int words_left) const
    {
        std::uint64_t code = static_cast<std::uint64_t>(words_left);
        for (int i = 0; i < 4; ++i) {
            std::uint64_t w = remainder.w[i];
            for (int lane = i * 8; w != 0; ++lane, w >>= 8)
                code += (w & 0xff) * weight_[lane];
        }
        return code;
    }

    bool ok = true;

  private:
    std::array<std::uint64_t, 32> weight_{};
};

// The signatures whose fit to a remainder is told at once, and how many
// steps ahead of a step its look-ups are asked for.
constexpr int STRETCH = 256;
constexpr int AHEAD = 8;

// The records a thread makes before it asks whether they pay.
constexpr long RECORDS_TRIED = 1 << 12;

// The room of the records of each thread of `threads`, in items: 4 MB in
// all, but from 256 kB to 2 MB each.
std::size_t records_room(int threads)
{
    std::size_t room = std::size_t{1} << 19;
    while (room > std::size_t{1} << 16 && room * static_cast<std::size_t>(threads) > std::size_t{1} << 20)
        room /= 2;
    return room;
}

// The ranks of up to SIZE words in ascending order, INT_MAX past them. A
// rank is slotted in by a fixed sequence of comparisons, not a search for
// its place, so that lines of words in any order cost the same.
struct SortedRanks {
    static constexpr std::size_t SIZE = 8;

    // These ranks and `rank`, of at most WORDS in all.
    template <std::size_t WORDS> [[gnu::always_inline]] SortedRanks with(int rank) const
    {
        SortedRanks more;
        more.ranks[0] = std::min(ranks[0], rank);
        for (std::size_t i = 1; i < WORDS; ++i)
            more.ranks[i] = std::min(std::max(ranks[i - 1], rank), ranks[i]);
        return more;
    }

    std::array<int, SIZE> ranks = {INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX};
};

// The words of the first steps of lines, taken once for the lines of many
// multisets that start with those steps: the ranks of the contain words and
// of the words of signatures with one; how many of the signatures with
// more there are, in order at the start of Searcher::varying_.
struct LineStart {
    SortedRanks fixed;
    int varying = 0;
};

// Calls body(std::integral_constant<std::size_t, WORDS>()) for WORDS =
// `words`, 1 to SortedRanks::SIZE: lines are written by code made for
// their number of words.
template <typename Body> void with_words(std::size_t words, Body&& body)
{
    using std::integral_constant;
    switch (words) {
    case 1:
        return body(integral_constant<std::size_t, 1>());
    case 2:
        return body(integral_constant<std::size_t, 2>());
    case 3:
        return body(integral_constant<std::size_t, 3>());
    case 4:
        return body(integral_constant<std::size_t, 4>());
    case 5:
        return body(integral_constant<std::size_t, 5>());
    case 6:
        return body(integral_constant<std::size_t, 6>());
    case 7:
        return body(integral_constant<std::size_t, 7>());
    default:
        return body(integral_constant<std::size_t, SortedRanks::SIZE>());
    }
}

class Searcher {
  public:
    Searcher(const Index& ix, const PhraseSearch& search, const Parts& parts, const Packed& letters,
             int letter_count, SearchShared& shared, OrderedOutput& out, BestPool* best);

    // Runs part `part` to its end or until the run stops.
    void run(std::size_t part);

  private:
    void run_prefix(const Prefix& prefix);
    bool search(const Packed& rest, int count, int words, int lowest, int depth, int below = INT_MAX);
    bool search_new_bucket(const Packed& rest, int count, int words, int lowest, int depth,
                           std::uint64_t code);
    std::uint64_t record_code_of(const Packed& rest, int words, std::uint64_t part) const;
    std::uint64_t ask_ahead(const Packed& rest, int words, std::uint64_t part) const;
    bool search_recorded(std::uint64_t code, const Packed& key, const Packed& rest, int count, int words,
                         int lowest, int depth);
    void replay(const Completions::Record& record, int depth, int n);
    void replay_each(const Completions::Record& record, int depth);
    template <std::size_t WORDS, bool SHORT>
    void replay_lines(const Completions::Record& record, int depth, const LineStart& start);
    template <std::size_t WORDS> LineStart line_start(LineStart start, int from, int to);
    template <std::size_t WORDS, bool SHORT> void write_from(const LineStart& start);
    template <std::size_t WORDS, bool SHORT> void write_replayed(const LineStart& start, int n);
    void record_steps(int depth, std::uint32_t kind, const Completions::Record& record);
    void fail_recordings();
    bool last_two(const Packed& rest, int lane, int from, int to, int depth);
    int absent_rows(const Packed& rest, int lane, const std::uint64_t** rows) const;
    static std::uint64_t may_not_fit(const std::uint64_t* const* rows, int row_count, int w);
    static std::uint64_t may_fit_within(const std::uint64_t* const* rows, int row_count, int w, int from,
                                        int to);
    int longest_beyond(const Packed& rest, int lane) const;
    void now_and_then();
    void emit(int n);
    void end_part_at_limit(int n);
    void count_anagrams(int n);
    AnagramCount path_product(int n) const;
    void add_counted(AnagramCount count);
    void count_search(const Packed& rest, int count, int words, int lowest, int depth, int below = INT_MAX);
    AnagramCount count_from(const Packed& rest, int count, int words, std::uint64_t part);
    AnagramCount count_by_rarest(const Packed& rest, int count, int words, std::uint64_t part);
    AnagramCount count_within(const Packed& rest, int count, int words, int lowest);
    template <bool BEST> void expand(int n, int i, int lowest, std::uint32_t level);
    std::size_t line_text(int n, char* text);
    void write_line(int n);
    template <std::size_t WORDS, bool SHORT> void write_sorted(int n);
    template <std::size_t WORDS, bool SHORT> char* spell(const SortedRanks& line, char* out) const;
    template <std::size_t WORDS, bool SHORT> void expand_sorted(int m, int i, int lowest);
    template <std::size_t WORDS, bool SHORT, int LEVELS>
    void expand_levels(const SortedRanks& before, int i, int lowest);
    template <std::size_t WORDS, typename Body> void with_short(Body&& body) const;
    void found_for_best(std::uint64_t found);
    void hand_on(bool finished);

    const Index& ix_;
    const PhraseSearch& search_;
    const Parts& parts_;
    const Packed letters_;
    const int letter_count_;
    const std::size_t line_letters_; // of every line: the letters searched and those of the contain words
    OrderedOutput& out_;
    int ticks_ = 256;
    std::vector<int> path_;   // signature of each step
    std::vector<int> chosen_; // word rank of each step
    std::vector<int> line_;   // the ranks of a line's words, in order
    std::vector<char> text_;  // a line for --best
    // Listing a line of at most SortedRanks::SIZE words: the ranks of the
    // contain words; the signatures of more than one word, in order; before
    // the choice of the word of varying_[i], the ranks of the contain words,
    // of the words of signatures with one, and of the words chosen so far.
    SortedRanks contain_sorted_;
    std::vector<int> varying_;
    std::vector<SortedRanks> sorted_before_;
    const SpelledWords& spelled_;
    DeadEnds dead_ends_;
    const DeadEndCode code_;
    std::array<int, 32> bucket_longest_{}; // per lane: its longest signature's length, 0 if none
    SharedDeadEnds* shared_dead_ends_;     // once dead_ends_ is outgrown; null if none
    // The records of remainders searched, those being made (innermost
    // last, each of the remainder searched from path_[depth] on, its
    // items from pending_[start] on), and how deep the replays are now:
    // a line replayed is not recorded again.
    struct Recording {
        int depth;
        std::size_t start;
        bool failed;
    };
    const bool exact_records_; // records are looked up by codes_' exact codes
    Completions completions_;
    std::vector<Recording> recordings_;
    std::vector<std::uint32_t> pending_;
    int replaying_ = 0;
    // Records are made while they are replayed often enough to pay for
    // themselves: in a deep search, most remainders never come again.
    long records_made_ = 0, records_replayed_ = 0;
    bool records_pay_ = true;
    // Counting only: one is null.
    const RemainderCode& codes_;
    CodedCounts* coded_;
    const std::uint64_t* signature_parts_; // with coded_ or exact_records_
    RemainderTable* counted_;
    // The lines of the part not yet handed on: the first piece_used_ bytes
    // of lines_, copied into piece_ to be handed on.
    Piece piece_;
    std::unique_ptr<char[]> lines_;
    std::size_t piece_used_ = 0;
    std::size_t part_ = 0;
    AnagramCount count_ = 0;           // anagrams of the part, counting only
    std::uint64_t counted_before_ = 0; // anagrams of all parts when this one began, roughly
    bool stopped_ = false;
    std::shared_ptr<BestLines> best_; // null but for --best
    std::uint64_t position_ = 0;      // of the next line within the part, for --best
    AnagramCount part_lines_ = 0;     // lines of the part so far, with a limit
    // The pair filter, once this thread's scans for the last two words
    // have passed over more than pair_filter_after_ signatures: a search
    // that small would not pay for making it.
    SearchShared& shared_;
    const PairFilter* pair_filter_ = nullptr;
    long scanned_ = 0, pair_filter_after_ = 0;
};

} // namespace

SearchShared::SearchShared(const Index& ix, const PhraseSearch& search)
    : codes(ix.pack(search.letters), search.max_words - static_cast<int>(search.contain.size())),
      dead_ends(!search.count_only)
{
    if (codes.fits()) {
        signature_parts.reserve(ix.letters.size());
        for (const Packed& letters : ix.letters)
            signature_parts.push_back(codes.letters_part(letters));
    }
    if (!search.count_only) {
        one_word.reserve(ix.word_count.size());
        for (std::size_t s = 0; s < ix.word_count.size(); ++s)
            one_word.push_back(
                ix.word_count[s] == 1 ? ix.word_ranks[static_cast<std::size_t>(ix.first_word[s])] : INT_MAX);
        return;
    }
    if (codes.fits())
        coded = std::make_unique<CodedCounts>(CODED_SLOTS);
    else
        counted = std::make_unique<RemainderTable>(COUNTED_SLOTS, true);
}

SharedDeadEnds::SharedDeadEnds(bool wanted)
{
    if (wanted)
        slots_ = static_cast<std::uint64_t*>(std::calloc(SLOTS, sizeof(std::uint64_t)));
}

SharedDeadEnds::~SharedDeadEnds()
{
    std::free(slots_);
}

namespace {

// The first of the eight slots that may hold `code`.
std::size_t line_of(std::uint64_t code)
{
    return static_cast<std::size_t>((code * 0x9E3779B97F4A7C15ULL) >> 40) % (SharedDeadEnds::SLOTS / 8) * 8;
}

} // namespace

bool SharedDeadEnds::has(std::uint64_t code) const
{
    const std::uint64_t* line = slots_ + line_of(code);
    for (int i = 0; i < 8; ++i) {
        const std::uint64_t held = __atomic_load_n(line + i, __ATOMIC_RELAXED);
        if (held == code)
            return true;
        if (held == 0)
            return false;
    }
    return false;
}

const std::uint64_t* SharedDeadEnds::line(std::uint64_t code) const
{
    return slots_ + line_of(code);
}

void SharedDeadEnds::add(std::uint64_t code)
{
    std::uint64_t* line = slots_ + line_of(code);
    for (int i = 0; i < 8; ++i) {
        std::uint64_t held = __atomic_load_n(line + i, __ATOMIC_RELAXED);
        if (held == code)
            return;
        if (held == 0 &&
            __atomic_compare_exchange_n(line + i, &held, code, false, __ATOMIC_RELAXED, __ATOMIC_RELAXED))
            return;
        if (held == code)
            return;
    }
    // A full line: the code's own pick of a slot to give up.
    __atomic_store_n(line + (code >> 61), code, __ATOMIC_RELAXED);
}

namespace {

bool DeadEnds::has(const Packed& k) const
{
    if (keys_.empty())
        return false;
    for (std::uint64_t h = hash_of(k) & mask_;; h = (h + 1) & mask_) {
        if (keys_[h] == k)
            return true;
        if (keys_[h] == Packed{})
            return false;
    }
}

void DeadEnds::add(const Packed& k)
{
    if (keys_.empty()) {
        keys_.resize(FIRST_CAPACITY);
        mask_ = FIRST_CAPACITY - 1;
    }
    if (++used_ > keys_.size() / 2) {
        if (keys_.size() < CAPACITY) {
            std::vector<Packed> held(keys_.size() * 2);
            held.swap(keys_);
            mask_ = keys_.size() - 1;
            for (const Packed& key : held)
                if (!(key == Packed{}))
                    place(key);
        } else {
            outgrown_ = true;
            std::fill(keys_.begin(), keys_.end(), Packed{});
            used_ = 1;
        }
    }
    place(k);
}

void DeadEnds::place(const Packed& k)
{
    std::uint64_t h = hash_of(k) & mask_;
    while (!(keys_[h] == Packed{}))
        h = (h + 1) & mask_;
    keys_[h] = k;
}

// The longest line an anagram of `search` can have.
std::size_t line_bytes(const PhraseSearch& search)
{
    std::size_t bytes = static_cast<std::size_t>(search.max_words) + 1;
    for (int c : search.letters)
        bytes += static_cast<std::size_t>(c);
    for (const std::string& word : search.contain)
        bytes += word.size();
    return bytes;
}

Searcher::Searcher(const Index& ix, const PhraseSearch& search, const Parts& parts, const Packed& letters,
                   int letter_count, SearchShared& shared, OrderedOutput& out, BestPool* best)
    : ix_(ix), search_(search), parts_(parts), letters_(letters), letter_count_(letter_count),
      line_letters_(line_bytes(search) - static_cast<std::size_t>(search.max_words) - 1), out_(out),
      path_(static_cast<std::size_t>(search.max_words) + 1), chosen_(path_.size()),
      line_(path_.size() + search.contain.size()), text_(line_bytes(search) + SpelledWords::COPY_BYTES),
      spelled_(ix.by_rank), code_(letters, search.max_words),
      shared_dead_ends_(code_.ok && shared.dead_ends.usable() ? &shared.dead_ends : nullptr),
      exact_records_(!search.count_only && shared.codes.fits()),
      completions_(records_room(search.threads), exact_records_), codes_(shared.codes),
      coded_(shared.coded.get()), signature_parts_(shared.signature_parts.data()),
      counted_(shared.counted.get()), best_(best != nullptr ? best->make_lines() : nullptr), shared_(shared)
{
    pair_filter_after_ = 2 * static_cast<long>(ix.letters.size());
    for (int lane = 0; lane < ALPHABET_SIZE; ++lane) {
        const int first = ix.bucket_start[static_cast<std::size_t>(lane)];
        if (first < ix.bucket_start[static_cast<std::size_t>(lane) + 1])
            bucket_longest_[static_cast<std::size_t>(lane)] = ix.length[static_cast<std::size_t>(first)];
    }
    if (!search.count_only && best_ == nullptr) {
        // Room for a whole line past PIECE_BYTES, and for the last word's
        // fixed-size copy.
        lines_.reset(new char[OrderedOutput::PIECE_BYTES + text_.size()]);
        varying_.resize(path_.size());
        sorted_before_.resize(path_.size());
        for (int rank : ix.contain_ranks)
            contain_sorted_ = contain_sorted_.with<SortedRanks::SIZE>(rank);
    }
}

void Searcher::run(std::size_t part)
{
    part_ = part;
    count_ = 0;
    counted_before_ = out_.rough_count();
    stopped_ = false;
    position_ = 0;
    part_lines_ = 0;
    const Prefix* first = parts_.prefixes.data() + parts_.part_start[part];
    const Prefix* last = parts_.prefixes.data() + parts_.part_start[part + 1];
    for (const Prefix* prefix = first; prefix != last && !stopped_; ++prefix)
        run_prefix(*prefix);
    if (search_.count_only)
        out_.add_count(part_, count_);
    else if (!stopped_)
        hand_on(true);
}

void Searcher::run_prefix(const Prefix& prefix)
{
    Packed rest = letters_;
    int rest_count = letter_count_;
    for (int i = 0; i < prefix.steps; ++i) {
        path_[i] = prefix.picks[i];
        rest = minus(rest, ix_.letters[prefix.picks[i]]);
        rest_count -= ix_.length[prefix.picks[i]];
    }
    if (prefix.words == prefix.steps)
        emit(prefix.steps);
    else if (search_.count_only)
        count_search(rest, rest_count, prefix.words - prefix.steps, prefix.from, prefix.steps, prefix.below);
    else
        search(rest, rest_count, prefix.words - prefix.steps, prefix.from, prefix.steps, prefix.below);
}

// The longest signature of a bucket after `lane` whose letter `rest`
// holds: no longer word fits `rest` outside the bucket of `lane`.
int Searcher::longest_beyond(const Packed& rest, int lane) const
{
    int longest = 0;
    for (int i = lane / 8; i < 4; ++i) {
        std::uint64_t w = rest.w[i];
        if (i == lane / 8)
            w &= ~std::uint64_t{0} << (lane % 8 * 8) << 8;
        while (w != 0) {
            const int l = i * 8 + __builtin_ctzll(w) / 8;
            longest = std::max(longest, bucket_longest_[static_cast<std::size_t>(l)]);
            w &= ~(std::uint64_t{0xff} << (l % 8 * 8));
        }
    }
    return longest;
}

// Finds the anagrams of `rest`, `count` letters, in exactly `words` words,
// the first at index `lowest` or above; path_[0..depth) holds the steps so
// far. The first step takes a signature below index `below`. Returns
// whether there was one.
bool Searcher::search(const Packed& rest, int count, int words, int lowest, int depth, int below)
{
    const int lane = rarest_lane(rest);
    if (words == 1) {
        const int s = ix_.find(rest);
        if (s < lowest)
            return false;
        path_[depth] = s;
        emit(depth + 1);
        return true;
    }
    if (out_.stopping())
        stopped_ = true;
    if (--ticks_ == 0)
        now_and_then();
    const int longest = count - (words - 1) * ix_.shortest;
    if (stopped_ || longest < ix_.shortest)
        return false;
    // The words after a step of length l are at most l long in its bucket
    // and at most `beyond` outside it, so the step is at least as long as
    // the smaller of these two bounds.
    const int beyond = longest_beyond(rest, lane);
    const int shortest = std::min(count - (words - 1) * beyond, (count + words - 1) / words);
    const int from = std::max(lowest, ix_.first_at_most(lane, longest));
    const int to = std::min(below, ix_.first_at_most(lane, shortest - 1));
    if (words == 2 && pair_filter_ == nullptr && to > from && (scanned_ += to - from) > pair_filter_after_) {
        std::call_once(shared_.pair_filter_once,
                       [&] { shared_.pair_filter = std::make_unique<PairFilter>(ix_); });
        pair_filter_ = shared_.pair_filter.get();
    }
    if (words == 2 && pair_filter_ != nullptr)
        return last_two(rest, lane, from, to, depth);
    bool found = false;
    int kept[STRETCH];
    // Per step kept: the code of its record if it starts a new bucket and
    // records are looked up, else 0.
    std::uint64_t record_code[STRETCH];
    const std::uint64_t part = exact_records_ && words > 2 ? codes_.letters_part(rest) : 0;
    // With the pair filter, the signatures that cannot fit are told 64 at
    // a time, as last_two() does.
    const std::uint64_t* rows[64];
    const int row_count = pair_filter_ != nullptr ? absent_rows(rest, lane, rows) : -1;
    for (int start = from; start < to && !stopped_; start += STRETCH) {
        // The signatures of a stretch that fit, told without a branch on
        // each. The look-ups of the steps that start a new bucket are asked
        // for AHEAD steps before they are made, and the start of the record
        // that its slot names, once the slot has come, half as many.
        const int end = std::min(to, start + STRETCH);
        int fit = 0;
        if (row_count < 0) {
            for (int t = start; t < end; ++t) {
                kept[fit] = t;
                fit += contains(rest, ix_.letters[t]);
            }
        } else {
            const int first_word = start / 64, last_word = (end - 1) / 64;
            for (int w = first_word; w <= last_word; ++w) {
                for (std::uint64_t may_fit = may_fit_within(rows, row_count, w, start, end); may_fit != 0;
                     may_fit &= may_fit - 1) {
                    const int t = w * 64 + __builtin_ctzll(may_fit);
                    kept[fit] = t;
                    fit += contains(rest, ix_.letters[t]);
                }
            }
        }
        const auto ask = [&](int k) __attribute__((always_inline))
        {
            const int s = kept[k];
            const Packed next = minus(rest, ix_.letters[s]);
            record_code[k] = 0;
            if (rarest_lane(next) != lane)
                record_code[k] = ask_ahead(next, words - 1, exact_records_ ? part - signature_parts_[s] : 0);
        };
        const auto ask_record = [&](int k) __attribute__((always_inline))
        {
            if (record_code[k] != 0)
                completions_.ask_for_record(record_code[k]);
        };
        if (words > 2) {
            for (int k = 0; k < std::min(fit, AHEAD); ++k)
                ask(k);
            for (int k = 0; k < std::min(fit, AHEAD / 2); ++k)
                ask_record(k);
        }
        for (int k = 0; k < fit && !stopped_; ++k) {
            if (words > 2 && k + AHEAD < fit)
                ask(k + AHEAD);
            if (words > 2 && k + AHEAD / 2 < fit)
                ask_record(k + AHEAD / 2);
            const int s = kept[k];
            const Packed next = minus(rest, ix_.letters[s]);
            path_[depth] = s;
            if (words == 2) {
                const int t = ix_.find(next);
                if (t >= s) {
                    path_[depth + 1] = t;
                    emit(depth + 2);
                    found = true;
                }
                continue;
            }
            const int next_count = count - ix_.length[s];
            if (rarest_lane(next) == lane) {
                found |= search(next, next_count, words - 1, s, depth + 1);
                continue;
            }
            // ask() made its record's code; records never come to pay
            // again once they have not.
            found |= search_new_bucket(next, next_count, words - 1, s, depth + 1, record_code[k]);
        }
    }
    return found;
}

// The code of the record of `rest` with `words` words left, whose
// letters_part() is `part` with exact records.
std::uint64_t Searcher::record_code_of(const Packed& rest, int words, std::uint64_t part) const
{
    return exact_records_ ? codes_.code_of_part(part, words)
                          : Completions::hash(Completions::key(rest, words));
}

// Asks for the lines that search_new_bucket() will read first for `rest`
// with `words` words left, as record_code_of() takes them; returns the
// code of its record, 0 if records are not looked up. Inlined: a call to a
// function that only prefetches is taken by the compiler for one without
// effect, and dropped.
[[gnu::always_inline]] inline std::uint64_t Searcher::ask_ahead(const Packed& rest, int words,
                                                                std::uint64_t part) const
{
    std::uint64_t code = 0;
    if (records_pay_) {
        code = record_code_of(rest, words, part);
        completions_.ask_for_slot(code);
    }
    if (shared_dead_ends_ != nullptr && dead_ends_.outgrown())
        __builtin_prefetch(shared_dead_ends_->line(code_.of(rest, words)));
    else
        __builtin_prefetch(dead_ends_.slot(DeadEnds::key(rest, words)));
    return code;
}

// As search(), for a remainder whose first step starts a new bucket, so
// that no index bound applies: its lines are replayed if it was searched
// before, and it is not searched if it is known to have none. `code` is
// the record_code_of() `rest`.
bool Searcher::search_new_bucket(const Packed& rest, int count, int words, int lowest, int depth,
                                 std::uint64_t code)
{
    const Packed key = Completions::key(rest, words);
    Completions::Record record;
    if (records_pay_ && completions_.find(code, key, record)) {
        ++records_replayed_;
        record_steps(depth, Completions::REFERENCE, record);
        replay(record, depth, depth + words);
        return true;
    }
    if (shared_dead_ends_ != nullptr && dead_ends_.outgrown()) {
        const std::uint64_t dead_code = code_.of(rest, words);
        if (shared_dead_ends_->has(dead_code))
            return false;
        if (search_recorded(code, key, rest, count, words, lowest, depth))
            return true;
        if (!stopped_)
            shared_dead_ends_->add(dead_code);
        return false;
    }
    const Packed dead_key = DeadEnds::key(rest, words);
    if (dead_ends_.has(dead_key))
        return false;
    if (search_recorded(code, key, rest, count, words, lowest, depth))
        return true;
    if (!stopped_)
        dead_ends_.add(dead_key);
    return false;
}

// search() from path_[depth] on, the lines found kept as the record of
// code `code` and `key` if they fit.
bool Searcher::search_recorded(std::uint64_t code, const Packed& key, const Packed& rest, int count,
                               int words, int lowest, int depth)
{
    if (!records_pay_)
        return search(rest, count, words, lowest, depth);
    // Records may refer to any other record until the outermost is made.
    if (recordings_.empty() && completions_.full())
        completions_.clear();
    recordings_.push_back({depth, pending_.size(), false});
    const bool found = search(rest, count, words, lowest, depth);
    const Recording made = recordings_.back();
    recordings_.pop_back();
    if (!found || stopped_) {
        pending_.resize(made.start);
        return found;
    }
    Completions::Record record;
    const bool kept = !made.failed && completions_.add(code, key, pending_.data() + made.start,
                                                       pending_.size() - made.start, record);
    pending_.resize(made.start);
    if (kept) {
        record_steps(depth, Completions::REFERENCE, record);
        if (++records_made_ % RECORDS_TRIED == 0 && records_replayed_ < records_made_ / 2)
            records_pay_ = false;
    } else {
        fail_recordings();
    }
    return true;
}

// Adds to the innermost record being made the steps from its depth to
// `depth`: a line when `kind` is 0, else the steps that lead to `record`.
void Searcher::record_steps(int depth, std::uint32_t kind, const Completions::Record& record)
{
    if (recordings_.empty() || replaying_ > 0)
        return;
    const Recording& into = recordings_.back();
    if (into.failed)
        return;
    const int steps = depth - into.depth;
    // A larger record would take too much of the room of the records.
    if (steps > static_cast<int>(Completions::STEPS) ||
        pending_.size() + static_cast<std::size_t>(steps) + 3 > completions_.room() / 8) {
        fail_recordings();
        return;
    }
    pending_.push_back(static_cast<std::uint32_t>(steps) | kind);
    pending_.insert(pending_.end(), path_.begin() + into.depth, path_.begin() + depth);
    if (kind != 0) {
        pending_.push_back(record.offset);
        pending_.push_back(record.size);
    }
}

// The records being made are not kept: one of them is too large.
void Searcher::fail_recordings()
{
    for (Recording& recording : recordings_)
        recording.failed = true;
}

// The lines of `record`, for the remainder of path_[depth] on, of lines of
// the n signatures path_[0..n), as its search found them.
void Searcher::replay(const Completions::Record& record, int depth, int n)
{
    ++replaying_;
    // Lines listed by code for their number of words take the words of
    // path_[0..depth) once.
    const std::size_t words = static_cast<std::size_t>(n) + ix_.contain_ranks.size();
    if (search_.count_only || best_ != nullptr || words < 2 || words > SortedRanks::SIZE) {
        replay_each(record, depth);
    } else {
        with_words(words, [&](auto size) {
            constexpr std::size_t WORDS = decltype(size)::value;
            with_short<WORDS>([&](auto is_short) {
                replay_lines<WORDS, decltype(is_short)::value>(
                    record, depth, line_start<WORDS>({contain_sorted_, 0}, 0, depth));
            });
        });
    }
    --replaying_;
}

// As replay_lines(), each multiset taken by emit().
void Searcher::replay_each(const Completions::Record& record, int depth)
{
    const std::uint32_t* item = completions_.items(record);
    const std::uint32_t* const end = item + record.size;
    while (item != end && !stopped_) {
        const std::uint32_t header = *item++;
        const int steps = static_cast<int>(header & Completions::STEPS);
        for (int i = 0; i < steps; ++i)
            path_[static_cast<std::size_t>(depth + i)] = static_cast<int>(item[i]);
        item += steps;
        if (header & Completions::REFERENCE) {
            replay_each({item[0], item[1]}, depth + steps);
            item += 2;
        } else {
            emit(depth + steps);
        }
        if (out_.stopping())
            stopped_ = true;
        if (--ticks_ == 0)
            now_and_then();
    }
}

// Lists the lines of `record` as emit() does, of WORDS words with the
// contain words; `start` holds the words of path_[0..depth).
template <std::size_t WORDS, bool SHORT>
void Searcher::replay_lines(const Completions::Record& record, int depth, const LineStart& start)
{
    const std::uint32_t* item = completions_.items(record);
    const std::uint32_t* const end = item + record.size;
    while (item != end && !stopped_) {
        const std::uint32_t header = *item++;
        if (header == 2) [[likely]] {
            // Most items are the last two words of lines: code for them
            // alone has no loop to end.
            path_[static_cast<std::size_t>(depth)] = static_cast<int>(item[0]);
            path_[static_cast<std::size_t>(depth) + 1] = static_cast<int>(item[1]);
            item += 2;
            write_replayed<WORDS, SHORT>(line_start<WORDS>(start, depth, depth + 2), depth + 2);
        } else {
            const int steps = static_cast<int>(header & Completions::STEPS);
            for (int i = 0; i < steps; ++i)
                path_[static_cast<std::size_t>(depth + i)] = static_cast<int>(item[i]);
            item += steps;
            const LineStart more = line_start<WORDS>(start, depth, depth + steps);
            if (header & Completions::REFERENCE) {
                replay_lines<WORDS, SHORT>({item[0], item[1]}, depth + steps, more);
                item += 2;
            } else {
                write_replayed<WORDS, SHORT>(more, depth + steps);
            }
        }
        if (out_.stopping())
            stopped_ = true;
        if (--ticks_ == 0)
            now_and_then();
    }
}

// Writes the lines of the replayed multiset path_[0..n), whose words are
// those of `start`.
template <std::size_t WORDS, bool SHORT>
[[gnu::always_inline]] inline void Searcher::write_replayed(const LineStart& start, int n)
{
    if (piece_.count == 0)
        piece_.since = Clock::now();
    write_from<WORDS, SHORT>(start);
    if (search_.limit >= 0) [[unlikely]]
        end_part_at_limit(n);
}

// Puts in `rows` the pair filter's rows of the signatures of bucket `lane`
// that hold a letter `rest` has not, or more of it; returns how many.
int Searcher::absent_rows(const Packed& rest, int lane, const std::uint64_t** rows) const
{
    int row_count = 0;
    for (std::uint64_t absent = ~held_bits(rest) & pair_filter_->bucket_bits(lane); absent != 0;
         absent &= absent - 1)
        rows[row_count++] = pair_filter_->holding(__builtin_ctzll(absent));
    return row_count;
}

// The signatures w * 64 to w * 64 + 63 of `rows` that cannot fit, as bits.
std::uint64_t Searcher::may_not_fit(const std::uint64_t* const* rows, int row_count, int w)
{
    std::uint64_t cannot = 0;
    for (int k = 0; k < row_count; ++k)
        cannot |= rows[k][w];
    return cannot;
}

// The signatures w * 64 to w * 64 + 63 within [from, to) that the rows do
// not rule out, as bits.
std::uint64_t Searcher::may_fit_within(const std::uint64_t* const* rows, int row_count, int w, int from,
                                       int to)
{
    std::uint64_t may_fit = ~may_not_fit(rows, row_count, w);
    if (w == from / 64)
        may_fit &= ~std::uint64_t{0} << (from % 64);
    if (w == (to - 1) / 64)
        may_fit &= ~std::uint64_t{0} >> (63 - (to - 1) % 64);
    return may_fit;
}

// The anagrams of `rest` in two words, the first of bucket `lane` at an
// index of [from, to): where the search spends most of its time. A
// signature passes on only if it may fit, told by the rows of the pair
// filter for the letters that `rest` has not, 64 signatures at once, and
// only if what it leaves may be a signature, told by the filter's hashes
// for a stretch of signatures at once, without a mispredicted branch.
bool Searcher::last_two(const Packed& rest, int lane, int from, int to, int depth)
{
    if (from >= to)
        return false;
    constexpr int STRETCH = 256;
    int kept[STRETCH + 64];
    const PairFilter& filter = *pair_filter_;
    const std::uint64_t* rows[64];
    const int row_count = absent_rows(rest, lane, rows);
    const std::uint64_t hash = linear_hash(rest);
    const std::uint64_t* hashes = filter.hashes();
    bool found = false;
    std::uint64_t slots[STRETCH + 64];
    // Tests the signatures kept[0..may): those that fit are told without a
    // branch; the index's slots for what they leave come from memory at
    // once, then the letters of the signatures those slots name.
    const auto check = [&](int may) __attribute__((always_inline))
    {
        int fit = 0;
        for (int k = 0; k < may; ++k) {
            kept[fit] = kept[k];
            fit += contains(rest, ix_.letters[kept[k]]);
        }
        for (int k = 0; k < fit; ++k) {
            slots[k] = ix_.slot_of(minus(rest, ix_.letters[kept[k]]));
            __builtin_prefetch(ix_.table.data() + slots[k]);
        }
        for (int k = 0; k < fit; ++k) {
            const int named = ix_.table[slots[k]];
            if (named >= 0)
                __builtin_prefetch(ix_.letters.data() + named);
        }
        for (int k = 0; k < fit; ++k) {
            const int s = kept[k];
            const int t = ix_.find_from(slots[k], minus(rest, ix_.letters[s]));
            if (t < s)
                continue;
            path_[depth] = s;
            path_[depth + 1] = t;
            emit(depth + 2);
            found = true;
            if (stopped_)
                return;
        }
    };
    const int first_word = from / 64, last_word = (to - 1) / 64;
    int may = 0;
    for (int w = first_word; w <= last_word && !stopped_; ++w) {
        for (std::uint64_t may_fit = may_fit_within(rows, row_count, w, from, to); may_fit != 0;
             may_fit &= may_fit - 1) {
            const int s = w * 64 + __builtin_ctzll(may_fit);
            kept[may] = s;
            may += filter.may_be_signature(hash - hashes[s]);
        }
        if (may >= STRETCH) {
            check(may);
            may = 0;
        }
    }
    if (!stopped_)
        check(may);
    return found;
}

// Every few hundred steps: lines found long ago are handed on, and lines
// gathered in the output written, so that a reader gets them soon.
void Searcher::now_and_then()
{
    ticks_ = 256;
    if (search_.count_only)
        return;
    const Clock::time_point now = Clock::now();
    if (piece_.count > 0 && now - piece_.since >= OrderedOutput::FLUSH_AFTER) {
        if (best_ != nullptr)
            found_for_best(0);
        else
            hand_on(false);
    }
    out_.flush_if_due(now);
}

// Takes the multiset of signatures path_[0..n), in ascending order.
void Searcher::emit(int n)
{
    if (!recordings_.empty())
        record_steps(n, 0, {});
    if (search_.count_only) {
        count_anagrams(n);
        return;
    }
    if (best_ != nullptr) {
        // No line of these signatures is of a lower level than the highest
        // of their lowest, so most of them need not be spelled out.
        std::uint32_t level = 0;
        for (int i = 0; i < n; ++i)
            level = std::max(level, ix_.lowest_level[path_[i]]);
        if (best_->wanted(level, part_, position_))
            expand<true>(n, 0, 0, 0);
        const AnagramCount lines = path_product(n);
        found_for_best(lines > UINT64_MAX ? UINT64_MAX : static_cast<std::uint64_t>(lines));
        return;
    }
    if (piece_.count == 0)
        piece_.since = Clock::now();
    // A line of few words, of one length within a part, is written by
    // code for its length.
    const std::size_t words = static_cast<std::size_t>(n) + ix_.contain_ranks.size();
    if (words <= SortedRanks::SIZE)
        with_words(words, [&](auto size) {
            constexpr std::size_t WORDS = decltype(size)::value;
            with_short<WORDS>([&](auto is_short) { write_sorted<WORDS, decltype(is_short)::value>(n); });
        });
    else
        expand<false>(n, 0, 0, 0);
    if (search_.limit >= 0) [[unlikely]]
        end_part_at_limit(n);
}

// A part whose lines reach the limit holds every line that the output can
// still print from it on: it is handed on as finished, and its search
// stops.
void Searcher::end_part_at_limit(int n)
{
    part_lines_ = add_counts(part_lines_, path_product(n));
    if (part_lines_ >= static_cast<AnagramCount>(search_.limit)) {
        hand_on(true);
        stopped_ = true;
    }
}

// Lines found for --best, gathered and told to the output for the
// progress line now and then; `found` 0 tells what is gathered now.
void Searcher::found_for_best(std::uint64_t found)
{
    if (found != 0) {
        if (piece_.count == 0)
            piece_.since = Clock::now();
        piece_.count += found;
        return;
    }
    if (piece_.count > 0) {
        out_.add_found(piece_.count);
        piece_.count = 0;
    }
}

// The lines of the multiset of signatures path_[0..n), in ascending order.
AnagramCount Searcher::path_product(int n) const
{
    AnagramCount product = 1;
    for (int i = 0; i < n;) {
        int j = i;
        while (j < n && path_[j] == path_[i])
            ++j;
        product =
            multiply_counts(product, multisets(static_cast<std::uint64_t>(ix_.word_count[path_[i]]), j - i));
        i = j;
    }
    return product;
}

void Searcher::count_anagrams(int n)
{
    add_counted(path_product(n));
}

void Searcher::add_counted(AnagramCount count)
{
    count_ = add_counts(count_, count);
    if (search_.limit >= 0 &&
        add_counts(count_, counted_before_) >= static_cast<AnagramCount>(search_.limit)) {
        // The limit is reached: the output, told the count, stops the run.
        out_.add_count(part_, count_);
        count_ = 0;
        stopped_ = true;
    }
}

// Spells the line of chosen_[0..n) and the contain words at `text`, which
// has room for SpelledWords::COPY_BYTES past the line; returns its length,
// line feed included.
[[gnu::always_inline]] inline std::size_t Searcher::line_text(int n, char* text)
{
    // A shift, not a swap, of each word into place: the next comparison
    // does not wait for the store of the one before.
    int* line = line_.data();
    int total = 0;
    for (int i = 0; i < n; ++i) {
        const int rank = chosen_[i];
        int j = total++;
        for (; j > 0 && line[j - 1] > rank; --j)
            line[j] = line[j - 1];
        line[j] = rank;
    }
    for (int rank : ix_.contain_ranks) {
        int j = total++;
        for (; j > 0 && line[j - 1] > rank; --j)
            line[j] = line[j - 1];
        line[j] = rank;
    }
    char* end = text;
    for (int i = 0; i < total; ++i)
        end = spelled_.copy(line[i], end);
    end[-1] = '\n';
    return static_cast<std::size_t>(end - text);
}

// Inlined into expand(), as the one step it takes for every line.
[[gnu::always_inline]] inline void Searcher::write_line(int n)
{
    piece_used_ += line_text(n, lines_.get() + piece_used_);
    ++piece_.count;
    // Many lines of one multiset may fill the piece.
    if (piece_used_ >= OrderedOutput::PIECE_BYTES) [[unlikely]]
        hand_on(false);
}

// Chooses the word of step i onward: of a run of equal signatures, in
// ascending order of rank, so that each multiset of words comes once. For
// --best (BEST), `level` is the highest level of chosen_[0..i), and a line
// goes to the best lines kept instead of the output.
template <bool BEST> void Searcher::expand(int n, int i, int lowest, std::uint32_t level)
{
    if (i == n) {
        if constexpr (BEST) {
            const std::uint64_t position = position_++;
            if (best_->wanted(level, part_, position))
                best_->add({level, part_, position, std::string(text_.data(), line_text(n, text_.data()))});
        } else {
            write_line(n);
        }
        return;
    }
    const int s = path_[i];
    const int* ranks = ix_.word_ranks.data() + ix_.first_word[s];
    const int count = ix_.word_count[s];
    const bool same_next = i + 1 < n && path_[i + 1] == s;
    for (int k = lowest; k < count && !stopped_; ++k) {
        chosen_[i] = ranks[k];
        expand<BEST>(n, i + 1, same_next ? k : 0,
                     BEST ? std::max(level, ix_.level_of_rank[static_cast<std::size_t>(ranks[k])]) : 0);
    }
}

// Calls body(std::bool_constant<SHORT>()): SHORT when no word of a line
// of WORDS words is longer than a step of a copy, each other word of it
// being a letter or more and a blank.
template <std::size_t WORDS, typename Body> void Searcher::with_short(Body&& body) const
{
    const std::size_t bytes = line_letters_ + WORDS;
    if (bytes - 2 * (WORDS - 1) <= SpelledWords::COPY_BYTES / 2)
        body(std::true_type());
    else
        body(std::false_type());
}

// Writes the lines of the multiset of signatures path_[0..n), of WORDS
// words with the contain words, as expand() does: the words of signatures
// with one word are slotted in once for all the lines.
template <std::size_t WORDS, bool SHORT> void Searcher::write_sorted(int n)
{
    write_from<WORDS, SHORT>(line_start<WORDS>({contain_sorted_, 0}, 0, n));
}

// `start` with the words of path_[from..to).
template <std::size_t WORDS>
[[gnu::always_inline]] inline LineStart Searcher::line_start(LineStart start, int from, int to)
{
    // Without a branch on each signature: a rank of INT_MAX leaves the
    // ranks as they are, and each signature is written as varying, kept
    // only if it is.
    const int* const one_word = shared_.one_word.data();
    for (int i = from; i < to; ++i) {
        const int s = path_[static_cast<std::size_t>(i)];
        const int rank = one_word[s];
        varying_[static_cast<std::size_t>(start.varying)] = s;
        start.varying += rank == INT_MAX;
        start.fixed = start.fixed.with<WORDS>(rank);
    }
    return start;
}

// Writes the lines of the words of `start`, of a whole multiset.
template <std::size_t WORDS, bool SHORT>
[[gnu::always_inline]] inline void Searcher::write_from(const LineStart& start)
{
    const SortedRanks& fixed = start.fixed;
    const int varying = start.varying;
    switch (varying) {
    case 0: {
        char* out = lines_.get() + piece_used_;
        out = spell<WORDS, SHORT>(fixed, out);
        ++piece_.count;
        piece_used_ = static_cast<std::size_t>(out - lines_.get());
        if (piece_used_ >= OrderedOutput::PIECE_BYTES) [[unlikely]]
            hand_on(false);
        return;
    }
    case 1:
        expand_levels<WORDS, SHORT, 1>(fixed, 0, 0);
        return;
    case 2:
        expand_levels<WORDS, SHORT, 2>(fixed, 0, 0);
        return;
    case 3:
        expand_levels<WORDS, SHORT, 3>(fixed, 0, 0);
        return;
    default:
        sorted_before_[0] = fixed;
        expand_sorted<WORDS, SHORT>(varying, 0, 0);
    }
}

// As expand_sorted() for the last LEVELS of the signatures varying_,
// from varying_[i] on, the ranks of the words so far in `before`: code
// for the number of signatures left.
template <std::size_t WORDS, bool SHORT, int LEVELS>
[[gnu::always_inline]] inline void Searcher::expand_levels(const SortedRanks& before, int i, int lowest)
{
    const int s = varying_[static_cast<std::size_t>(i)];
    const int* ranks = ix_.word_ranks.data() + ix_.first_word[s];
    const int count = ix_.word_count[s];
    if constexpr (LEVELS == 1) {
        char* const lines = lines_.get();
        char* out = lines + piece_used_;
        for (int k = lowest; k < count; ++k) {
            out = spell<WORDS, SHORT>(before.with<WORDS>(ranks[k]), out);
            ++piece_.count;
            // Many lines of one multiset may fill the piece.
            if (out >= lines + OrderedOutput::PIECE_BYTES) [[unlikely]] {
                piece_used_ = static_cast<std::size_t>(out - lines);
                hand_on(false);
                if (stopped_)
                    return;
                out = lines + piece_used_;
            }
        }
        piece_used_ = static_cast<std::size_t>(out - lines);
    } else {
        const bool same_next = varying_[static_cast<std::size_t>(i) + 1] == s;
        for (int k = lowest; k < count && !stopped_; ++k)
            expand_levels<WORDS, SHORT, LEVELS - 1>(before.with<WORDS>(ranks[k]), i + 1, same_next ? k : 0);
    }
}

// Writes the line of the ranks of `line`, WORDS words, at `out`; returns
// its end.
template <std::size_t WORDS, bool SHORT>
[[gnu::always_inline]] inline char* Searcher::spell(const SortedRanks& line, char* out) const
{
    const SpelledWords::Reader words = spelled_.reader();
    char* to = out;
#pragma GCC unroll 8
    for (std::size_t i = 0; i < WORDS; ++i)
        to = words.copy<SHORT>(line.ranks[i], to);
    // Every line of WORDS words holds all the letters: where it ends, and
    // the next begins, is known without waiting for its words' sizes.
    char* const end = out + line_letters_ + WORDS;
    end[-1] = '\n';
    return end;
}

// Chooses the word of the signature varying_[i] onward, of m signatures
// with more than one word: of a run of equal ones, in ascending order of
// rank. The ranks of the words so far are in sorted_before_[i].
template <std::size_t WORDS, bool SHORT> void Searcher::expand_sorted(int m, int i, int lowest)
{
    const int s = varying_[static_cast<std::size_t>(i)];
    const int* ranks = ix_.word_ranks.data() + ix_.first_word[s];
    const int count = ix_.word_count[s];
    const SortedRanks& before = sorted_before_[static_cast<std::size_t>(i)];
    if (i + 3 == m) {
        expand_levels<WORDS, SHORT, 3>(before, i, lowest);
        return;
    }
    const bool same_next = varying_[static_cast<std::size_t>(i) + 1] == s;
    SortedRanks& after = sorted_before_[static_cast<std::size_t>(i) + 1];
    for (int k = lowest; k < count && !stopped_; ++k) {
        after = before.with<WORDS>(ranks[k]);
        expand_sorted<WORDS, SHORT>(m, i + 1, same_next ? k : 0);
    }
}

void Searcher::hand_on(bool finished)
{
    if (stopped_)
        return;
    if (best_ != nullptr) {
        found_for_best(0);
        stopped_ = !out_.hand_on(part_, piece_, finished);
        return;
    }
    const std::size_t used = piece_used_;
    piece_used_ = 0;
    stopped_ = !out_.hand_on(part_, lines_.get(), used, piece_, finished);
}

// Counting: like search(), but a remainder met where a step starts a new
// bucket is counted once for all the ways it is reached (count_from()).
void Searcher::count_search(const Packed& rest, int count, int words, int lowest, int depth, int below)
{
    if (words == 1) {
        const int s = ix_.find(rest);
        if (s >= lowest) {
            path_[depth] = s;
            count_anagrams(depth + 1);
        }
        return;
    }
    if (out_.stopping())
        stopped_ = true;
    const int longest = count - (words - 1) * ix_.shortest;
    const int shortest = count - (words - 1) * ix_.longest;
    if (stopped_ || longest < ix_.shortest)
        return;
    const int lane = rarest_lane(rest);
    const std::uint64_t part = coded_ != nullptr ? codes_.letters_part(rest) : 0;
    const int start = ix_.bucket_start[static_cast<std::size_t>(lane)];
    if (below == INT_MAX && lowest <= start && (depth == 0 || path_[depth - 1] < start)) {
        // No bound within the bucket, and no step so far of it: the rest
        // is counted as a whole, as any remainder reached again is.
        const AnagramCount rest_anagrams = count_from(rest, count, words, part);
        if (rest_anagrams != 0 && !stopped_)
            add_counted(multiply_counts(path_product(depth), rest_anagrams));
        return;
    }
    const int from = std::max(lowest, ix_.first_at_most(lane, longest));
    const int to = std::min(below, ix_.first_at_most(lane, shortest - 1));
    for (int s = from; s < to && !stopped_; ++s) {
        if (!contains(rest, ix_.letters[s]))
            continue;
        const Packed next = minus(rest, ix_.letters[s]);
        const int next_count = count - ix_.length[s];
        path_[depth] = s;
        if (rarest_lane(next) == lane) {
            count_search(next, next_count, words - 1, s, depth + 1);
            continue;
        }
        // No later step takes a signature of this bucket: the lines of the
        // steps so far multiply those of the rest.
        const AnagramCount below =
            count_from(next, next_count, words - 1, coded_ != nullptr ? part - signature_parts_[s] : 0);
        if (below != 0 && !stopped_)
            add_counted(multiply_counts(path_product(depth + 1), below));
    }
}

// The anagrams of `rest`, `count` letters, in exactly `words` words, the
// first taken from the start of the bucket of its rarest letter; `part`
// is its letters_part() when counts are held by code.
AnagramCount Searcher::count_from(const Packed& rest, int count, int words, std::uint64_t part)
{
    if (words == 1) {
        const int s = ix_.find(rest);
        return s < 0 ? 0 : static_cast<AnagramCount>(ix_.word_count[s]);
    }
    if (count < words * ix_.shortest || count > words * ix_.longest)
        return 0;
    AnagramCount counted = 0;
    if (coded_ != nullptr) {
        const std::uint64_t code = codes_.code_of_part(part, words);
        if (coded_->find(code, counted))
            return counted;
        counted = count_by_rarest(rest, count, words, part);
        // A search cut short counted only some.
        if (!stopped_)
            coded_->add(code, counted);
        return counted;
    }
    const Packed key = RemainderTable::key(rest, words);
    if (counted_->find(key, counted))
        return counted;
    counted = count_by_rarest(rest, count, words, 0);
    if (!stopped_)
        counted_->add(key, counted);
    return counted;
}

// The anagrams of `rest`, `count` letters, in exactly `words` words, from
// the counts of smaller remainders, none bound to an index: each anagram
// holds the rarest letter of `rest` as many times as `rest` does, so the
// sum over each word holding it, taken `times` times, of the letter's
// count in that word times the anagrams of what is left counts every
// anagram exactly that many times. Falls back on count_within() when the
// sum is past what a count holds, though the anagrams may not be.
AnagramCount Searcher::count_by_rarest(const Packed& rest, int count, int words, std::uint64_t part)
{
    if (out_.stopping())
        stopped_ = true;
    if (stopped_)
        return 0;
    const int lane = rarest_lane(rest);
    const int shift = lane % 8 * 8;
    const std::uint64_t held = rest.w[lane / 8] >> shift & 0xFF;
    const int longest = count - (words - 1) * ix_.shortest;
    const int shortest = count - (words - 1) * ix_.longest;
    const int from = ix_.first_at_most(lane, longest);
    const int to = ix_.first_at_most(lane, shortest - 1);
    // The signatures that fit are taken a few at a time, the counts of what
    // each leaves fetched from memory together rather than one by one.
    const bool fetch = coded_ != nullptr && words > 2;
    constexpr int BATCH = 8;
    std::array<int, BATCH> batch;
    AnagramCount total = 0;
    for (int at = from; at < to && !stopped_;) {
        int fits = 0;
        for (; at < to && fits < BATCH; ++at) {
            if (!contains(rest, ix_.letters[at]))
                continue;
            batch[static_cast<std::size_t>(fits++)] = at;
            if (fetch)
                coded_->prefetch(codes_.code_of_part(part - signature_parts_[at], words - 1));
        }
        for (int i = 0; i < fits; ++i) {
            const int s = batch[static_cast<std::size_t>(i)];
            const Packed& letters = ix_.letters[s];
            AnagramCount below = 0;
            Packed next = rest;
            int next_count = count;
            std::uint64_t next_part = part;
            for (int times = 1; times <= words; ++times) {
                next = minus(next, letters);
                next_count -= ix_.length[s];
                if (coded_ != nullptr)
                    next_part -= signature_parts_[s];
                const int left = words - times;
                if (next_count == 0) {
                    if (left == 0)
                        below = add_counts(below, 1);
                    break;
                }
                if (left == 0)
                    break;
                below = add_counts(below, count_from(next, next_count, left, next_part));
                if (!contains(next, letters))
                    break;
            }
            const std::uint64_t weight =
                static_cast<std::uint64_t>(ix_.word_count[s]) * (letters.w[lane / 8] >> shift & 0xFF);
            total = add_counts(total, multiply_counts(weight, below));
        }
    }
    if (stopped_)
        return 0;
    if (total == MOST_COUNT)
        return count_within(rest, count, words, 0);
    return total / held;
}

// The anagrams of `rest`, `count` letters, in exactly `words` words, whose
// signatures of the bucket of its rarest letter are at index `lowest` or
// above: each such signature is taken as many times as it goes, and the
// rest counted on, within the bucket or from the next.
AnagramCount Searcher::count_within(const Packed& rest, int count, int words, int lowest)
{
    if (words == 1) {
        const int s = ix_.find(rest);
        return s < lowest ? 0 : static_cast<AnagramCount>(ix_.word_count[s]);
    }
    if (out_.stopping())
        stopped_ = true;
    const int longest = count - (words - 1) * ix_.shortest;
    const int shortest = count - (words - 1) * ix_.longest;
    if (stopped_ || longest < ix_.shortest)
        return 0;
    const int lane = rarest_lane(rest);
    const int from = std::max(lowest, ix_.first_at_most(lane, longest));
    const int to = ix_.first_at_most(lane, shortest - 1);
    AnagramCount total = 0;
    for (int s = from; s < to && !stopped_; ++s) {
        const Packed& letters = ix_.letters[s];
        if (!contains(rest, letters))
            continue;
        const std::uint64_t spellings = static_cast<std::uint64_t>(ix_.word_count[s]);
        Packed next = rest;
        int next_count = count;
        for (int times = 1; times <= words; ++times) {
            next = minus(next, letters);
            next_count -= ix_.length[s];
            const int left = words - times;
            if (next_count == 0) {
                if (left == 0)
                    total = add_counts(total, multisets(spellings, times));
                break;
            }
            if (left == 0)
                break;
            const AnagramCount below =
                rarest_lane(next) == lane
                    ? count_within(next, next_count, left, s + 1)
                    : count_from(next, next_count, left, coded_ != nullptr ? codes_.letters_part(next) : 0);
            if (below != 0)
                total = add_counts(total, multiply_counts(multisets(spellings, times), below));
            if (!contains(next, letters))
                break;
        }
    }
    return total;
}

} // namespace

PartRunner make_searcher(const Index& ix, const PhraseSearch& search, const Parts& parts,
                         const Packed& letters, int letter_count, SearchShared& shared, OrderedOutput& out,
                         BestPool* best)
{
    auto searcher = std::make_shared<Searcher>(ix, search, parts, letters, letter_count, shared, out, best);
    return [searcher](std::size_t part) { searcher->run(part); };
}
