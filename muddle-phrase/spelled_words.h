#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

// The words of a search by rank, each followed by a blank, in one array,
// so that a line is spelled by copies from it. The words lie in the array
// in any order: each rank has its place and size.
class SpelledWords {
  public:
    // The bytes that a copy of a word may write, and read, past its end:
    // a word shorter than that is copied in one fixed-size step.
    static constexpr std::size_t COPY_BYTES = 32;

    // The words as plain pointers, for a loop whose stores of text could
    // otherwise be taken to change them.
    struct Reader {
        const char* text;
        const std::uint64_t* spans; // per rank: its start, its size << 32

        // Writes the word of `rank` and a blank at `to`; returns the end.
        // SHORT: the word and its blank are known to take COPY_BYTES / 2
        // at most.
        template <bool SHORT = false> char* copy(int rank, char* to) const
        {
            const std::uint64_t span = spans[static_cast<std::size_t>(rank)];
            const char* from = text + static_cast<std::uint32_t>(span);
            const std::size_t size = span >> 32;
            // Most words of a line are short: one step of half the size.
            if (SHORT || size <= COPY_BYTES / 2)
                std::memcpy(to, from, COPY_BYTES / 2);
            else if (size <= COPY_BYTES)
                std::memcpy(to, from, COPY_BYTES);
            else
                std::memcpy(to, from, size);
            return to + size;
        }
    };

    SpelledWords() = default;
    // The words `by_rank`, in that order.
    explicit SpelledWords(const std::vector<std::string_view>& by_rank);
    // Room for `ranks` words of `letters` letters in all, to be put in by
    // put(), each rank once. Ends the run with "muddle-phrase: out of
    // memory\n" when they would not fit 32-bit places.
    SpelledWords(std::size_t ranks, std::size_t letters);

    // Puts the `size` letters at `word` in as the word of `rank`, after
    // the words put in before it.
    void put(std::size_t rank, const char* word, std::size_t size)
    {
        std::memcpy(text_.get() + used_, word, size);
        end_word(rank, size);
    }

    // The same, but `word` is followed by at least COPY_BYTES - `size`
    // bytes, which are read: a short word is copied in one fixed-size step.
    void put_ahead(std::size_t rank, const char* word, std::size_t size)
    {
        char* to = text_.get() + used_;
        if (size < COPY_BYTES / 2)
            std::memcpy(to, word, COPY_BYTES / 2);
        else if (size < COPY_BYTES)
            std::memcpy(to, word, COPY_BYTES);
        else
            std::memcpy(to, word, size);
        end_word(rank, size);
    }

    // Moves the places of ranks `at` on, up to `last` (not included), one
    // rank on, for a word put in at `at`.
    void open_rank(std::size_t at, std::size_t last)
    {
        std::memmove(spans_.get() + at + 1, spans_.get() + at, (last - at) * sizeof(std::uint64_t));
    }

    std::size_t size() const { return ranks_; }
    std::string_view operator[](std::size_t rank) const
    {
        const std::uint64_t span = spans_[rank];
        return {text_.get() + static_cast<std::uint32_t>(span), static_cast<std::size_t>((span >> 32) - 1)};
    }

    Reader reader() const { return {text_.get(), spans_.get()}; }
    char* copy(int rank, char* to) const { return reader().copy(rank, to); }

  private:
    // Ends the word of `rank`, of `size` letters, just put at the end of
    // the words.
    void end_word(std::size_t rank, std::size_t size)
    {
        text_[used_ + size] = ' ';
        spans_[rank] = used_ | static_cast<std::uint64_t>(size + 1) << 32;
        used_ += size + 1;
    }

    // Neither is cleared when made: each byte of a word and each span is
    // written once, and the bytes past the words once.
    std::unique_ptr<char[]> text_;
    std::unique_ptr<std::uint64_t[]> spans_;
    std::size_t ranks_ = 0, used_ = 0;
};
