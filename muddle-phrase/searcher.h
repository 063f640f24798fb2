#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "count.h"
#include "index.h"
#include "output.h"
#include "parts.h"

// Remainders known to lead to no anagram, with the number of words left,
// met where a step starts a new bucket (so no index bound applies). A
// bounded table, emptied when half full, made at the first dead end: small
// searches never need it.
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

  private:
    static constexpr std::size_t CAPACITY = 1 << 14;
    static constexpr std::uint64_t MASK = CAPACITY - 1;
    std::vector<Packed> keys_;
    std::size_t used_ = 0;
};

// One thread's search: runs parts and turns each multiset of signatures
// found into its lines, handed on to the output, or into a count.
class Searcher {
  public:
    Searcher(const Index& ix, const PhraseSearch& search, const Parts& parts, const Packed& letters,
             int letter_count, OrderedOutput& out);

    // Runs part `part` to its end or until the run stops.
    void run(std::size_t part);

  private:
    void run_prefix(const Prefix& prefix);
    bool search(const Packed& rest, int count, int words, int lowest, int depth);
    void now_and_then();
    void emit(int n);
    void count_anagrams(int n);
    void expand(int n, int i, int lowest);
    void write_line(int n);
    void hand_on(bool finished);

    const Index& ix_;
    const PhraseSearch& search_;
    const Parts& parts_;
    const Packed letters_;
    const int letter_count_;
    OrderedOutput& out_;
    int ticks_ = 256;
    std::vector<int> path_;   // signature of each step
    std::vector<int> chosen_; // word rank of each step
    std::vector<int> line_;   // the ranks of a line's words, in order
    std::vector<char> text_;  // the line itself
    DeadEnds dead_ends_;
    Piece piece_;
    std::size_t part_ = 0;
    AnagramCount count_ = 0;           // anagrams of the part, counting only
    std::uint64_t counted_before_ = 0; // anagrams of all parts when this one began, roughly
    bool stopped_ = false;
};
