// The toolkits' raw growable array: elements live in one heap block that is
// grown by a policy (Core::policy::buffer) and moved bitwise when it grows or
// when elements are inserted or erased. Suitable for element types that may
// be relocated by a plain memory copy: numbers, characters, plain pointers
// and IPtr.
#pragma once

#include "foundation/buffer_policy.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <utility>

namespace Malvor {
namespace Structures {

template <class T, class GrowPolicy>
class vector {
 public:
  using value_type = T;

  vector() = default;
  vector(const vector& other) {
    if (other.count() && setCapacityInBytes(other.sizeBytes)) {
      for (const T& e : other) new (end()) T(e), sizeBytes += sizeof(T);
    }
  }
  vector(vector&& other) noexcept : block(other.block), sizeBytes(other.sizeBytes), capacityBytes(other.capacityBytes) {
    other.block = nullptr;
    other.sizeBytes = other.capacityBytes = 0;
  }
  vector& operator=(const vector& other) {
    if (this != &other) {
      vector copy(other);
      swap(copy);
    }
    return *this;
  }
  vector& operator=(vector&& other) noexcept {
    vector moved(std::move(other));
    swap(moved);
    return *this;
  }
  ~vector() {
    clear();
    std::free(block);
  }

  void swap(vector& other) noexcept {
    std::swap(block, other.block);
    std::swap(sizeBytes, other.sizeBytes);
    std::swap(capacityBytes, other.capacityBytes);
  }

  T* data() { return static_cast<T*>(block); }
  const T* data() const { return static_cast<const T*>(block); }
  // Number of elements.
  uint64 count() const { return sizeBytes / sizeof(T); }
  uint64 size() const { return count(); }
  bool empty() const { return sizeBytes == 0; }
  // Bytes in use and bytes allocated.
  uint64 sizeInBytes() const { return sizeBytes; }
  uint64 capacityInBytes() const { return capacityBytes; }

  T& operator[](uint64 i) { return data()[i]; }
  const T& operator[](uint64 i) const { return data()[i]; }
  T* begin() { return data(); }
  T* end() { return data() + count(); }
  const T* begin() const { return data(); }
  const T* end() const { return data() + count(); }

  // Makes room for `bytes` bytes by the growth policy. False (and nothing
  // changed) when the block cannot be allocated.
  bool growToBytes(uint64 bytes) {
    if (bytes <= capacityBytes) return true;
    return setCapacityInBytes(GrowPolicy::nextCapacity(bytes, capacityBytes, sizeof(T)));
  }
  // Reallocates the block to exactly `bytes` bytes (never below the bytes in
  // use). False (and nothing changed) when that fails.
  bool setCapacityInBytes(uint64 bytes) {
    if (bytes < sizeBytes) bytes = sizeBytes;
    if (bytes == capacityBytes) return true;
    if (bytes > uint64(PTRDIFF_MAX)) return false;
    void* grown = block ? std::realloc(block, size_t(bytes)) : std::malloc(size_t(bytes));
    if (!grown && bytes) return false;
    block = grown;
    capacityBytes = bytes;
    return true;
  }

  // Appends a copy of element (which may be one of this vector's own).
  bool push_back(const T& element) { return insert(count(), element); }

  // Inserts a copy of element at index (0 <= index <= count()). The copy is
  // taken before the block moves, so an element of this vector is safe.
  bool insert(uint64 index, const T& element) {
    if (index > count() || sizeBytes > uint64(PTRDIFF_MAX) - sizeof(T)) return false;
    T copy(element);
    if (!growToBytes(sizeBytes + sizeof(T))) return false;
    T* slot = data() + index;
    std::memmove(static_cast<void*>(slot + 1), static_cast<const void*>(slot), size_t((count() - index) * sizeof(T)));
    new (slot) T(std::move(copy));
    sizeBytes += sizeof(T);
    return true;
  }

  // Inserts element at index, taking it over: no copy is made (for counted
  // pointers, no count changes hands). On failure element is left as it was.
  bool insert(uint64 index, T&& element) {
    // One of this vector's own elements would move with the block: copy it.
    const std::less<const T*> before;
    if (count() > 0 && !before(&element, data()) && before(&element, data() + count()))
      return insert(index, static_cast<const T&>(element));
    if (index > count() || sizeBytes > uint64(PTRDIFF_MAX) - sizeof(T)) return false;
    if (!growToBytes(sizeBytes + sizeof(T))) return false;
    T* slot = data() + index;
    std::memmove(static_cast<void*>(slot + 1), static_cast<const void*>(slot), size_t((count() - index) * sizeof(T)));
    new (slot) T(std::move(element));
    sizeBytes += sizeof(T);
    return true;
  }

  // Destroys the element at index and closes the gap. False when index is
  // out of range.
  bool erase(uint64 index) {
    if (index >= count()) return false;
    T* slot = data() + index;
    slot->~T();
    std::memmove(static_cast<void*>(slot), static_cast<const void*>(slot + 1), size_t((count() - index - 1) * sizeof(T)));
    sizeBytes -= sizeof(T);
    return true;
  }

  // Gives the vector newCount elements: new ones are value-initialised (zero
  // for numbers, null for pointers), surplus ones destroyed from the last.
  // False (and nothing changed) when the block cannot grow.
  bool resize(uint64 newCount) {
    if (newCount > uint64(PTRDIFF_MAX) / sizeof(T)) return false;
    uint64 old = count();
    if (newCount > old) {
      if (!growToBytes(newCount * sizeof(T))) return false;
      for (uint64 i = old; i < newCount; ++i) new (data() + i) T();
    } else {
      for (uint64 i = old; i > newCount; --i) data()[i - 1].~T();
    }
    sizeBytes = newCount * sizeof(T);
    return true;
  }

  // Destroys every element from the last to the first; the block stays.
  void clear() {
    for (uint64 i = count(); i > 0; --i) data()[i - 1].~T();
    sizeBytes = 0;
  }

 private:
  void* block = nullptr;
  uint64 sizeBytes = 0;
  uint64 capacityBytes = 0;
};

}  // namespace Structures
}  // namespace Malvor
