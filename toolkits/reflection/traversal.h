// Walks over a domain tree through the aggregates of each object's class.
#pragma once

#include "toolkits/reflection/aggregateprovider.h"
#include "toolkits/reflection/typetable.h"

namespace Malvor {
namespace Nev {

namespace Detail {
// The aggregates of object's class, found through its type identifier.
template <class T>
AggregateList<T> aggregatesOf(const T& object) {
  AggregateList<T> list;
  const IReflectedType* type = TypeTable::getReflectedType(object.getTypeId());
  if (type) Aggregates::getProvider<T>().getAggregates(list, type);
  return list;
}

// visit(child) for every child of parent, aggregate by aggregate; false as
// soon as an aggregate's walk stops.
template <class T, class Visit>
bool forEachChild(const T& parent, Visit&& visit) {
  AggregateList<T> aggregates = aggregatesOf(parent);
  for (uint32 i = 0; i < aggregates.getCount(); ++i)
    if (!aggregates.getAggregate(i)->forEach(&parent, std::function<bool(const T&)>(visit))) return false;
  return true;
}
}  // namespace Detail

// fn(root) on entering, the children's stack walks, fn(root) on leaving.
template <class T, class Fn>
bool applyStackTree(const T& root, Fn&& fn) {
  fn(root);
  if (!Detail::forEachChild(root, [&fn](const T& child) { return applyStackTree(child, fn); })) return false;
  fn(root);
  return true;
}

template <class T, class Fn>
bool applyDescendants(const T& root, Fn&& fn);

// Children before their parent: every descendant, then root.
template <class T, class Fn>
bool applySubTree(const T& root, Fn&& fn) {
  if (!applyDescendants(root, fn)) return false;
  fn(root);
  return true;
}

// Every descendant, children before their parent; root itself is not visited.
template <class T, class Fn>
bool applyDescendants(const T& root, Fn&& fn) {
  return Detail::forEachChild(root, [&fn](const T& child) { return applySubTree(child, fn); });
}

enum class Traversal : uint32 {
  kDirectChildren = 1,
  kSubTree = 2,
  kDescendants = 3,
  kStackTree = 4,
};

namespace Detail {
template <class T>
uint64 countTraversal(const T& root, Traversal order) {
  uint64 count = 0;
  auto add = [&count](const T&) {
    ++count;
    return true;
  };
  switch (order) {
    case Traversal::kDirectChildren:
      forEachChild(root, add);
      return count;
    case Traversal::kSubTree:
      applySubTree(root, add);
      return count;
    case Traversal::kDescendants:
      applyDescendants(root, add);
      return count;
    case Traversal::kStackTree:
      applyStackTree(root, add);
      return count;
  }
  return 1;
}
}  // namespace Detail

}  // namespace Nev
}  // namespace Malvor
