#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "dict/build_record.h"
#include "dict/dictionary.h"

// The signature file, DIR/mkdict.signatures: the words of a build grouped
// by their letters, written by mkdict build beside the sizeN.dic files and
// in the same build, so that a search of a phrase reads the groups that the
// phrase's letters can spell instead of every record. Its words are those
// of the build's dictionary files that the record rule (records.h) lets
// count, each once at the lowest level it has (word_levels.h; 0 without
// levels).
//
// All integers are little-endian, unsigned, of the width given; sections
// start at multiples of 8 bytes from the start of the file, zero bytes
// between, and the file ends with the last section:
//
//     MAGIC                24 bytes, "mkdict signatures 1\n" and 4 zero bytes
//     file_count           u32  F: the files the signatures were made from
//     signature_count      u32  S
//     word_count           u32  W
//     table_bits           u32  T: the table has 2^T entries
//     files[F]             u32 length (0 for mkdict.levels), u32 zero,
//                          u64 bytes of that file
//     signature_from[66]   u32, per k = 0 to 65: the first signature of
//                          length 64 - k, or later; signature_from[65] = S
//     word_from[66]        u32, the same for words; word_from[65] = W
//     masks[S]             u32 the letters a signature holds (bit 0 'a'),
//                          u32 those it holds twice or more
//     counts[S]            32 bytes: the count of 'a' to 'z', then 6 zeros
//     first_word[S + 1]    u32, into signature_words; first_word[S] = W
//     lowest_level[S]      u32, of the signature's words
//     signature_words[W]   u32 word numbers, ascending within a signature
//     word_level[W]        u32
//     table[2^T]           u32: 0 for none, else a signature number plus 1
//     text                 the words, each of its length without a line
//                          end, in word order
//
// Words are numbered longest first and alphabetically within a length,
// the order in which muddle-phrase ranks them; signatures longest first,
// and within a length by their first word. The table is open addressing
// with linear probing from signature_hash(counts) modulo 2^T, at least
// twice as many entries as signatures. For "ab" and "ba" (size2.dic)
// alone: F = 1, S = 1, W = 2, files[0] = {2, 0, 8}, signature_from[62] =
// 0 and [63] to [65] = 1, counts[0] = {1, 1, 0, ...}, masks[0] = {3, 0},
// signature_words = {0, 1}, text "abba".

constexpr char SIGNATURES_NAME[] = "mkdict.signatures";

// One input of the file: a dictionary file of `length` letters (0: the
// levels file) and its contents.
struct SignatureInput {
    int length;
    const std::string* bytes;
};

// The bytes of the signature file of `inputs`, sizeN.dic files in
// increasing length then at most one levels file; levels that do not parse
// count as none.
std::string encode_signature_file(const std::vector<SignatureInput>& inputs);

// The hash of the letter counts `counts` (4 words, 'a' in the low byte of
// the first) by which the table places a signature.
std::uint64_t signature_hash(const std::uint64_t* counts);

// A signature file open for reading: mapped whole, or read a few bytes at
// a time where a run looks at a few places only (a mapping makes whole
// pages of the page cache resident, up to megabytes each). Its accessors
// look at the file's bytes only; numbers read from the file are checked
// against its sizes before they are used as places, so a damaged file
// gives wrong words but never a read outside it. A read that fails makes
// failed() true and gives zeros.
class SignatureFile {
  public:
    // Opens DIR/mkdict.signatures, mapped when `whole`, when it can be
    // trusted to stand for the build in `dir` whose record lists
    // `recorded`: the record lists the file at its present size, the
    // file's own list of inputs is that of the record's dictionary files
    // and levels, each of the recorded size, and each of those files has
    // that size now. Null otherwise, or when it cannot be read: the caller
    // reads the dictionary files instead. Reads no dictionary file.
    static std::shared_ptr<const SignatureFile>
    open_trusted(const std::string& dir, const std::vector<RecordedFile>& recorded, bool whole);

    // Reads `bytes` as a signature file, which must outlive the result;
    // null when its sections do not fit its size.
    static std::shared_ptr<const SignatureFile> from_bytes(const std::string& bytes);
    static std::shared_ptr<const SignatureFile> from_bytes(std::string&& bytes) = delete;

    ~SignatureFile();
    SignatureFile(const SignatureFile&) = delete;
    SignatureFile& operator=(const SignatureFile&) = delete;

    std::uint32_t signatures() const { return signature_count_; }
    std::uint32_t words() const { return word_count_; }

    // Signatures of `length` letters: [first, end).
    std::uint32_t signatures_from(int length) const { return u32(signature_from_, 64 - length); }
    std::uint32_t signatures_end(int length) const { return u32(signature_from_, 65 - length); }

    std::uint32_t mask(std::uint32_t s) const { return u32(masks_, 2 * s); }
    std::uint32_t twice_mask(std::uint32_t s) const { return u32(masks_, 2 * s + 1); }
    // Writes to `into`, in order, the signatures from `s` on, before `end`,
    // that hold no letter beyond `present` and none twice beyond `twice`;
    // how many. `into` has room for end - s of them.
    std::size_t within(std::uint32_t s, std::uint32_t end, std::uint32_t present, std::uint32_t twice,
                       std::uint32_t* into) const;
    // The four words of the counts of signature `s`.
    void counts(std::uint32_t s, std::uint64_t* into) const
    {
        read(counts_ + 32 * std::size_t{s}, into, 32);
        if constexpr (__BYTE_ORDER__ == __ORDER_BIG_ENDIAN__)
            for (int i = 0; i < 4; ++i)
                into[i] = __builtin_bswap64(into[i]);
    }
    std::uint32_t lowest_level(std::uint32_t s) const { return u32(lowest_level_, s); }
    // The words of `s`: [first, end) into signature_word(); false when the
    // file contradicts itself there.
    bool word_span(std::uint32_t s, std::uint32_t& first, std::uint32_t& end) const
    {
        first = u32(first_word_, s);
        end = u32(first_word_, std::size_t{s} + 1);
        return first <= end && end <= word_count_;
    }
    // Word number `i` of the words of the signatures; false when it is no
    // word's.
    bool signature_word(std::uint32_t i, std::uint32_t& word) const;
    std::uint32_t word_level(std::uint32_t w) const { return u32(word_level_, w); }
    // Asks for the counts, lowest level and words' span of signature `s` to
    // come from memory, for a read of them soon. Changes nothing.
    void prefetch_signature(std::uint32_t s) const;
    // The same for the word numbers from signature_word(first) on.
    void prefetch_numbers(std::uint32_t first) const
    {
        if (bytes_ != nullptr && first < word_count_)
            __builtin_prefetch(bytes_ + signature_words_ + 4 * std::size_t{first});
    }
    // The same for the levels and letters of the words [first, end), of
    // `length` letters, whose numbers are read: they lie far apart.
    void prefetch_words(std::uint32_t first, std::uint32_t end, int length) const;
    // Reads the words [first, end) of signature_word(), all of `length`
    // letters, but those of a level above `max_level`: their numbers to
    // `numbers`, their levels to `levels`, their letters one after another
    // to `letters`, each with room for all of them. How many were read; -1
    // when the file contradicts itself there.
    long read_words(std::uint32_t first, std::uint32_t end, int length, std::uint32_t max_level,
                    std::uint32_t* numbers, std::uint32_t* levels, char* letters) const;
    // Appends the letters of word `w`, of `length` letters, to `into`;
    // false when it is not of that length.
    bool append_word(std::uint32_t w, int length, std::string& into) const;

    // The signature of exactly `counts`, or -1.
    long find(const std::uint64_t* counts) const;

    // The inputs that the file lists: length (0: levels) and bytes.
    std::vector<std::pair<int, std::uint64_t>> inputs() const;

    // Whether a read of the file failed.
    bool failed() const { return failed_; }

  private:
    SignatureFile() = default;
    bool read_sections();
    // Copies `n` bytes at `offset`, within the file, to `into`.
    void read(std::size_t offset, void* into, std::size_t n) const
    {
        if (bytes_ != nullptr)
            std::memcpy(into, bytes_ + offset, n);
        else
            read_from_file(offset, into, n);
    }
    void read_from_file(std::size_t offset, void* into, std::size_t n) const;
    std::uint32_t u32(std::size_t offset, std::size_t index) const
    {
        std::uint32_t value;
        read(offset + 4 * index, &value, sizeof value);
        if constexpr (__BYTE_ORDER__ == __ORDER_BIG_ENDIAN__)
            value = __builtin_bswap32(value);
        return value;
    }

    const unsigned char* bytes_ = nullptr; // null when read from fd_
    std::size_t size_ = 0;
    bool mapped_ = false;
    int fd_ = -1;
    std::string head_; // read from fd_: the sections before the masks
    mutable bool failed_ = false;
    std::uint32_t file_count_ = 0, signature_count_ = 0, word_count_ = 0, table_bits_ = 0;
    std::size_t files_ = 0, signature_from_ = 0, word_from_ = 0, masks_ = 0, counts_ = 0, first_word_ = 0,
                lowest_level_ = 0, signature_words_ = 0, word_level_ = 0, table_ = 0, text_ = 0;
    std::size_t text_from_[MAX_DICTIONARY_LENGTH + 2] = {}; // per length, offset of its first word
};
