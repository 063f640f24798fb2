#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "index.h"

// What one thread's search found for remainders it met where a step starts
// a new bucket (so no index bound applies, and the lines are the same
// wherever the remainder is reached), so that a remainder met again is
// replayed instead of searched. Each remainder's record is a run of items
// in the order the search found them; an item is a header, then the
// signatures of its steps, then, for a reference, the offset and size of
// the record of the remainder those steps leave:
//
//   header = steps (at most STEPS) | REFERENCE when the item goes on with
//            another record
//
// A record is looked up by a code of its remainder: with exact codes (as
// a RemainderCode is, never zero), by the code alone; else by a hash of
// its key, the key itself kept just before the record's items. The table
// holds only the code, so that a slot takes a quarter of a cache line.
//
// Bounded: a record that does not fit is not kept, and once full the
// table is emptied only by clear(), so that records that refer to each
// other go together. Its memory is taken at the first add().
class Completions {
  public:
    static constexpr std::uint32_t REFERENCE = 1 << 8;
    static constexpr std::uint32_t STEPS = REFERENCE - 1;

    struct Record {
        std::uint32_t offset = 0, size = 0;
    };

    // The key of `remainder` with `words_left` words: lanes 26 to 31 are
    // free, so the number fits beside the letters.
    static Packed key(const Packed& remainder, int words_left)
    {
        Packed k = remainder;
        k.w[3] |= static_cast<std::uint64_t>(words_left) << 48;
        return k;
    }

    // The code of `key` in a table without exact codes.
    static std::uint64_t hash(const Packed& key) { return hash_of(key); }

    // Room for records of `room` items in all (a power of two, at least
    // 64), keys included; `exact` when the codes of records tell their
    // remainders apart.
    Completions(std::size_t room, bool exact)
        : room_(room), slot_count_(room / 8), shift_(64 - __builtin_ctzll(slot_count_)),
          key_items_(exact ? 0 : KEY_ITEMS)
    {
    }

    std::size_t room() const { return room_; }

    // Whether the record of code `code`, and `key` without exact codes, is
    // held; if so, it is in `record`.
    bool find(std::uint64_t code, const Packed& key, Record& record) const;
    // Asks for the slot where find() of code `code` starts.
    [[gnu::always_inline]] void ask_for_slot(std::uint64_t code) const
    {
        if (slots_ != nullptr)
            __builtin_prefetch(slots_.get() + slot_of(code));
    }
    // Once that slot has come: asks for the start of the record it holds
    // (its key, without exact codes), if it may be the one of `code`.
    [[gnu::always_inline]] void ask_for_record(std::uint64_t code) const
    {
        if (slots_ == nullptr)
            return;
        const Slot& slot = slots_[slot_of(code)];
        if (slot.code == code && slot.record.size != 0)
            __builtin_prefetch(items_.get() + slot.record.offset - key_items_);
    }
    // Keeps `size` items (at least one) at `items` as the record of code
    // `code` (and `key`), not held yet; false if there is no room, and the
    // table is then full().
    bool add(std::uint64_t code, const Packed& key, const std::uint32_t* items, std::size_t size,
             Record& record);
    bool full() const { return full_; }
    void clear();

    const std::uint32_t* items(const Record& record) const { return items_.get() + record.offset; }

  private:
    static constexpr std::size_t KEY_ITEMS = sizeof(Packed) / sizeof(std::uint32_t);

    struct Slot {
        std::uint64_t code;
        Record record; // size 0: none
    };

    std::size_t slot_of(std::uint64_t code) const
    {
        return static_cast<std::size_t>((code * 0x9E3779B97F4A7C15ULL) >> shift_);
    }

    struct Free {
        void operator()(void* p) const { std::free(p); }
    };

    std::size_t room_, slot_count_;
    int shift_;
    std::size_t key_items_; // 0 with exact codes
    std::unique_ptr<Slot[], Free> slots_;
    std::unique_ptr<std::uint32_t[], Free> items_;
    std::size_t used_slots_ = 0, used_items_ = 0;
    bool full_ = false;
};
