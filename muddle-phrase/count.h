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
    AnagramCount product;
    return __builtin_mul_overflow(a, b, &product) ? MOST_COUNT : product;
}

AnagramCount multisets_of_many(std::uint64_t n, int m);

// The number of multisets of `m` words from `n`: C(n + m - 1, m). Most
// signatures are of one word, used once.
inline AnagramCount multisets(std::uint64_t n, int m)
{
    if (n == 1 || m == 0)
        return 1;
    if (m == 1)
        return n;
    return multisets_of_many(n, m);
}

// `count` in decimal; "at least " before it when it is MOST_COUNT.
std::string count_text(AnagramCount count);
