// A checked downcast that remembers its answers. The run-time type search
// compares class names, which costs more than the rest of placing a child
// when a reader places many small objects into one list.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <typeinfo>

namespace Malvor {
namespace Nev {

// For each most-derived class (and place of the T part in it) the first
// successful cast stores where the Child part lies; later objects of that
// class take the stored offset. A slot is written once and then only read,
// so casts on several threads need no lock; a full table only means that
// further classes are cast without memory.
template <class T, class Child>
class DowncastCache {
 public:
  Child* cast(T* object) const {
    if (!object) return nullptr;
    const std::type_info* type = &typeid(*object);
    char* const at = reinterpret_cast<char*>(object);
    const std::ptrdiff_t top = at - static_cast<char*>(dynamic_cast<void*>(object));
    const std::size_t first = (reinterpret_cast<std::uintptr_t>(type) >> 4) % kSlots;
    for (std::size_t i = 0; i < kSlots; ++i) {
      const Slot& slot = slots[(first + i) % kSlots];
      const std::type_info* held = slot.type.load(std::memory_order_acquire);
      if (!held) break;
      if (held == type && slot.top == top) return reinterpret_cast<Child*>(at + slot.offset);
    }
    Child* typed = dynamic_cast<Child*>(object);
    if (typed) remember(first, type, top, reinterpret_cast<char*>(typed) - at);
    return typed;
  }

 private:
  static constexpr std::size_t kSlots = 64;

  struct Slot {
    std::atomic<bool> claimed{false};
    std::atomic<const std::type_info*> type{nullptr};  // set last: the slot is then complete
    std::ptrdiff_t top = 0;
    std::ptrdiff_t offset = 0;
  };

  void remember(std::size_t first, const std::type_info* type, std::ptrdiff_t top, std::ptrdiff_t offset) const {
    for (std::size_t i = 0; i < kSlots; ++i) {
      Slot& slot = slots[(first + i) % kSlots];
      bool expected = false;
      if (!slot.claimed.compare_exchange_strong(expected, true, std::memory_order_acq_rel)) continue;
      slot.top = top;
      slot.offset = offset;
      slot.type.store(type, std::memory_order_release);
      return;
    }
  }

  mutable Slot slots[kSlots];
};

}  // namespace Nev
}  // namespace Malvor
