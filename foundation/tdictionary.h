// A map from keys to values kept as a doubly linked list of pairs in
// insertion order.
#pragma once

#include "foundation/tdlinkedlist.h"

namespace Malvor {

// A key and its value; equal when the keys are equal (the value is not
// compared).
template <class K, class V>
struct TAssociation {
  TAssociation() : key(), value() {}
  TAssociation(const K& key, const V& value) : key(key), value(value) {}
  // An association to search with: the key alone.
  explicit TAssociation(const K& key) : key(key), value() {}

  bool operator==(const TAssociation& other) const { return TEquality<K>::equal(key, other.key); }

  K key;
  V value;
};

// Looked up with an association holding the wanted key: lookup answers the
// stored pair, or the null pair (empty key, empty value) when none has it.
template <class K, class V>
class TDictionary : public TDLinkedList<TAssociation<K, V>> {
 public:
  TContainer<TAssociation<K, V>>* newInstance() override { return new (std::nothrow) TDictionary<K, V>(); }
};

}  // namespace Malvor
