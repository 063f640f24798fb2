#include "spelled_words.h"

#include "dict/errors.h"

SpelledWords::SpelledWords(std::size_t ranks, std::size_t letters) : ranks_(ranks)
{
    const std::size_t bytes = letters + ranks + COPY_BYTES;
    if (bytes > UINT32_MAX)
        fail("muddle-phrase: out of memory\n");
    text_.reset(new char[bytes]);
    spans_.reset(new std::uint64_t[ranks]);
    // A copy of the last word reads past it: what it reads is always the same.
    std::memset(text_.get() + letters + ranks, 0, COPY_BYTES);
}

SpelledWords::SpelledWords(const std::vector<std::string_view>& by_rank)
{
    std::size_t letters = 0;
    for (const std::string_view word : by_rank)
        letters += word.size();
    *this = SpelledWords(by_rank.size(), letters);
    for (std::size_t rank = 0; rank < by_rank.size(); ++rank)
        put(rank, by_rank[rank].data(), by_rank[rank].size());
}
