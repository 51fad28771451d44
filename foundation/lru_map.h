// A map of at most `capacity` entries that forgets its least recently used
// entry to make room. It owns its keys and values: they are handed over on
// insert and destroyed through the KD and VD policies when their entry is
// evicted or replaced, or the map destroyed.
#pragma once

#include "foundation/linked_entry_list.h"

#include <new>

namespace Malvor {
namespace Core {

// The ownership policy of heap objects made with new.
template <class T>
struct TReferenceDelete {
  static void destroy(T* object) { delete object; }
};

}  // namespace Core

namespace Structures {

// K needs `uint32 hash() const` and `bool operator==(const K&) const`.
template <class K, class V, class KD, class VD>
class LRUMap {
 public:
  explicit LRUMap(uint32 capacity) : pool(capacity) { growIndex(kInitialBuckets); }
  ~LRUMap() {
    while (Entry* entry = recency.head()) {
      recency.unlink(entry);
      destroyContents(entry);
    }
    delete[] buckets;
  }
  LRUMap(const LRUMap&) = delete;
  LRUMap& operator=(const LRUMap&) = delete;

  uint32 capacity() const { return pool.capacity(); }
  uint32 count() const { return entryCount; }

  // The value stored for key (still owned by the map), or null. A hit
  // becomes the most recently used entry.
  V* lookup(const K& key) {
    Entry* entry = find(key, key.hash());
    if (!entry) return nullptr;
    recency.moveToFront(entry);
    return entry->value;
  }

  // Takes over key and value. A key already present keeps its entry, which
  // gets the new value (the old value and the new key are destroyed). A map
  // whose pool or index could not be made destroys both at once.
  void insert(K* key, V* value) {
    if (!buckets || pool.capacity() == 0) {
      KD::destroy(key);
      VD::destroy(value);
      return;
    }
    uint32 hash = key->hash();
    if (Entry* existing = find(*key, hash)) {
      VD::destroy(existing->value);
      existing->value = value;
      KD::destroy(key);
      recency.moveToFront(existing);
      return;
    }
    if (entryCount == pool.capacity() && entryCount > 0) evict(recency.tail());
    Entry* entry = pool.take();
    entry->key = key;
    entry->value = value;
    entry->hash = hash;
    recency.pushFront(entry);
    if (entryCount + 1 > bucketCount) growIndex(bucketCount * 2);
    link(entry);
    ++entryCount;
  }

 private:
  using Entry = LinkedEntry<K, V>;
  static constexpr uint32 kInitialBuckets = 8;

  Entry* find(const K& key, uint32 hash) const {
    if (!buckets) return nullptr;
    for (Entry* e = buckets[hash % bucketCount]; e; e = e->hashNext)
      if (e->hash == hash && *e->key == key) return e;
    return nullptr;
  }
  void link(Entry* entry) {
    Entry*& bucket = buckets[entry->hash % bucketCount];
    entry->hashNext = bucket;
    bucket = entry;
  }
  void unlinkFromIndex(Entry* entry) {
    for (Entry** at = &buckets[entry->hash % bucketCount]; *at; at = &(*at)->hashNext) {
      if (*at == entry) {
        *at = entry->hashNext;
        return;
      }
    }
  }
  void evict(Entry* entry) {
    recency.unlink(entry);
    unlinkFromIndex(entry);
    destroyContents(entry);
    pool.giveBack(entry);
    --entryCount;
  }
  static void destroyContents(Entry* entry) {
    KD::destroy(entry->key);
    VD::destroy(entry->value);
  }
  // Keeps the load factor at most 1.0; when the larger index cannot be made
  // the chains simply grow longer.
  void growIndex(uint32 newCount) {
    Entry** grown = new (std::nothrow) Entry*[newCount]();
    if (!grown) return;
    Entry** old = buckets;
    uint32 oldCount = bucketCount;
    buckets = grown;
    bucketCount = newCount;
    for (uint32 i = 0; i < oldCount; ++i) {
      for (Entry* e = old[i]; e;) {
        Entry* next = e->hashNext;
        link(e);
        e = next;
      }
    }
    delete[] old;
  }

  StaticListEntryPool<Entry> pool;
  LinkedEntryList<Entry> recency;
  Entry** buckets = nullptr;
  uint32 bucketCount = 0;
  uint32 entryCount = 0;
};

}  // namespace Structures
}  // namespace Malvor
