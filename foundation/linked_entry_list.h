// The building blocks of the fixed-capacity caches: a pool of list entries
// allocated once, and a doubly linked list of such entries that keeps its
// most recently used one at the head.
#pragma once

#include "foundation/ftypes.h"

#include <new>

namespace Malvor {
namespace Structures {

// One cache entry: its place in the recency list, its place in a hash
// chain, and the key and value it owns.
template <class K, class V>
struct LinkedEntry {
  LinkedEntry* previous = nullptr;
  LinkedEntry* next = nullptr;
  LinkedEntry* hashNext = nullptr;
  uint32 hash = 0;
  K* key = nullptr;
  V* value = nullptr;
};

// The entries of one cache, allocated in one block at construction and
// handed out from a free list, so that filling the cache allocates nothing
// for its entries.
template <class Entry>
class StaticListEntryPool {
 public:
  explicit StaticListEntryPool(uint32 capacity) : entries(new (std::nothrow) Entry[capacity]) {
    if (!entries) return;
    entryCount = capacity;
    for (uint32 i = 0; i < capacity; ++i) entries[i].next = i + 1 < capacity ? &entries[i + 1] : nullptr;
    freeList = capacity ? &entries[0] : nullptr;
  }
  ~StaticListEntryPool() { delete[] entries; }
  StaticListEntryPool(const StaticListEntryPool&) = delete;
  StaticListEntryPool& operator=(const StaticListEntryPool&) = delete;

  // The number of entries the pool holds (0 when its block could not be made).
  uint32 capacity() const { return entryCount; }

  // A cleared entry, or null when every entry is in use.
  Entry* take() {
    Entry* entry = freeList;
    if (!entry) return nullptr;
    freeList = entry->next;
    *entry = Entry();
    return entry;
  }
  void giveBack(Entry* entry) {
    *entry = Entry();
    entry->next = freeList;
    freeList = entry;
  }

 private:
  Entry* entries;
  Entry* freeList = nullptr;
  uint32 entryCount = 0;
};

// Entries in order of use: head is the most recently used, tail the least.
template <class Entry>
class LinkedEntryList {
 public:
  Entry* head() const { return first; }
  Entry* tail() const { return last; }

  void pushFront(Entry* entry) {
    entry->previous = nullptr;
    entry->next = first;
    if (first) first->previous = entry;
    first = entry;
    if (!last) last = entry;
  }
  void unlink(Entry* entry) {
    (entry->previous ? entry->previous->next : first) = entry->next;
    (entry->next ? entry->next->previous : last) = entry->previous;
    entry->previous = entry->next = nullptr;
  }
  void moveToFront(Entry* entry) {
    if (entry == first) return;
    unlink(entry);
    pushFront(entry);
  }

 private:
  Entry* first = nullptr;
  Entry* last = nullptr;
};

}  // namespace Structures
}  // namespace Malvor
