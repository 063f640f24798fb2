/*
 * Stores records in a hash table with linear probing over one shared run of items. add() appends a
 * record's key, when keys are kept, and its items, then fills a slot; find() walks the slots in
 * the same order. A record is only an offset and a size, so clear() makes those given out before
 * stale.
 */
#include "completions.h"

#include <cstring>

bool Completions::find(std::uint64_t code, const Packed& key, Record& record) const
{
    if (slots_ == nullptr)
        return false;
    for (std::size_t h = slot_of(code);; h = (h + 1) & (slot_count_ - 1)) {
        const Slot& slot = slots_[h];
        // Size 0 marks a free slot, and as add() fills at most half of the slots, every probe
        // ends.
        if (slot.record.size == 0)
            return false;
        if (slot.code == code &&
            (key_items_ == 0 ||
             std::memcmp(items_.get() + slot.record.offset - KEY_ITEMS, &key, sizeof(Packed)) == 0)) {
            record = slot.record;
            return true;
        }
    }
}

bool Completions::add(std::uint64_t code, const Packed& key, const std::uint32_t* items, std::size_t size,
                      Record& record)
{
    if (full_ || size == 0)
        return false;
    if (slots_ == nullptr) {
        // Zeroed pages are taken from the system as they are first used.
        slots_.reset(static_cast<Slot*>(std::calloc(slot_count_, sizeof(Slot))));
        items_.reset(static_cast<std::uint32_t*>(std::malloc(room_ * sizeof(std::uint32_t))));
        if (slots_ == nullptr || items_ == nullptr) {
            slots_.reset();
            items_.reset();
            full_ = true;
            return false;
        }
    }
    // With room for 64 items there are 8 slots, so a fifth record is refused even if its items
    // would fit.
    if (key_items_ + size > room_ - used_items_ || used_slots_ + 1 > slot_count_ / 2) {
        full_ = true;
        return false;
    }
    if (key_items_ != 0) {
        std::memcpy(items_.get() + used_items_, &key, sizeof(Packed));
        used_items_ += KEY_ITEMS;
    }
    record = {static_cast<std::uint32_t>(used_items_), static_cast<std::uint32_t>(size)};
    std::memcpy(items_.get() + used_items_, items, size * sizeof(std::uint32_t));
    used_items_ += size;
    ++used_slots_;
    std::size_t h = slot_of(code);
    while (slots_[h].record.size != 0)
        h = (h + 1) & (slot_count_ - 1);
    slots_[h] = {code, record};
    return true;
}

void Completions::clear()
{
    // The items need no wiping, since no slot points to them any more.
    if (slots_ != nullptr && used_slots_ > 0)
        std::memset(static_cast<void*>(slots_.get()), 0, slot_count_ * sizeof(Slot));
    used_slots_ = 0;
    used_items_ = 0;
    full_ = false;
}
