// The abstract container of the foundation's lists and arrays and the
// iterator that walks them. All containers of one element type share this
// interface, so code can work on any of them through TContainer<T>.
#pragma once

#include "foundation/fstring.h"

#include <new>

namespace Malvor {

// When two elements are equal for the containers' searches: by == where the
// type has it, String by a case-sensitive compare. A type without equality
// (a saved drawing state, say) is never equal to anything, so its searches
// find nothing.
template <class T>
struct TEquality {
  static bool equal(const T& a, const T& b) {
    if constexpr (requires { a == b; })
      return a == b;
    else
      return false;
  }
};

template <>
struct TEquality<String> {
  static bool equal(const String& a, const String& b) { return a.compare(b, kCaseSensitive) == 0; }
};

template <class T>
class TIterator {
 public:
  virtual ~TIterator() {}
  // True when the iterator stands on no element.
  virtual bool done() = 0;
  // The current element, then steps forward; the container's null element
  // (and no step) when done.
  virtual T& next() = 0;
  // The current element, then steps back; the null element when done.
  virtual T& previous() = 0;
  virtual T& current() = 0;
  virtual void first() = 0;
  virtual void last() = 0;
};

template <class T>
class TContainer {
 public:
  TContainer() : nullElement(), totalElements(0) {}
  TContainer(const TContainer&) = delete;
  TContainer& operator=(const TContainer&) = delete;
  virtual ~TContainer() {}

  // A new empty container of the same kind, owned by the caller.
  virtual TContainer* newInstance() = 0;
  virtual uint32 count() = 0;
  virtual bool isEmpty() { return count() == 0; }
  // Arrays: the allocated capacity; lists: the number of elements.
  virtual uint32 total() { return totalElements; }
  // Adds a copy of element. False (container unchanged) when out of memory.
  virtual bool add(const T& element) = 0;
  // Removes the first element equal to the iterator's current one; false
  // when the iterator stands on nothing.
  virtual bool remove(TIterator<T>& iterator) {
    if (iterator.done()) return false;
    return remove(iterator.current());
  }
  // Removes the first equal element; false when there is none.
  virtual bool remove(const T& element) = 0;
  virtual bool removeAt(int32 index) = 0;
  virtual void removeAll() = 0;
  // The element at index, or the null element when out of range.
  virtual T& at(int32 index) {
    TIterator<T>* it = newIterator();
    T* found = &nullElement;
    for (int32 i = 0; it && !it->done(); ++i) {
      T& e = it->next();
      if (i == index) {
        found = &e;
        break;
      }
    }
    delete it;
    return *found;
  }
  // The first equal element, or the null element.
  virtual T& lookup(const T& element) {
    TIterator<T>* it = newIterator();
    T* found = &nullElement;
    while (it && !it->done()) {
      T& e = it->next();
      if (TEquality<T>::equal(e, element)) {
        found = &e;
        break;
      }
    }
    delete it;
    return *found;
  }
  virtual bool contains(const T& element) { return occurrences(element) > 0; }
  virtual uint32 occurrences(const T& element) {
    TIterator<T>* it = newIterator();
    uint32 n = 0;
    while (it && !it->done())
      if (TEquality<T>::equal(it->next(), element)) ++n;
    delete it;
    return n;
  }
  // A new iterator on the first element, owned by the caller (null when out
  // of memory). It must not outlive the container or a change to it.
  virtual TIterator<T>* newIterator() = 0;

  // The element that accessors answer when they find nothing.
  T& nullValue() { return nullElement; }

 protected:
  T nullElement;
  uint32 totalElements;
};

}  // namespace Malvor
