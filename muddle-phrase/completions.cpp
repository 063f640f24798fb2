#include "completions.h"

#include <cstring>

bool Completions::find(const Packed& key, Record& record) const
{
    if (slots_ == nullptr)
        return false;
    for (std::size_t h = hash_of(key) & (SLOTS - 1);; h = (h + 1) & (SLOTS - 1)) {
        const Slot& slot = slots_[h];
        if (slot.key == key) {
            record = slot.record;
            return true;
        }
        if (slot.record.size == 0)
            return false;
    }
}

bool Completions::add(const Packed& key, const std::uint32_t* items, std::size_t size, Record& record)
{
    if (full_ || size == 0)
        return false;
    if (slots_ == nullptr) {
        // Zeroed pages are taken from the system as they are first used.
        slots_.reset(static_cast<Slot*>(std::calloc(SLOTS, sizeof(Slot))));
        items_.reset(static_cast<std::uint32_t*>(std::malloc(ROOM * sizeof(std::uint32_t))));
        if (slots_ == nullptr || items_ == nullptr) {
            slots_.reset();
            items_.reset();
            full_ = true;
            return false;
        }
    }
    if (size > ROOM - used_items_ || used_slots_ + 1 > SLOTS / 2) {
        full_ = true;
        return false;
    }
    record = {static_cast<std::uint32_t>(used_items_), static_cast<std::uint32_t>(size)};
    std::memcpy(items_.get() + used_items_, items, size * sizeof(std::uint32_t));
    used_items_ += size;
    ++used_slots_;
    std::size_t h = hash_of(key) & (SLOTS - 1);
    while (slots_[h].record.size != 0)
        h = (h + 1) & (SLOTS - 1);
    slots_[h] = {key, record};
    return true;
}

void Completions::clear()
{
    if (slots_ != nullptr && used_slots_ > 0)
        std::memset(static_cast<void*>(slots_.get()), 0, SLOTS * sizeof(Slot));
    used_slots_ = 0;
    used_items_ = 0;
    full_ = false;
}
