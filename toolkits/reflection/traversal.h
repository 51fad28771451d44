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
}  // namespace Detail

// fn(root) on entering, the children's stack walks, fn(root) on leaving.
template <class T, class Fn>
bool applyStackTree(const T& root, Fn&& fn) {
  fn(root);
  AggregateList<T> aggregates = Detail::aggregatesOf(root);
  for (uint32 i = 0; i < aggregates.getCount(); ++i) {
    const bool walked = aggregates.getAggregate(i)->forEach(
        &root, std::function<bool(const T&)>([&fn](const T& child) { return applyStackTree(child, fn); }));
    if (!walked) return false;
  }
  fn(root);
  return true;
}

// Children before their parent: every descendant, then root.
template <class T, class Fn>
bool applySubTree(const T& root, Fn&& fn) {
  AggregateList<T> aggregates = Detail::aggregatesOf(root);
  for (uint32 i = 0; i < aggregates.getCount(); ++i) {
    const bool walked = aggregates.getAggregate(i)->forEach(
        &root, std::function<bool(const T&)>([&fn](const T& child) { return applySubTree(child, fn); }));
    if (!walked) return false;
  }
  fn(root);
  return true;
}

// Every descendant, children before their parent; root itself is not visited.
template <class T, class Fn>
bool applyDescendants(const T& root, Fn&& fn) {
  AggregateList<T> aggregates = Detail::aggregatesOf(root);
  for (uint32 i = 0; i < aggregates.getCount(); ++i) {
    const bool walked = aggregates.getAggregate(i)->forEach(
        &root, std::function<bool(const T&)>([&fn](const T& child) { return applySubTree(child, fn); }));
    if (!walked) return false;
  }
  return true;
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
    case Traversal::kDirectChildren: {
      AggregateList<T> aggregates = aggregatesOf(root);
      for (uint32 i = 0; i < aggregates.getCount(); ++i)
        aggregates.getAggregate(i)->forEach(&root, std::function<bool(const T&)>(add));
      return count;
    }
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
