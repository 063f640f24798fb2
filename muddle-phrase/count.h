#pragma once

#include <cstdint>
#include <string>

// A number of anagrams, exact up to 2^128 - 1; MOST_COUNT stands for that
// many or more.
using AnagramCount = unsigned __int128;
constexpr AnagramCount MOST_COUNT = ~AnagramCount{0};

inline AnagramCount add_counts(AnagramCount a, AnagramCount b)
{
    return a > MOST_COUNT - b ? MOST_COUNT : a + b;
}

inline AnagramCount multiply_counts(AnagramCount a, AnagramCount b)
{
    return a != 0 && b > MOST_COUNT / a ? MOST_COUNT : a * b;
}

// The number of multisets of `m` words from `n`: C(n + m - 1, m).
AnagramCount multisets(std::uint64_t n, int m);

// `count` in decimal; "at least " before it when it is MOST_COUNT.
std::string count_text(AnagramCount count);
