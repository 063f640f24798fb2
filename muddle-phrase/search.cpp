#include "search.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>

#include "output.h"

namespace {

// The letters of a word or remainder, one byte per letter, letters in
// order of rarity (lane 0 the rarest); lanes 26 to 31 are free. Every count
// is at most 127, so a subtraction with the top bit of each lane set tells
// by that bit whether each count was large enough.
struct Packed {
    std::uint64_t w[4];
    bool operator==(const Packed& o) const
    {
        return w[0] == o.w[0] && w[1] == o.w[1] && w[2] == o.w[2] && w[3] == o.w[3];
    }
};

constexpr std::uint64_t HIGH_BITS = 0x8080808080808080ULL;

inline bool contains(const Packed& r, const Packed& s)
{
    std::uint64_t bad = 0;
    for (int i = 0; i < 4; ++i)
        bad |= ~((r.w[i] | HIGH_BITS) - s.w[i]) & HIGH_BITS;
    return bad == 0;
}

inline Packed minus(const Packed& r, const Packed& s)
{
    return {{r.w[0] - s.w[0], r.w[1] - s.w[1], r.w[2] - s.w[2], r.w[3] - s.w[3]}};
}

// The rarest letter that `r` holds; `r` is not empty.
inline int rarest_lane(const Packed& r)
{
    int i = 0;
    while (r.w[i] == 0)
        ++i;
    return i * 8 + __builtin_ctzll(r.w[i]) / 8;
}

inline std::uint64_t hash_of(const Packed& p)
{
    std::uint64_t h = p.w[0] * 0x9E3779B97F4A7C15ULL;
    h = (h ^ p.w[1]) * 0xC2B2AE3D27D4EB4FULL;
    h = (h ^ p.w[2]) * 0x9E3779B97F4A7C15ULL;
    h = (h ^ p.w[3]) * 0xC2B2AE3D27D4EB4FULL;
    return h ^ (h >> 31);
}

// The words of a search grouped by their letters (signatures), ordered for
// the search: by rarest letter (the bucket of that letter), then longest
// first. Each multiset of signatures comes up once when every step takes
// its signature from the bucket of the rarest letter left, at an index no
// lower than the step before it within that bucket.
struct Index {
    std::vector<Packed> letters;           // per signature
    std::vector<int> length;               // per signature
    std::vector<int> first_word;           // per signature, into word_ranks
    std::vector<int> word_count;           // per signature
    std::vector<int> word_ranks;           // each signature's words, as ranks, ascending
    std::vector<int> bucket_start;         // per lane, 27 entries
    std::vector<std::vector<int>> at_most; // per lane and length l: first index of length <= l
    std::vector<int> table;                // open addressing: signature index or -1
    std::uint64_t table_mask = 0;
    int shortest = 0, longest = 0; // over all signatures
    // Words by rank: longest first, one length in alphabetical order.
    std::vector<const std::string*> by_rank;
    std::vector<int> contain_ranks;
    std::array<int, ALPHABET_SIZE> lane_of{}; // per letter

    Packed pack(const LetterCounts& counts) const
    {
        Packed p{};
        for (int i = 0; i < ALPHABET_SIZE; ++i)
            p.w[lane_of[i] / 8] |= static_cast<std::uint64_t>(counts[i]) << (lane_of[i] % 8 * 8);
        return p;
    }

    int find(const Packed& p) const
    {
        for (std::uint64_t h = hash_of(p) & table_mask;; h = (h + 1) & table_mask) {
            const int s = table[h];
            if (s < 0 || letters[s] == p)
                return s;
        }
    }

    // First index of bucket `lane` whose signatures have at most `l` letters.
    int first_at_most(int lane, int l) const
    {
        const std::vector<int>& of_lane = at_most[lane];
        if (l < 0)
            return bucket_start[lane + 1];
        return of_lane[std::min<std::size_t>(static_cast<std::size_t>(l), of_lane.size() - 1)];
    }
};

bool by_length_then_alphabet(const std::string* a, const std::string* b)
{
    if (a->size() != b->size())
        return a->size() > b->size();
    return *a < *b;
}

Index build_index(const PhraseSearch& search)
{
    Index ix;
    std::vector<const std::string*> all;
    for (const std::string& w : search.words)
        all.push_back(&w);
    for (const std::string& w : search.contain)
        all.push_back(&w);
    if (!std::is_sorted(all.begin(), all.end(), by_length_then_alphabet))
        std::stable_sort(all.begin(), all.end(), by_length_then_alphabet);
    ix.by_rank = all;
    std::vector<int> rank_of_word(search.words.size());
    for (std::size_t r = 0; r < all.size(); ++r) {
        const std::string* w = all[r];
        if (w >= search.words.data() && w < search.words.data() + search.words.size())
            rank_of_word[static_cast<std::size_t>(w - search.words.data())] = static_cast<int>(r);
        else
            ix.contain_ranks.push_back(static_cast<int>(r));
    }

    // Signatures, letter order not yet chosen. A word's letters in
    // alphabetical lanes are a key that sorts and compares in four steps.
    struct Word {
        Packed key;
        int rank;
    };
    std::vector<Word> words;
    words.reserve(search.words.size());
    for (std::size_t i = 0; i < search.words.size(); ++i) {
        Word w{};
        for (char c : search.words[i])
            w.key.w[(c - 'a') / 8] += std::uint64_t{1} << ((c - 'a') % 8 * 8);
        w.rank = rank_of_word[i];
        words.push_back(w);
    }
    std::sort(words.begin(), words.end(), [](const Word& a, const Word& b) {
        for (int i = 0; i < 4; ++i) {
            if (a.key.w[i] != b.key.w[i])
                return a.key.w[i] < b.key.w[i];
        }
        return a.rank < b.rank;
    });
    struct Signature {
        LetterCounts counts;
        int length, first, count;
    };
    std::vector<Signature> sigs;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i == 0 || !(words[i].key == words[i - 1].key)) {
            Signature sig{{}, 0, static_cast<int>(i), 0};
            for (int c = 0; c < ALPHABET_SIZE; ++c) {
                sig.counts[c] = static_cast<int>(words[i].key.w[c / 8] >> (c % 8 * 8) & 0xff);
                sig.length += sig.counts[c];
            }
            sigs.push_back(sig);
        }
        ++sigs.back().count;
    }

    // Letters by rarity among the signatures.
    std::array<long, ALPHABET_SIZE> holding{};
    for (const Signature& sig : sigs)
        for (int i = 0; i < ALPHABET_SIZE; ++i)
            holding[i] += sig.counts[i] > 0;
    std::array<int, ALPHABET_SIZE> by_rarity;
    for (int i = 0; i < ALPHABET_SIZE; ++i)
        by_rarity[i] = i;
    std::stable_sort(by_rarity.begin(), by_rarity.end(),
                     [&](int a, int b) { return holding[a] < holding[b]; });
    for (int lane = 0; lane < ALPHABET_SIZE; ++lane)
        ix.lane_of[by_rarity[lane]] = lane;

    struct Placed {
        Packed letters;
        int lane, length, first_rank, sig;
    };
    std::vector<Placed> placed;
    for (std::size_t i = 0; i < sigs.size(); ++i) {
        const Packed p = ix.pack(sigs[i].counts);
        placed.push_back({p, rarest_lane(p), sigs[i].length,
                          words[static_cast<std::size_t>(sigs[i].first)].rank, static_cast<int>(i)});
    }
    std::sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
        if (a.lane != b.lane)
            return a.lane < b.lane;
        if (a.length != b.length)
            return a.length > b.length;
        return a.first_rank < b.first_rank;
    });

    ix.shortest = 1 << 30;
    ix.bucket_start.assign(ALPHABET_SIZE + 1, 0);
    for (const Placed& pl : placed) {
        const Signature& sig = sigs[static_cast<std::size_t>(pl.sig)];
        ix.letters.push_back(pl.letters);
        ix.length.push_back(pl.length);
        ix.first_word.push_back(static_cast<int>(ix.word_ranks.size()));
        ix.word_count.push_back(sig.count);
        for (int k = 0; k < sig.count; ++k)
            ix.word_ranks.push_back(words[static_cast<std::size_t>(sig.first + k)].rank);
        ++ix.bucket_start[pl.lane + 1];
        ix.shortest = std::min(ix.shortest, pl.length);
        ix.longest = std::max(ix.longest, pl.length);
    }
    for (int lane = 0; lane < ALPHABET_SIZE; ++lane)
        ix.bucket_start[lane + 1] += ix.bucket_start[lane];
    ix.at_most.resize(ALPHABET_SIZE);
    for (int lane = 0; lane < ALPHABET_SIZE; ++lane) {
        std::vector<int>& of_lane = ix.at_most[lane];
        of_lane.assign(static_cast<std::size_t>(ix.longest) + 1, 0);
        int s = ix.bucket_start[lane];
        for (int l = ix.longest; l >= 0; --l) {
            while (s < ix.bucket_start[lane + 1] && ix.length[s] > l)
                ++s;
            of_lane[l] = s;
        }
    }

    std::size_t capacity = 16;
    while (capacity < ix.letters.size() * 4)
        capacity *= 2;
    ix.table.assign(capacity, -1);
    ix.table_mask = capacity - 1;
    for (std::size_t s = 0; s < ix.letters.size(); ++s) {
        std::uint64_t h = hash_of(ix.letters[s]) & ix.table_mask;
        while (ix.table[h] >= 0)
            h = (h + 1) & ix.table_mask;
        ix.table[h] = static_cast<int>(s);
    }
    return ix;
}

// Remainders known to lead to no anagram, with the number of words left,
// met where a step starts a new bucket (so no index bound applies). A
// bounded table, emptied when half full.
class DeadEnds {
  public:
    // The table is made at the first dead end: small searches never need it.

    static Packed key(const Packed& remainder, int words_left)
    {
        Packed k = remainder;
        k.w[3] |= static_cast<std::uint64_t>(words_left) << 48;
        return k;
    }

    bool has(const Packed& k) const
    {
        if (keys_.empty())
            return false;
        for (std::uint64_t h = hash_of(k) & MASK;; h = (h + 1) & MASK) {
            if (keys_[h] == k)
                return true;
            if (keys_[h] == Packed{})
                return false;
        }
    }

    void add(const Packed& k)
    {
        if (keys_.empty())
            keys_.resize(CAPACITY);
        if (++used_ > CAPACITY / 2) {
            std::fill(keys_.begin(), keys_.end(), Packed{});
            used_ = 1;
        }
        std::uint64_t h = hash_of(k) & MASK;
        while (!(keys_[h] == Packed{}))
            h = (h + 1) & MASK;
        keys_[h] = k;
    }

  private:
    static constexpr std::size_t CAPACITY = 1 << 14;
    static constexpr std::uint64_t MASK = CAPACITY - 1;
    std::vector<Packed> keys_;
    std::size_t used_ = 0;
};

// A task: the anagrams of `words` words whose first `steps` steps are
// `picks`. The tasks of a search, in order, are the search's steps in
// order, so their lines come in the same order however they are cut.
constexpr int MOST_STEPS = 3;

struct Task {
    int words;
    int steps;
    int picks[MOST_STEPS];
};

// The number of multisets of `m` words from `n`: C(n + m - 1, m), at most
// UINT64_MAX.
std::uint64_t multisets(std::uint64_t n, int m)
{
    unsigned __int128 result = 1;
    for (int i = 1; i <= m; ++i) {
        result = result * (n + static_cast<std::uint64_t>(i) - 1) / static_cast<unsigned>(i);
        if (result > UINT64_MAX)
            return UINT64_MAX;
    }
    return static_cast<std::uint64_t>(result);
}

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b)
{
    return a > UINT64_MAX - b ? UINT64_MAX : a + b;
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

// One thread's search: runs tasks and turns each multiset of signatures
// found into its lines.
class Worker {
  public:
    // `tick`, when set, is called now and then while the worker searches.
    Worker(const Index& ix, const PhraseSearch& search, OrderedOutput& out, const std::function<void()>& tick)
        : ix_(ix), search_(search), out_(out), tick_(tick),
          path_(static_cast<std::size_t>(search.max_words) + 1), chosen_(path_.size()),
          line_(path_.size() + search.contain.size()), text_(line_bytes(search))
    {
    }

    // Runs the tasks [first, last) as part `number` of the output.
    void run(std::size_t number, const Task* first, const Task* last, const Packed& letters, int letter_count)
    {
        task_ = number;
        lines_count_ = 0;
        count_ = 0;
        for (const Task* task = first; task != last && !stopped_; ++task)
            run_task(*task, letters, letter_count);
        if (search_.count_only) {
            out_.add_found(count_);
            out_.task_done(task_);
            total_ = saturating_add(total_, count_);
        } else if (!stopped_) {
            stopped_ = !out_.hand_on(task_, lines_, lines_count_, true);
        }
    }

    bool stopped() const { return stopped_; }
    std::uint64_t total() const { return total_; }

  private:
    void run_task(const Task& task, const Packed& letters, int letter_count)
    {
        Packed rest = letters;
        int rest_count = letter_count;
        for (int i = 0; i < task.steps; ++i) {
            path_[i] = task.picks[i];
            rest = minus(rest, ix_.letters[task.picks[i]]);
            rest_count -= ix_.length[task.picks[i]];
        }
        if (task.words == task.steps)
            emit(task.steps);
        else
            search(rest, rest_count, task.words - task.steps, task.picks[task.steps - 1], task.steps);
    }

    // Finds the anagrams of `rest`, `count` letters, in exactly `words`
    // words, the first at index `lowest` or above; path_[0..depth) holds the
    // steps so far. Returns whether there was one.
    bool search(const Packed& rest, int count, int words, int lowest, int depth)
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
        if (tick_ && --ticks_ == 0) {
            ticks_ = 256;
            tick_();
        }
        const int longest = count - (words - 1) * ix_.shortest;
        const int shortest = count - (words - 1) * ix_.longest;
        if (stopped_ || longest < ix_.shortest)
            return false;
        const int from = std::max(lowest, ix_.first_at_most(lane, longest));
        const int to = ix_.first_at_most(lane, shortest - 1);
        bool found = false;
        for (int s = from; s < to && !stopped_; ++s) {
            const Packed& letters = ix_.letters[s];
            if (!contains(rest, letters))
                continue;
            const Packed next = minus(rest, letters);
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
            const Packed key = DeadEnds::key(next, words - 1);
            if (dead_ends_.has(key))
                continue;
            if (search(next, next_count, words - 1, s, depth + 1))
                found = true;
            else if (!stopped_)
                dead_ends_.add(key);
        }
        return found;
    }

    // Takes the multiset of signatures path_[0..n), in ascending order.
    void emit(int n)
    {
        if (search_.count_only) {
            std::uint64_t product = 1;
            for (int i = 0; i < n;) {
                int j = i;
                while (j < n && path_[j] == path_[i])
                    ++j;
                const std::uint64_t ways =
                    multisets(static_cast<std::uint64_t>(ix_.word_count[path_[i]]), j - i);
                product = ways != 0 && product > UINT64_MAX / ways ? UINT64_MAX : product * ways;
                i = j;
            }
            count_ = saturating_add(count_, product);
            if (search_.limit >= 0 &&
                saturating_add(total_, count_) >= static_cast<std::uint64_t>(search_.limit))
                stopped_ = true;
            return;
        }
        expand(n, 0, 0);
        if (lines_.size() >= OrderedOutput::PIECE_BYTES && !stopped_) {
            stopped_ = !out_.hand_on(task_, lines_, lines_count_, false);
            lines_count_ = 0;
        }
    }

    // Chooses the word of step i onward: of a run of equal signatures, in
    // ascending order of rank, so that each multiset of words comes once.
    void expand(int n, int i, int lowest)
    {
        if (i == n) {
            write_line(n);
            return;
        }
        const int s = path_[i];
        const int* ranks = ix_.word_ranks.data() + ix_.first_word[s];
        const int count = ix_.word_count[s];
        const bool same_next = i + 1 < n && path_[i + 1] == s;
        for (int k = lowest; k < count; ++k) {
            chosen_[i] = ranks[k];
            expand(n, i + 1, same_next ? k : 0);
        }
    }

    void write_line(int n)
    {
        int total = 0;
        for (int i = 0; i < n; ++i)
            line_[total++] = chosen_[i];
        for (int rank : ix_.contain_ranks)
            line_[total++] = rank;
        for (int i = 1; i < total; ++i)
            for (int j = i; j > 0 && line_[j] < line_[j - 1]; --j)
                std::swap(line_[j], line_[j - 1]);
        char* end = text_.data();
        for (int i = 0; i < total; ++i) {
            const std::string& word = *ix_.by_rank[line_[i]];
            std::memcpy(end, word.data(), word.size());
            end += word.size();
            *end++ = ' ';
        }
        end[-1] = '\n';
        lines_.append(text_.data(), static_cast<std::size_t>(end - text_.data()));
        ++lines_count_;
    }

    const Index& ix_;
    const PhraseSearch& search_;
    OrderedOutput& out_;
    const std::function<void()>& tick_;
    int ticks_ = 256;
    std::vector<int> path_;   // signature of each step
    std::vector<int> chosen_; // word rank of each step
    std::vector<int> line_;   // the ranks of a line's words, in order
    std::vector<char> text_;  // the line itself
    DeadEnds dead_ends_;
    std::string lines_;
    std::uint64_t lines_count_ = 0;
    std::size_t task_ = 0;
    std::uint64_t count_ = 0; // anagrams of the task, counting only
    std::uint64_t total_ = 0; // anagrams of all tasks run, counting only
    bool stopped_ = false;
};

// Adds the tasks of `task.words` words that go on from `task` with its
// first `steps` steps, taken as the search takes them, to `tasks`.
void add_tasks(const Index& ix, const Packed& rest, int count, int lowest, Task& task, int steps,
               std::vector<Task>& tasks)
{
    if (task.steps == steps) {
        tasks.push_back(task);
        return;
    }
    const int words = task.words - task.steps;
    const int lane = rarest_lane(rest);
    const int longest = count - (words - 1) * ix.shortest;
    const int shortest = count - (words - 1) * ix.longest;
    if (longest < ix.shortest)
        return;
    const int from = std::max(lowest, ix.first_at_most(lane, longest));
    for (int s = from; s < ix.first_at_most(lane, shortest - 1); ++s) {
        if (!contains(rest, ix.letters[s]))
            continue;
        task.picks[task.steps++] = s;
        add_tasks(ix, minus(rest, ix.letters[s]), count - ix.length[s], s, task, steps, tasks);
        --task.steps;
    }
}

// The tasks of the search, fewer words first. With more than one thread,
// the searches of three or more words are cut after more steps, until
// there are enough tasks for every thread to have many: a few large ones
// would leave threads waiting for the first to be written.
std::vector<Task> tasks_of(const Index& ix, const Packed& letters, int letter_count, int most_words,
                           std::size_t threads)
{
    std::vector<Task> tasks;
    if (ix.letters.empty())
        return tasks;
    for (int words = 1; words <= most_words; ++words) {
        if (letter_count - (words - 1) * ix.shortest < ix.shortest)
            break;
        std::vector<Task> of_words;
        for (int steps = 1;; ++steps) {
            of_words.clear();
            Task task{words, 0, {}};
            add_tasks(ix, letters, letter_count, 0, task, steps, of_words);
            if (threads == 1 || steps >= std::min(words - 2, MOST_STEPS) || of_words.size() >= 64 * threads)
                break;
        }
        tasks.insert(tasks.end(), of_words.begin(), of_words.end());
    }
    return tasks;
}

void print_count(std::uint64_t count)
{
    char text[32];
    const int length = std::snprintf(text, sizeof text, "%llu\n", static_cast<unsigned long long>(count));
    std::string line(text, static_cast<std::size_t>(length));
    OrderedOutput out({1}, -1, false);
    out.hand_on(0, line, 1, true);
    out.finish();
}

} // namespace

void run_search(const PhraseSearch& search)
{
    const Index ix = build_index(search);
    int letter_count = 0;
    for (int c : search.letters)
        letter_count += c;
    const int most_words = search.max_words - static_cast<int>(search.contain.size());
    if (letter_count == 0) {
        // The contain words hold every letter: they are the one anagram
        // (the entry has made sure that they are not too many).
        if (search.count_only) {
            print_count(1);
            return;
        }
        OrderedOutput out({1}, -1, false);
        std::string line;
        for (std::size_t i = 0; i < ix.contain_ranks.size(); ++i) {
            line += *ix.by_rank[ix.contain_ranks[i]];
            line += i + 1 < ix.contain_ranks.size() ? ' ' : '\n';
        }
        out.hand_on(0, line, 1, true);
        out.finish();
        return;
    }
    const Packed letters = ix.pack(search.letters);
    const std::vector<Task> tasks =
        tasks_of(ix, letters, letter_count, most_words, static_cast<std::size_t>(search.threads));
    // The parts of the output: runs of neighbouring tasks of one number of
    // words, so that threads meet at the output less often than there are
    // tasks.
    const std::size_t most_parts = 256 * static_cast<std::size_t>(search.threads);
    const std::size_t per_part = (tasks.size() + most_parts - 1) / most_parts;
    std::vector<std::size_t> part_start;
    std::vector<int> part_words;
    for (std::size_t t = 0; t < tasks.size(); ++t) {
        if (t == 0 || tasks[t].words != tasks[t - 1].words || t - part_start.back() >= per_part) {
            part_start.push_back(t);
            part_words.push_back(tasks[t].words);
        }
    }
    part_start.push_back(tasks.size());
    const std::size_t parts = part_words.size();
    OrderedOutput out(part_words, search.count_only ? -1 : search.limit, search.show_progress);
    const std::size_t threads =
        std::max<std::size_t>(1, std::min<std::size_t>(static_cast<std::size_t>(search.threads), parts));
    std::atomic<std::size_t> next{0};
    std::vector<std::uint64_t> totals(threads, 0);
    std::size_t running = 0;
    std::mutex running_mutex;
    std::condition_variable all_done;
    auto work = [&](std::size_t t, const std::function<void()>& tick) {
        Worker worker(ix, search, out, tick);
        for (;;) {
            if (!search.count_only && !out.wait_for_room())
                break;
            const std::size_t number = next++;
            if (number >= parts)
                break;
            worker.run(number, tasks.data() + part_start[number], tasks.data() + part_start[number + 1],
                       letters, letter_count);
            if (worker.stopped() || out.stopping())
                break;
            if (tick)
                tick();
        }
        totals[t] = worker.total();
        std::lock_guard<std::mutex> lock(running_mutex);
        if (--running == 0)
            all_done.notify_all();
    };
    // Threads cost more to start than a small search takes: a search that
    // has run for k milliseconds has up to 2^k threads, so a short one keeps
    // to a few.
    std::vector<std::thread> pool;
    std::size_t started = 1;
    auto start_thread = [&](std::size_t t) {
        {
            std::lock_guard<std::mutex> lock(running_mutex);
            ++running;
        }
        pool.emplace_back(work, t, std::function<void()>());
    };
    const auto start = std::chrono::steady_clock::now();
    auto seconds = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    bool all_started = threads == 1;
    auto start_more = [&] {
        if (all_started || next >= parts)
            return;
        const double milliseconds = seconds() * 1000;
        const std::size_t wanted =
            milliseconds >= 20 ? threads : std::size_t{1} << static_cast<int>(milliseconds);
        for (; started < std::min(wanted, threads); ++started)
            start_thread(started);
        all_started = started == threads;
    };
    if (search.show_progress) {
        start_thread(0);
        std::unique_lock<std::mutex> lock(running_mutex);
        while (!all_done.wait_for(lock, std::chrono::milliseconds(all_started ? 100 : 1),
                                  [&] { return running == 0; })) {
            lock.unlock();
            start_more();
            out.update_progress(seconds());
            lock.lock();
        }
    } else {
        ++running;
        work(0, start_more);
    }
    for (std::thread& thread : pool)
        thread.join();
    out.finish();
    if (!search.count_only)
        return;
    std::uint64_t total = 0;
    for (std::uint64_t t : totals)
        total = saturating_add(total, t);
    if (search.limit >= 0)
        total = std::min<std::uint64_t>(total, static_cast<std::uint64_t>(search.limit));
    print_count(total);
}
