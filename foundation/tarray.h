// The foundation's growable array.
#pragma once

#include "foundation/tcontainer.h"

#include <cstdint>

namespace Malvor {

template <class T>
class TArrayBase : public TContainer<T> {
 public:
  // Growth step of a new array; kDoubling doubles instead.
  static constexpr int32 kDefaultDelta = 10;
  static constexpr int32 kDoubling = -1;

  TArrayBase() : delta(kDefaultDelta), used(0), data(nullptr) {}
  ~TArrayBase() override { delete[] data; }

  uint32 count() override { return uint32(used); }
  using TContainer<T>::remove;
  bool add(const T& element) override { return insertAt(insertIndex(element), element); }
  bool remove(const T& element) override {
    if (used == 0) return false;
    return removeAt(indexOf(element));
  }
  // Moves the later elements down and overwrites the freed last slot with
  // the null element, dropping what it held. The capacity stays.
  bool removeAt(int32 index) override {
    if (index < 0 || index >= used) return false;
    for (int32 i = index; i + 1 < used; ++i) data[i] = data[i + 1];
    data[used - 1] = this->nullElement;
    --used;
    return true;
  }
  void removeAll() override {
    for (int32 i = 0; i < used; ++i) data[i] = this->nullElement;
    used = 0;
  }
  T& at(int32 index) override { return (index < 0 || index >= used) ? this->nullElement : data[index]; }
  T& lookup(const T& element) override {
    int32 i = indexOf(element);
    return i < 0 ? this->nullElement : data[i];
  }
  bool contains(const T& element) override { return indexOf(element) >= 0; }
  uint32 occurrences(const T& element) override {
    uint32 n = 0;
    for (int32 i = 0; i < used; ++i)
      if (TEquality<T>::equal(data[i], element)) ++n;
    return n;
  }
  TIterator<T>* newIterator() override;

  // Where add puts a new element.
  virtual int32 insertIndex(const T& element) { return used; }
  // The first equal position, or -1.
  virtual int32 indexOf(const T& element) {
    for (int32 i = 0; i < used; ++i)
      if (TEquality<T>::equal(data[i], element)) return i;
    return -1;
  }

  // Inserts a copy of element at index (0..count). The copy is taken before
  // the array grows or moves, so element may be one of the array's own.
  // False, with the array unchanged, for a bad index, a growth step that
  // allows no growth (0 or below, other than kDoubling) or lack of memory.
  bool insertAt(int32 index, const T& element) {
    if (index < 0 || index > used) return false;
    T copy(element);
    if (uint32(used) >= this->totalElements && !grow()) return false;
    return placeAt(index, copy);
  }

  void setDelta(int32 step) { delta = step; }
  int32 getDelta() const { return delta; }

 protected:
  int32 delta;
  int32 used;
  T* data;

 private:
  bool grow() {
    const uint32 total = this->totalElements;
    uint64 capacity;
    if (delta > 0)
      capacity = uint64(total) + uint64(delta);
    else if (delta == kDoubling)
      capacity = total < 1 ? 10 : uint64(total) * 2;
    else
      return false;
    if (capacity > uint64(INT32_MAX) || capacity > SIZE_MAX / sizeof(T)) return false;
    T* block = new (std::nothrow) T[size_t(capacity)];
    if (!block) return false;
    for (int32 i = 0; i < used; ++i) block[i] = data[i];
    delete[] data;
    data = block;
    this->totalElements = uint32(capacity);
    return true;
  }

  bool placeAt(int32 index, const T& copy) {
    if (!data) return false;
    for (int32 i = used; i > index; --i) data[i] = data[i - 1];
    data[index] = copy;
    ++used;
    return true;
  }
};

template <class T>
class TArray : public TArrayBase<T> {
 public:
  ~TArray() override {}
  TContainer<T>* newInstance() override { return new (std::nothrow) TArray<T>(); }
  int32 indexOf(const T& element) override { return TArrayBase<T>::indexOf(element); }
};

template <class T>
class TArrayIterator : public TIterator<T> {
 public:
  explicit TArrayIterator(TContainer<T>* container) : container(container), position(0) {}
  bool done() override { return position < 0 || uint32(position) >= container->count(); }
  T& next() override {
    if (done()) return container->nullValue();
    return container->at(position++);
  }
  T& previous() override {
    if (done()) return container->nullValue();
    return container->at(position--);
  }
  T& current() override { return done() ? container->nullValue() : container->at(position); }
  void first() override { position = 0; }
  void last() override { position = int32(container->count()) - 1; }

 private:
  TContainer<T>* container;
  int32 position;
};

template <class T>
TIterator<T>* TArrayBase<T>::newIterator() {
  return new (std::nothrow) TArrayIterator<T>(this);
}

}  // namespace Malvor
