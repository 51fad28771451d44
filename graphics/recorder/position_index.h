// Positions in a resource table by the object held there, so that interning
// does not search the table. Open addressing over the positions themselves:
// a slot holds a position (plus one; zero is empty) and the table answers
// which object sits there, so the index costs eight bytes a slot and no
// allocation per entry. Objects made one after another sit side by side in
// memory and land in neighbouring slots, so interning many new objects walks
// the index in order instead of at random.
#pragma once

#include "foundation/ftypes.h"

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

namespace Malvor {
namespace Graphics {
namespace Recorder {

class PositionIndex {
 public:
  static constexpr uint64 kNotFound = ~uint64(0);

  PositionIndex() = default;
  PositionIndex(const PositionIndex&) = delete;
  PositionIndex& operator=(const PositionIndex&) = delete;
  ~PositionIndex() { delete[] slots; }

  // keyAt(position) answers the object at a position of the table (null is
  // an object like any other).

  // The position of key; kNotFound when the index has none.
  template <class KeyAt>
  uint64 find(const void* key, KeyAt&& keyAt) const {
    if (!slots) return kNotFound;
    for (uint64 slot = home(key);; slot = (slot + 1) & mask) {
      const uint64 held = slots[slot];
      if (!held) return kNotFound;
      if (keyAt(held - 1) == key) return held - 1;
    }
  }

  // Notes position as key's (key is not in the index yet; keyAt answers for
  // every position noted so far). False when room cannot be made; the index
  // is then as it was.
  template <class KeyAt>
  bool insert(const void* key, uint64 position, KeyAt&& keyAt) {
    if ((used + 1) * 4 > (mask + 1) * 3 && !grow(keyAt)) return false;
    place(key, position);
    ++used;
    return true;
  }

  // Takes key out (nothing happens when it is not in).
  template <class KeyAt>
  void erase(const void* key, KeyAt&& keyAt) {
    if (!slots) return;
    uint64 slot = home(key);
    for (;; slot = (slot + 1) & mask) {
      if (!slots[slot]) return;
      if (keyAt(slots[slot] - 1) == key) break;
    }
    // Moves later entries of the run back into the hole where their home
    // allows, so that no search stops early at it.
    uint64 hole = slot;
    for (uint64 next = (hole + 1) & mask; slots[next]; next = (next + 1) & mask) {
      const uint64 wanted = home(keyAt(slots[next] - 1));
      // The entry stays when its home lies after the hole, up to itself.
      const bool stays = hole <= next ? (hole < wanted && wanted <= next) : (hole < wanted || wanted <= next);
      if (stays) continue;
      slots[hole] = slots[next];
      hole = next;
    }
    slots[hole] = 0;
    --used;
  }

  // Forgets every entry; the slots stay for the next recording.
  void clear() {
    for (uint64 i = 0; slots && i <= mask; ++i) slots[i] = 0;
    used = 0;
  }

 private:
  static constexpr uint64 kFirstSlots = 16;

  // The objects are interfaces, eight-byte aligned, so that two of them
  // never share the address bits above the lowest three: neighbours get
  // neighbouring homes, and no run of homes holds more than one object each.
  // The higher bits are folded in, so that objects far apart rarely share a
  // home.
  uint64 home(const void* key) const {
    uint64 bits = uint64(reinterpret_cast<uintptr_t>(key)) >> 3;
    uint64 hash = 0;
    for (; bits; bits >>= shift) hash ^= bits;
    return hash & mask;
  }

  void place(const void* key, uint64 position) {
    uint64 slot = home(key);
    while (slots[slot]) slot = (slot + 1) & mask;
    slots[slot] = position + 1;
  }

  template <class KeyAt>
  bool grow(KeyAt&& keyAt) {
    const uint64 count = slots ? (mask + 1) * 2 : kFirstSlots;
    uint64* grown = new (std::nothrow) uint64[size_t(count)]();
    if (!grown) return false;
    uint64* old = std::exchange(slots, grown);
    const uint64 oldCount = old ? mask + 1 : 0;
    mask = count - 1;
    shift = 0;
    while ((uint64(1) << shift) < count) ++shift;
    for (uint64 i = 0; i < oldCount; ++i)
      if (old[i]) place(keyAt(old[i] - 1), old[i] - 1);
    delete[] old;
    return true;
  }

  uint64* slots = nullptr;
  uint64 mask = 0;
  // log2 of the slot count: how far the folded bits move.
  uint32 shift = 64;
  uint64 used = 0;
};

}  // namespace Recorder
}  // namespace Graphics
}  // namespace Malvor
