#include "count.h"

#include <algorithm>

AnagramCount multisets_of_many(std::uint64_t n, int m)
{
    // C(k, i) = C(k, i - 1) * (k - i + 1) / i, each step exact. A product
    // too large is split by the greatest common divisor first, so that it
    // overflows only where the result does.
    AnagramCount result = 1;
    for (int i = 1; i <= m; ++i) {
        AnagramCount factor = n + static_cast<std::uint64_t>(i) - 1;
        AnagramCount divisor = static_cast<unsigned>(i);
        AnagramCount product;
        if (!__builtin_mul_overflow(result, factor, &product)) {
            result = product / divisor;
            continue;
        }
        AnagramCount a = result, b = divisor;
        while (b != 0) {
            const AnagramCount t = a % b;
            a = b;
            b = t;
        }
        result /= a;
        divisor /= a;
        factor /= divisor;
        result = multiply_counts(result, factor);
        if (result == MOST_COUNT)
            return MOST_COUNT;
    }
    return result;
}

std::string count_text(AnagramCount count)
{
    std::string digits;
    AnagramCount rest = count;
    do {
        digits += static_cast<char>('0' + static_cast<int>(rest % 10));
        rest /= 10;
    } while (rest != 0);
    std::reverse(digits.begin(), digits.end());
    return count == MOST_COUNT ? "at least " + digits : digits;
}
