// A table from short names to values for look-ups on hot paths: one hash and
// usually one comparison per look-up, with no call into the C library (whose
// memcmp costs a call for every comparison of a few bytes).
#pragma once

#include "foundation/ftypes.h"

#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Malvor {
namespace Core {

// Whether two texts hold the same bytes.
inline bool sameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  size_t i = 0;
  for (; i + 8 <= a.size(); i += 8) {
    uint64 x, y;
    std::memcpy(&x, a.data() + i, 8);
    std::memcpy(&y, b.data() + i, 8);
    if (x != y) return false;
  }
  for (; i < a.size(); ++i)
    if (a[i] != b[i]) return false;
  return true;
}

// Byte-wise order of two texts (as unsigned bytes, a prefix first).
inline bool textLess(std::string_view a, std::string_view b) {
  const size_t common = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < common; ++i)
    if (a[i] != b[i]) return uint8(a[i]) < uint8(b[i]);
  return a.size() < b.size();
}

// Names are copied in; setting a name again replaces its value. Filled
// while a domain or format is set up, then only read: look-ups from several
// threads are safe once filling has ended.
template <class V>
class NameIndex {
 public:
  // May throw std::bad_alloc, leaving the index as it was.
  void set(std::string_view name, V value) {
    const uint64 hash = hashOf(name);
    if (Entry* found = lookup(name, hash)) {
      found->value = std::move(value);
      return;
    }
    entries.reserve(entries.size() + 1);
    if ((entries.size() + 1) * 2 > slots.size()) rehash(slots.empty() ? 16 : slots.size() * 2);
    entries.push_back(Entry{std::string(name), hash, std::move(value)});
    place(uint32(entries.size() - 1));
  }

  // The value of name, or null.
  const V* find(std::string_view name) const {
    const Entry* found = const_cast<NameIndex*>(this)->lookup(name, hashOf(name));
    return found ? &found->value : nullptr;
  }

  size_t size() const { return entries.size(); }

 private:
  struct Entry {
    std::string name;
    uint64 hash;
    V value;
  };

  // Eight bytes a step, mixed by multiplication; the last bytes are read as
  // one word that may overlap the ones before. The length counts too.
  static uint64 hashOf(std::string_view name) {
    constexpr uint64 kMultiplier = 0x9E3779B97F4A7C15ull;
    const char* const data = name.data();
    const size_t size = name.size();
    uint64 hash = size * kMultiplier;
    uint64 last = 0;
    if (size >= 8) {
      for (size_t at = 0; at + 8 < size; at += 8) {
        uint64 word;
        std::memcpy(&word, data + at, 8);
        hash = (hash ^ word) * kMultiplier;
        hash ^= hash >> 29;
      }
      std::memcpy(&last, data + size - 8, 8);
    } else if (size >= 4) {
      uint32 low, high;
      std::memcpy(&low, data, 4);
      std::memcpy(&high, data + size - 4, 4);
      last = uint64(high) << 32 | low;
    } else if (size > 0) {
      last = uint64(uint8(data[0])) | uint64(uint8(data[size / 2])) << 8 | uint64(uint8(data[size - 1])) << 16;
    }
    hash = (hash ^ last) * kMultiplier;
    return hash ^ (hash >> 32);
  }

  Entry* lookup(std::string_view name, uint64 hash) {
    if (slots.empty()) return nullptr;
    const size_t mask = slots.size() - 1;
    for (size_t at = size_t(hash) & mask;; at = (at + 1) & mask) {
      const uint32 slot = slots[at];
      if (slot == 0) return nullptr;
      Entry& entry = entries[slot - 1];
      if (entry.hash == hash && sameText(entry.name, name)) return &entry;
    }
  }

  // Slots hold an entry's index plus one; 0 marks a free slot. At most half
  // are used, so a probe always ends.
  void place(uint32 index) {
    const size_t mask = slots.size() - 1;
    size_t at = size_t(entries[index].hash) & mask;
    while (slots[at] != 0) at = (at + 1) & mask;
    slots[at] = index + 1;
  }

  void rehash(size_t count) {
    std::vector<uint32> fresh(count, 0);
    slots.swap(fresh);
    for (uint32 i = 0; i < entries.size(); ++i) place(i);
  }

  std::vector<Entry> entries;
  std::vector<uint32> slots;
};

}  // namespace Core
}  // namespace Malvor
