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
  for (size_t i = 0; i < a.size(); ++i)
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

  // Eight bytes a step, mixed by multiplication; the length counts too, so
  // that names padded with zero bytes differ.
  static uint64 hashOf(std::string_view name) {
    constexpr uint64 kMultiplier = 0x9E3779B97F4A7C15ull;
    uint64 hash = name.size() * kMultiplier;
    size_t at = 0;
    for (; at + 8 <= name.size(); at += 8) {
      uint64 word;
      std::memcpy(&word, name.data() + at, 8);
      hash = (hash ^ word) * kMultiplier;
      hash ^= hash >> 29;
    }
    uint64 tail = 0;
    for (size_t i = at; i < name.size(); ++i) tail |= uint64(uint8(name[i])) << (8 * (i - at));
    hash = (hash ^ tail) * kMultiplier;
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
