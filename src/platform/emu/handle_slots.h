// The handle values of one kind of emulated object: a base of its own plus
// four times a slot, as Windows hands out handle values in steps of four, so
// a handle of one kind is never taken for another. A freed slot is used
// again. Entry is the slot's record; Free tells a free slot.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/platform.h"

namespace emu {

template <typename Entry, uintptr_t Base, bool (*Free)(const Entry&)>
class HandleSlots {
 public:
  plat::Handle Add(const Entry& entry) {
    size_t slot = 0;
    while (slot < entries_.size() && !Free(entries_[slot])) ++slot;
    if (slot == entries_.size()) {
      entries_.push_back(entry);
    } else {
      entries_[slot] = entry;
    }
    return reinterpret_cast<plat::Handle>(Base + slot * 4);
  }

  // The entry a handle stands for; nullptr for a value of another kind or
  // a slot that is free.
  Entry* Find(plat::Handle handle) {
    const auto value = reinterpret_cast<uintptr_t>(handle);
    if (value < Base || (value - Base) % 4 != 0) return nullptr;
    const size_t slot = (value - Base) / 4;
    if (slot >= entries_.size() || Free(entries_[slot])) return nullptr;
    return &entries_[slot];
  }

  const std::vector<Entry>& Entries() const { return entries_; }

 private:
  std::vector<Entry> entries_;
};

}  // namespace emu
