/*
 * Builds and reads a binary index that groups dictionary words by their letter counts, so that the
 * words spelled with one multiset of letters are found by one hash lookup. The encoder merges its
 * inputs into one list, longest words first, groups it into signatures and writes the sections one
 * after another. A reader works on bytes in memory, on a mapping or through a descriptor, and
 * fixes and checks the section offsets before any lookup. A lookup goes from counts through the
 * table to a signature, then to its word numbers, levels and letters. Both sides rely on the same
 * layout and the same hash.
 */
#include "signature_file.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "dict/dictionary_names.h"
#include "dict/records.h"
#include "dict/word_levels.h"

namespace {

// Twenty characters, three written zeros and the terminator fill the 24 bytes, a multiple of 8.
constexpr char MAGIC[24] = "mkdict signatures 1\n\0\0\0";
// The magic is followed by four 32-bit numbers: files, signatures, words and table bits. That
// makes 40 bytes, so the first section starts aligned to 8.
constexpr std::size_t HEADER_BYTES = sizeof MAGIC + 4 * 4;
// Slot k stands for length 64 - k, from 64 down to -1. The range of length L runs from slot 64 - L
// to slot 65 - L, so even length 0 has a slot after it to end its range.
constexpr std::size_t LENGTH_SLOTS = 66;
// One byte for each letter, rounded up to four 64-bit words; the last six bytes stay zero.
constexpr std::size_t COUNT_BYTES = 32;

std::size_t aligned(std::size_t offset)
{
    // Rounds up to a multiple of 8: 40 stays 40 and 41 becomes 48.
    return (offset + 7) & ~std::size_t{7};
}

// The offsets of the sections of a file of these counts, and its size
// without its text, in order: files, signature_from, word_from, masks,
// counts, first_word, lowest_level, signature_words, word_level, table,
// text.
std::array<std::size_t, 11> layout(std::uint64_t files, std::uint64_t signatures, std::uint64_t words,
                                   std::uint64_t table)
{
    // Worked out in 64 bits, as 32-bit counts times an entry size can pass 32 bits. first_word has
    // one entry more than there are signatures, which ends the last list.
    const std::uint64_t sizes[10] = {
        files * 16,           LENGTH_SLOTS * 4, LENGTH_SLOTS * 4, signatures * 8, signatures * COUNT_BYTES,
        (signatures + 1) * 4, signatures * 4,   words * 4,        words * 4,      table * 4};
    std::array<std::size_t, 11> at{};
    std::size_t offset = HEADER_BYTES;
    for (int i = 0; i < 10; ++i) {
        at[static_cast<std::size_t>(i)] = offset;
        offset = aligned(offset + static_cast<std::size_t>(sizes[i]));
    }
    // The text comes last because its size does not follow from the counts; only its start is
    // given here.
    at[10] = offset;
    return at;
}

// Writes the low byte first whatever the byte order of the host, so the same inputs give the same
// file everywhere.
void put32(std::string& out, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[at + static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i) & 0xff);
}

void put64(std::string& out, std::size_t at, std::uint64_t value)
{
    for (int i = 0; i < 8; ++i)
        out[at + static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i) & 0xff);
}

std::uint64_t get64(const unsigned char* at)
{
    // Copied rather than read through a cast pointer, since `at` need not be aligned for a 64-bit
    // load.
    std::uint64_t value;
    std::memcpy(&value, at, sizeof value);
    if constexpr (__BYTE_ORDER__ == __ORDER_BIG_ENDIAN__)
        value = __builtin_bswap64(value);
    return value;
}

// Copies the `n` bytes at `from`, sizeof(Step) to twice that, to `to` by
// two moves of that size, which overlap as they must.
template <typename Step> void copy_by_ends(char* to, const unsigned char* from, std::size_t n)
{
    Step head, tail;
    // For n = 11 and a step of 8 the moves cover bytes 0 to 7 and 3 to 10. A smaller n would make
    // the tail start before `from`, a larger one than twice the step would leave a gap.
    std::memcpy(&head, from, sizeof head);
    std::memcpy(&tail, from + n - sizeof tail, sizeof tail);
    std::memcpy(to, &head, sizeof head);
    std::memcpy(to + n - sizeof tail, &tail, sizeof tail);
}

// Copies the `n` bytes at `from`, at least 1, to `to` by a few moves of
// fixed sizes rather than a call, for the many short words.
void copy_letters(char* to, const unsigned char* from, std::size_t n)
{
    if (n > 16) {
        std::memcpy(to, from, n);
    } else if (n >= 8) {
        copy_by_ends<std::uint64_t>(to, from, n);
    } else if (n >= 4) {
        copy_by_ends<std::uint32_t>(to, from, n);
    } else {
        // For n of 1 to 3 the places 0, n / 2 and n - 1 cover every byte: 0, 0, 0 for one letter,
        // 0, 1, 1 for two and 0, 1, 2 for three.
        to[0] = static_cast<char>(from[0]);
        to[n / 2] = static_cast<char>(from[n / 2]);
        to[n - 1] = static_cast<char>(from[n - 1]);
    }
}

// The text is a view into the input's bytes, so the inputs must outlive the words.
struct Word {
    std::string_view text;
    std::uint32_t level;
};

// Longest first, alphabetical within a length.
bool word_order(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return a.size() > b.size();
    return a < b;
}

// The words of `inputs` each once at its lowest level, in word order.
std::vector<Word> words_of(const std::vector<SignatureInput>& inputs)
{
    WordLevels levels;
    // Stays false without a levels input or when it does not parse; every word then gets level 0.
    // The levels are parsed before any word is read, so the order of the inputs does not matter.
    bool has_levels = false;
    for (const SignatureInput& input : inputs) {
        if (input.length == 0)
            has_levels = levels.parse(*input.bytes);
    }
    std::vector<Word> words;
    for (const SignatureInput& input : inputs) {
        if (input.length == 0)
            continue;
        const int length = input.length;
        std::uint64_t index = 0;
        const auto* bytes = reinterpret_cast<const unsigned char*>(input.bytes->data());
        for_each_record(bytes, input.bytes->size(), length, [&](const unsigned char* record) {
            // Counts faulty records too, because levels are stored by the position of the record.
            // Skipping one here would shift the levels of all records after it.
            const std::uint64_t at = index++;
            std::uint32_t level = 0;
            if (has_levels && levels.has_length(length) && at < levels.records(length))
                level = levels.level_of(length, at);
            if (record_fault(record, length) == RecordFault::NONE)
                words.push_back({std::string_view(reinterpret_cast<const char*>(record) + RECORD_HEADER_BYTES,
                                                  static_cast<std::size_t>(length)),
                                 level});
        });
    }
    // Equal texts are ordered by level, so the removal of duplicates below, which keeps the first
    // of a run, keeps the lowest level.
    std::sort(words.begin(), words.end(), [](const Word& a, const Word& b) {
        if (a.text != b.text)
            return word_order(a.text, b.text);
        return a.level < b.level;
    });
    words.erase(std::unique(words.begin(), words.end(),
                            [](const Word& a, const Word& b) { return a.text == b.text; }),
                words.end());
    return words;
}

// Words with the same letters. `counts` packs one byte per letter, eight letters to a number, and
// `words` holds rising indices into the sorted word list.
struct Signature {
    std::array<std::uint64_t, 4> counts;
    int length;
    std::vector<std::uint32_t> words;
};

} // namespace

// A mix in which every bit of `x` moves every bit of the result.
static std::uint64_t mixed(std::uint64_t x)
{
    x = (x ^ (x >> 33)) * 0xff51afd7ed558ccdULL;
    x = (x ^ (x >> 33)) * 0xc4ceb9fe1a85ec53ULL;
    return x ^ (x >> 33);
}

// The place of a signature in the stored table depends on this value, so a change here makes find
// miss the entries of files already written. The nesting makes the result depend on the order of
// the four numbers as well as on their values.
std::uint64_t signature_hash(const std::uint64_t* counts)
{
    return mixed(counts[0] ^ mixed(counts[1] ^ mixed(counts[2] ^ mixed(counts[3]))));
}

// Returns the whole file as a string. The words are sorted first, since their indices serve as
// word numbers in the sections and their order gives the ranges of each length.
std::string encode_signature_file(const std::vector<SignatureInput>& inputs)
{
    const std::vector<Word> words = words_of(inputs);
    std::vector<std::pair<std::array<std::uint64_t, 4>, std::uint32_t>> keyed;
    keyed.reserve(words.size());
    for (std::size_t i = 0; i < words.size(); ++i) {
        std::array<std::uint64_t, 4> key{};
        // Letter c adds one to byte c % 8 of number c / 8, counted from 'a': a 'k' is letter 10
        // and adds 1 << 16 to key[1]. A count must stay below 256 or it would carry into the next
        // letter.
        for (const char c : words[i].text)
            key[static_cast<std::size_t>(c - 'a') / 8] += std::uint64_t{1} << ((c - 'a') % 8 * 8);
        keyed.emplace_back(key, static_cast<std::uint32_t>(i));
    }
    // Brings words of equal counts together and, by the second member of the pair, leaves the
    // indices within each group rising. The grouping below needs the first, and front() as the
    // earliest word needs the second.
    std::sort(keyed.begin(), keyed.end());
    std::vector<Signature> signatures;
    for (std::size_t i = 0; i < keyed.size(); ++i) {
        if (i == 0 || keyed[i].first != keyed[i - 1].first)
            signatures.push_back({keyed[i].first, static_cast<int>(words[keyed[i].second].text.size()), {}});
        signatures.back().words.push_back(keyed[i].second);
    }
    // Signatures of one length must be adjacent for the ranges by length. No two signatures share
    // a first word, so the order is fully determined.
    std::sort(signatures.begin(), signatures.end(), [](const Signature& a, const Signature& b) {
        if (a.length != b.length)
            return a.length > b.length;
        return a.words.front() < b.words.front();
    });

    const std::uint64_t count = signatures.size();
    std::uint32_t table_bits = 4;
    // Keeps at least half of the slots empty, which keeps probing short and ensures that it meets
    // an empty slot. Nine signatures need 18 slots, so the bits go from 4 to 5 and the table has
    // 32.
    while ((std::uint64_t{1} << table_bits) < 2 * count)
        ++table_bits;
    const std::uint64_t table_size = std::uint64_t{1} << table_bits;
    const std::array<std::size_t, 11> at = layout(inputs.size(), count, words.size(), table_size);
    std::size_t text_bytes = 0;
    for (const Word& word : words)
        text_bytes += word.text.size();
    // Filled with zeros, so the padding between sections and the unused count bytes need no
    // writing.
    std::string out(at[10] + text_bytes, '\0');
    std::memcpy(&out[0], MAGIC, sizeof MAGIC);
    put32(out, sizeof MAGIC, static_cast<std::uint32_t>(inputs.size()));
    put32(out, sizeof MAGIC + 4, static_cast<std::uint32_t>(count));
    put32(out, sizeof MAGIC + 8, static_cast<std::uint32_t>(words.size()));
    put32(out, sizeof MAGIC + 12, table_bits);
    // An entry takes 16 bytes: the length at 0, four bytes left zero, and the size at 8.
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        put32(out, at[0] + 16 * i, static_cast<std::uint32_t>(inputs[i].length));
        put64(out, at[0] + 16 * i + 8, inputs[i].bytes->size());
    }
    // Each slot holds the first position whose length is at most the slot's. With words of lengths
    // 5, 5 and 3, length 5 starts at 0, lengths 4 and 3 at 2, and length 2 at 3; length 4 thus has
    // an empty range. The last two slots, for 0 and -1, hold the totals.
    for (std::size_t k = 0; k < LENGTH_SLOTS; ++k) {
        const int length = 64 - static_cast<int>(k);
        const auto first_signature = std::find_if(signatures.begin(), signatures.end(),
                                                  [&](const Signature& s) { return s.length <= length; });
        const auto first_word = std::find_if(words.begin(), words.end(), [&](const Word& w) {
            return static_cast<int>(w.text.size()) <= length;
        });
        put32(out, at[1] + 4 * k, static_cast<std::uint32_t>(first_signature - signatures.begin()));
        put32(out, at[2] + 4 * k, static_cast<std::uint32_t>(first_word - words.begin()));
    }
    std::uint32_t next_word = 0;
    std::vector<std::uint32_t> table(table_size, 0);
    for (std::size_t s = 0; s < count; ++s) {
        const Signature& signature = signatures[s];
        // `mask` has a bit for each letter present, `twice` for each present at least twice: abbc
        // gives 111 and 010 in binary, with a as the lowest bit.
        std::uint32_t mask = 0, twice = 0;
        std::uint32_t lowest = UINT32_MAX;
        for (int c = 0; c < ALPHABET_SIZE; ++c) {
            const std::uint64_t n = signature.counts[static_cast<std::size_t>(c / 8)] >> (c % 8 * 8) & 0xff;
            mask |= (n > 0 ? 1u : 0u) << c;
            twice |= (n > 1 ? 1u : 0u) << c;
            out[at[4] + COUNT_BYTES * s + static_cast<std::size_t>(c)] = static_cast<char>(n);
        }
        put32(out, at[3] + 8 * s, mask);
        put32(out, at[3] + 8 * s + 4, twice);
        // Set before the list is written, so it is the start of this signature's word numbers; the
        // next signature's entry is its end.
        put32(out, at[5] + 4 * s, next_word);
        for (const std::uint32_t w : signature.words) {
            put32(out, at[7] + 4 * next_word++, w);
            lowest = std::min(lowest, words[w].level);
        }
        put32(out, at[6] + 4 * s, lowest);
        std::uint64_t h = signature_hash(signature.counts.data()) & (table_size - 1);
        // A taken slot sends the entry to the next one, wrapping at the end. Entries are stored as
        // s + 1, so that 0 can mean an empty slot.
        while (table[h] != 0)
            h = (h + 1) & (table_size - 1);
        table[h] = static_cast<std::uint32_t>(s + 1);
    }
    // The extra entry that ends the list of the last signature.
    put32(out, at[5] + 4 * count, next_word);
    std::size_t text_at = at[10];
    // The letters are written without separators or lengths. A reader finds a word from the start
    // of its length's text and its place among the words of that length.
    for (std::size_t w = 0; w < words.size(); ++w) {
        put32(out, at[8] + 4 * w, words[w].level);
        std::memcpy(&out[text_at], words[w].text.data(), words[w].text.size());
        text_at += words[w].text.size();
    }
    for (std::size_t h = 0; h < table_size; ++h)
        put32(out, at[9] + 4 * h, table[h]);
    return out;
}

void SignatureFile::read_from_file(std::size_t offset, void* into, std::size_t n) const
{
    // Requests that lie wholly in the part kept in memory cost no system call. Until read_sections
    // has filled head_ the others go to the file.
    if (offset + n <= head_.size()) {
        std::memcpy(into, head_.data() + offset, n);
        return;
    }
    auto* to = static_cast<char*>(into);
    std::size_t done = 0;
    while (done < n) {
        const ssize_t got = pread(fd_, to + done, n - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        // An error or an early end of the file gives zeros for what is missing and sets failed_,
        // so the caller gets defined bytes and the failure is still recorded.
        if (got <= 0) {
            failed_ = true;
            std::memset(to + done, 0, n - done);
            return;
        }
        done += static_cast<std::size_t>(got);
    }
}

// Sets the section offsets and text starts, and returns false when the header, the sizes or the
// ranges by length do not fit together. Entries inside the lists and the table are not looked at
// here, so the methods that use them check them.
bool SignatureFile::read_sections()
{
    unsigned char magic[sizeof MAGIC];
    if (size_ < HEADER_BYTES)
        return false;
    read(0, magic, sizeof magic);
    if (std::memcmp(magic, MAGIC, sizeof MAGIC) != 0)
        return false;
    file_count_ = u32(sizeof MAGIC, 0);
    signature_count_ = u32(sizeof MAGIC, 1);
    word_count_ = u32(sizeof MAGIC, 2);
    table_bits_ = u32(sizeof MAGIC, 3);
    // The limit of 31 comes first, so that the shift after it is defined. The second test demands
    // the encoder's rule of a table at least twice the signatures; the third allows one input for
    // each length and one for the levels.
    if (table_bits_ > 31 || (std::uint64_t{1} << table_bits_) < 2 * std::uint64_t{signature_count_} ||
        file_count_ > MAX_DICTIONARY_LENGTH + 1)
        return false;
    const std::array<std::size_t, 11> at =
        layout(file_count_, signature_count_, word_count_, std::uint64_t{1} << table_bits_);
    // Sections that would end beyond the file are refused before anything is read from them.
    if (at[10] > size_)
        return false;
    if (bytes_ == nullptr) {
        // The sizes and lists that every run reads, at one read.
        std::string head(at[3], '\0');
        // Read into a local string, because read_from_file answers from head_ once that is long
        // enough: a head_ already resized would be filled from its own zeros. With two inputs this
        // is 40 + 32 + 264 + 264 = 600 bytes.
        read_from_file(0, &head[0], head.size());
        head_ = std::move(head);
        if (failed_)
            return false;
    }
    files_ = at[0];
    signature_from_ = at[1];
    word_from_ = at[2];
    masks_ = at[3];
    counts_ = at[4];
    first_word_ = at[5];
    lowest_level_ = at[6];
    signature_words_ = at[7];
    word_level_ = at[8];
    table_ = at[9];
    text_ = at[10];
    // Lengths from the longest down: each range starts where the one
    // before it ends, and the last ends with the counts.
    std::size_t text_at = text_;
    for (std::size_t k = 0; k + 1 < LENGTH_SLOTS; ++k) {
        // Falling positions are refused before the subtraction below, which would wrap around.
        const std::uint32_t words_from = u32(word_from_, k), words_end = u32(word_from_, k + 1);
        if (u32(signature_from_, k) > u32(signature_from_, k + 1) || words_from > words_end)
            return false;
        const std::size_t length = 64 - k;
        text_from_[length] = text_at;
        text_at += (words_end - words_from) * length;
    }
    // The ranges must start at 0 and end at the counts, and the text must end exactly with the
    // file. So any word number within the range of its length has its letters inside the file.
    return u32(signature_from_, 0) == 0 && u32(word_from_, 0) == 0 &&
           u32(signature_from_, LENGTH_SLOTS - 1) == signature_count_ &&
           u32(word_from_, LENGTH_SLOTS - 1) == word_count_ && u32(first_word_, 0) == 0 &&
           u32(first_word_, signature_count_) == word_count_ && text_at == size_;
}

std::shared_ptr<const SignatureFile> SignatureFile::from_bytes(const std::string& bytes)
{
    std::shared_ptr<SignatureFile> file(new SignatureFile());
    // Points into the caller's string without a copy; the string must stay alive and unchanged
    // while the result is in use.
    file->bytes_ = reinterpret_cast<const unsigned char*>(bytes.data());
    file->size_ = bytes.size();
    if (!file->read_sections())
        return nullptr;
    return file;
}

// Whether `path` is a regular file of `bytes` bytes.
static bool has_size(const std::string& path, std::uint64_t bytes)
{
    struct stat status;
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
           static_cast<std::uint64_t>(status.st_size) == bytes;
}

// Maps the `size` bytes of `fd` for reading, from an address that is a
// multiple of 2 MB, and asks for large pages: a file read into the page
// cache through such a mapping is held in large pages, which a later
// mapping takes in a few steps instead of one for every 4 KB (a search of a
// long phrase reads most of the file: milliseconds, for a large
// dictionary). MAP_FAILED when it cannot be mapped.
static void* map_in_large_pages(int fd, std::size_t size)
{
    constexpr std::size_t LARGE_PAGE_BYTES = std::size_t{2} << 20;
    // Reserves addresses only, one large page more than needed, so that an aligned start with
    // `size` bytes after it fits wherever the room begins.
    void* room =
        mmap(nullptr, size + LARGE_PAGE_BYTES, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (room == MAP_FAILED)
        return mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    const auto start = reinterpret_cast<std::uintptr_t>(room);
    const std::uintptr_t aligned = (start + LARGE_PAGE_BYTES - 1) & ~(LARGE_PAGE_BYTES - 1);
    // MAP_FIXED replaces whatever lies at the address; here that is part of the room just
    // reserved, so no other mapping is hit.
    void* map = mmap(reinterpret_cast<void*>(aligned), size, PROT_READ, MAP_PRIVATE | MAP_FIXED, fd, 0);
    if (map == MAP_FAILED) {
        munmap(room, size + LARGE_PAGE_BYTES);
        return mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    }
    // The room before and after the mapping is given back; only advice
    // may fail after this, which changes nothing read.
    const std::uintptr_t end = aligned + size, room_end = start + size + LARGE_PAGE_BYTES;
    const std::uintptr_t page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    // The mapping takes whole pages, so the cut is made after the page that holds the last byte.
    const std::uintptr_t tail = (end + page - 1) & ~(page - 1);
    if (aligned > start)
        munmap(room, aligned - start);
    if (room_end > tail)
        munmap(reinterpret_cast<void*>(tail), room_end - tail);
#ifdef MADV_HUGEPAGE
    madvise(map, size, MADV_HUGEPAGE);
#endif
    return map;
}

// Returns null unless `recorded` lists the signature file and the names and sizes of its inputs
// agree in three places: the record, the signature file and the directory. The contents of the
// inputs are not read. With `whole` the file is mapped; otherwise bytes_ stays null and reads go
// through the descriptor.
std::shared_ptr<const SignatureFile>
SignatureFile::open_trusted(const std::string& dir, const std::vector<RecordedFile>& recorded, bool whole)
{
    std::uint64_t listed_bytes = 0;
    std::vector<std::pair<int, std::uint64_t>> wanted; // the record's inputs, by name
    bool listed = false;
    for (const RecordedFile& file : recorded) {
        if (file.name == SIGNATURES_NAME) {
            listed = true;
            listed_bytes = file.bytes;
        } else if (file.name == LEVELS_NAME) {
            // Length 0 stands for the levels file, as it does in the encoder's inputs.
            wanted.emplace_back(0, file.bytes);
        } else if (length_from_name(file.name) != 0) {
            wanted.emplace_back(length_from_name(file.name), file.bytes);
        }
    }
    if (!listed || listed_bytes == 0)
        return nullptr;
    const std::string path = dir + "/" + SIGNATURES_NAME;
    std::shared_ptr<SignatureFile> file(new SignatureFile());
    // The object owns the descriptor from here on, so each early return below closes it through
    // the destructor.
    file->fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file->fd_ < 0)
        return nullptr;
    struct stat status;
    // Asked of the open descriptor, not of the path, so the size belongs to the very file that
    // will be read.
    if (fstat(file->fd_, &status) != 0 || !S_ISREG(status.st_mode) ||
        static_cast<std::uint64_t>(status.st_size) != listed_bytes)
        return nullptr;
    file->size_ = static_cast<std::size_t>(listed_bytes);
    if (whole) {
        void* map = map_in_large_pages(file->fd_, file->size_);
        if (map == MAP_FAILED)
            return nullptr;
        file->bytes_ = static_cast<const unsigned char*>(map);
        file->mapped_ = true;
    }
    if (!file->read_sections())
        return nullptr;
    std::vector<std::pair<int, std::uint64_t>> inputs = file->inputs();
    // Both lists are sorted because the record may name the files in another order than the
    // encoder received them.
    std::sort(inputs.begin(), inputs.end());
    std::sort(wanted.begin(), wanted.end());
    if (inputs != wanted)
        return nullptr;
    for (const auto& [length, bytes] : inputs) {
        if (!has_size(dir + "/" + (length == 0 ? std::string(LEVELS_NAME) : dictionary_name(length)), bytes))
            return nullptr;
    }
    return file;
}

SignatureFile::~SignatureFile()
{
    // Nothing was written through either: a failure to let go of them
    // loses nothing, and the run's result stands.
    if (mapped_ && munmap(const_cast<unsigned char*>(bytes_), size_) != 0)
        mapped_ = false;
    if (fd_ >= 0 && close(fd_) != 0)
        fd_ = -1;
}

std::vector<std::pair<int, std::uint64_t>> SignatureFile::inputs() const
{
    std::vector<std::pair<int, std::uint64_t>> inputs;
    for (std::size_t i = 0; i < file_count_; ++i) {
        unsigned char bytes[8];
        read(files_ + 16 * i + 8, bytes, sizeof bytes);
        // u32 counts in steps of four bytes, so index 4 * i is byte 16 * i, the start of the
        // entry; its size is 8 bytes further on.
        inputs.emplace_back(static_cast<int>(u32(files_, 4 * i)), get64(bytes));
    }
    return inputs;
}

// Writes to `into` the numbers from s up to end whose letters all lie in `present` and whose
// repeated letters all lie in `twice`, and returns how many. This is a first sieve: a signature
// with three of a letter passes where only two are at hand. `into` needs room for end - s numbers,
// since candidates are stored before they are judged.
std::size_t SignatureFile::within(std::uint32_t s, std::uint32_t end, std::uint32_t present,
                                  std::uint32_t twice, std::uint32_t* into) const
{
    std::size_t passed = 0;
    if (bytes_ == nullptr || __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__) {
        for (; s < end; ++s) {
            into[passed] = s;
            // The place moves on only for a signature that passes; one that fails is overwritten
            // by the next.
            passed += ((mask(s) & ~present) | (twice_mask(s) & ~twice)) == 0;
        }
        return passed;
    }
    // Most signatures of a long phrase fail here: a pass over the mapped
    // masks, eight bytes a signature, with no branch on what is found.
    const std::uint64_t outside = std::uint64_t{~present} | std::uint64_t{~twice} << 32;
    const unsigned char* at = bytes_ + masks_ + 8 * std::size_t{s};
    for (; s < end; ++s, at += 8) {
        std::uint64_t masks;
        std::memcpy(&masks, at, sizeof masks);
        into[passed] = s;
        passed += (masks & outside) == 0;
    }
    return passed;
}

void SignatureFile::prefetch_signature(std::uint32_t s) const
{
    if (bytes_ == nullptr || s >= signature_count_)
        return;
    const unsigned char* counts = bytes_ + counts_ + COUNT_BYTES * std::size_t{s};
    // The 32 count bytes may cross a cache line, so the first and the last are both asked for. The
    // same goes for the two neighbouring first_word entries below, the start and the end of the
    // list.
    __builtin_prefetch(counts);
    __builtin_prefetch(counts + COUNT_BYTES - 1);
    __builtin_prefetch(bytes_ + lowest_level_ + 4 * std::size_t{s});
    __builtin_prefetch(bytes_ + first_word_ + 4 * std::size_t{s});
    __builtin_prefetch(bytes_ + first_word_ + 4 * std::size_t{s} + 7);
}

bool SignatureFile::signature_word(std::uint32_t i, std::uint32_t& word) const
{
    // The number comes from the file unchecked, so the caller must not use `word` when this
    // returns false.
    word = u32(signature_words_, i);
    return word < word_count_;
}

void SignatureFile::prefetch_words(std::uint32_t first, std::uint32_t end, int length) const
{
    if (bytes_ == nullptr || length < 1 || length > MAX_DICTIONARY_LENGTH || first > end || end > word_count_)
        return;
    const std::uint32_t of_length = u32(word_from_, 64 - static_cast<std::size_t>(length));
    // Covers at most the first four words of the list.
    for (std::uint32_t i = first; i < end && i - first < 4; ++i) {
        std::uint32_t w = 0;
        // A number below the range of the length would make w - of_length wrap around. The upper
        // end is covered by the comparison with size_ below.
        if (!signature_word(i, w) || w < of_length)
            return;
        __builtin_prefetch(bytes_ + word_level_ + 4 * std::size_t{w});
        const std::size_t text =
            text_from_[length] + std::size_t{w - of_length} * static_cast<std::size_t>(length);
        if (text + static_cast<std::size_t>(length) <= size_) {
            __builtin_prefetch(bytes_ + text);
            __builtin_prefetch(bytes_ + text + static_cast<std::size_t>(length) - 1);
        }
    }
}

// Gives the words of the list from `first` to `end` whose level is at most max_level, and returns
// their count, or -1 for a bad range or number. The letters are packed `length` to a word without
// terminators, and each array needs room for end - first words. After -1 the arrays may hold words
// stored before the bad number was met.
long SignatureFile::read_words(std::uint32_t first, std::uint32_t end, int length, std::uint32_t max_level,
                               std::uint32_t* numbers, std::uint32_t* levels, char* letters) const
{
    if (length < 1 || length > MAX_DICTIONARY_LENGTH || first > end || end > word_count_)
        return -1;
    // The word numbers of a length are checked against its range, within
    // the words, so its letters lie within the file.
    const std::uint32_t of_length = u32(word_from_, 64 - static_cast<std::size_t>(length));
    const std::uint32_t past = u32(word_from_, 65 - static_cast<std::size_t>(length));
    const std::size_t size = static_cast<std::size_t>(length), text = text_from_[length];
    long read_count = 0;
    if (bytes_ != nullptr && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__) {
        // The mapped sections read in place, from places worked out once:
        // the stores to the lists given could otherwise be ours.
        const unsigned char* number_at = bytes_ + signature_words_ + 4 * std::size_t{first};
        const unsigned char* word_levels = bytes_ + word_level_;
        const unsigned char* words = bytes_ + text;
        for (std::uint32_t i = first; i < end; ++i, number_at += 4) {
            std::uint32_t w, level;
            std::memcpy(&w, number_at, sizeof w);
            if (w < of_length || w >= past)
                return -1;
            std::memcpy(&level, word_levels + 4 * std::size_t{w}, sizeof level);
            if (level > max_level)
                continue;
            numbers[read_count] = w;
            levels[read_count] = level;
            copy_letters(letters + static_cast<std::size_t>(read_count) * size,
                         words + std::size_t{w - of_length} * size, size);
            ++read_count;
        }
        return read_count;
    }
    // The same steps through u32 and read, for a file that is not in memory or a host of another
    // byte order.
    for (std::uint32_t i = first; i < end; ++i) {
        const std::uint32_t w = u32(signature_words_, i);
        if (w < of_length || w >= past)
            return -1;
        const std::uint32_t level = u32(word_level_, w);
        if (level > max_level)
            continue;
        numbers[read_count] = w;
        levels[read_count] = level;
        read(text + std::size_t{w - of_length} * size, letters + static_cast<std::size_t>(read_count) * size,
             size);
        ++read_count;
    }
    return read_count;
}

// Leaves `into` as it was when the number does not belong to the length. If the words of length 5
// start at number 120, word 123 lies 3 * 5 = 15 bytes into the text of that length.
bool SignatureFile::append_word(std::uint32_t w, int length, std::string& into) const
{
    if (length < 1 || length > MAX_DICTIONARY_LENGTH)
        return false;
    const std::uint32_t first = u32(word_from_, 64 - static_cast<std::size_t>(length));
    if (w < first || w >= u32(word_from_, 65 - static_cast<std::size_t>(length)))
        return false;
    const std::size_t at = into.size();
    into.resize(at + static_cast<std::size_t>(length));
    read(text_from_[length] + static_cast<std::size_t>(w - first) * static_cast<std::size_t>(length),
         &into[at], static_cast<std::size_t>(length));
    return true;
}

// Returns the number of the signature with exactly these counts, packed as the encoder packs them,
// or -1.
long SignatureFile::find(const std::uint64_t* counts) const
{
    const std::uint64_t mask = (std::uint64_t{1} << table_bits_) - 1;
    // Follows the encoder's probing from the same slot. The count of probes ends the search even
    // in a table without an empty slot.
    for (std::uint64_t h = signature_hash(counts) & mask, probes = 0; probes <= mask;
         h = (h + 1) & mask, ++probes) {
        const std::uint32_t entry = u32(table_, static_cast<std::size_t>(h));
        // An empty slot means the counts are absent, since the encoder would have used it. An
        // entry beyond the signatures also ends the search.
        if (entry == 0 || entry > signature_count_)
            return -1;
        std::uint64_t have[4];
        this->counts(entry - 1, have);
        // Different counts can share a slot or have been pushed along to it, so only a full
        // comparison decides.
        if (std::equal(have, have + 4, counts))
            return static_cast<long>(entry - 1);
    }
    return -1;
}
