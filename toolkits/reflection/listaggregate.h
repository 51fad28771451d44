// The list and single aggregates over members of an owner class.
#pragma once

#include "foundation/arraylist.h"
#include "foundation/buffer_policy.h"
#include "foundation/vector.h"
#include "toolkits/reflection/aggregate.h"
#include "toolkits/reflection/downcast_cache.h"
#include "toolkits/reflection/entitybase.h"

#include <new>
#include <utility>

namespace Malvor {
namespace Nev {

// The item vector of groups: the item pointers in one raw block grown by the
// grow_obj_fast rule.
template <class C>
using ItemVector = Structures::vector<IPtr<C>, Core::policy::buffer::grow_obj_fast>;

namespace Aggregates {

// How a list aggregate works on its container kind.
template <class Container>
struct ListAccess;

template <class C, class Policy>
struct ListAccess<Structures::vector<IPtr<C>, Policy>> {
  using Child = C;
  using List = Structures::vector<IPtr<C>, Policy>;
  static uint32 count(const List& list) { return uint32(list.count()); }
  // Takes child over; on failure child is left as it was.
  static bool insert(List& list, uint32 index, IPtr<C>&& child) { return list.insert(index, std::move(child)); }
  static void erase(List& list, uint32 index) { list.erase(index); }
  // Releases from the last to the first and keeps the buffer.
  static void clear(List& list) { list.clear(); }
  static void reserve(List& list, uint32 n) {
    // Widened before multiplying: 600,000,000 pointers of 8 bytes need 4,800,000,000 bytes, more
    // than 32 bits can hold.
    const uint64 bytes = uint64(n) * sizeof(IPtr<C>);
    if (bytes > list.capacityInBytes()) list.setCapacityInBytes(bytes);
  }
};

template <class C, class Equal>
struct ListAccess<Structures::ArrayList<IPtr<C>, Equal>> {
  using Child = C;
  using List = Structures::ArrayList<IPtr<C>, Equal>;
  static uint32 count(const List& list) { return uint32(list.size()); }
  static bool insert(List& list, uint32 index, IPtr<C>&& child) {
    // Turns a failed allocation into false, so ListAggregate::insert can treat both container
    // kinds alike.
    try {
      list.insert(list.begin() + index, std::move(child));
      return true;
    } catch (const std::bad_alloc&) {
      return false;
    }
  }
  static void erase(List& list, uint32 index) { list.erase(list.begin() + index); }
  // Releases from the first to the last.
  static void clear(List& list) {
    // Resetting each slot while the list keeps its size fixes the release order; clear then finds
    // only empty pointers.
    for (IPtr<C>& child : list) child.reset();
    list.clear();
  }
  static void reserve(List& list, uint32 n) {
    // A reservation is only a hint: when memory runs out the list stays usable, and a later insert
    // reports the failure if it still cannot allocate.
    try {
      list.reserve(n);
    } catch (const std::bad_alloc&) {
    }
  }
};

// The member holds the children as a list of IPtr (the group item vector or
// an ArrayList of IPtr).
template <class Owner, class Container, class Policy = ParentPointerPolicy>
class ListAggregate : public ListAggregateBase<typename Owner::RootType> {
 public:
  using T = typename Owner::RootType;
  using Access = ListAccess<Container>;
  using Child = typename Access::Child;
  using ListAggregateBase<T>::ListAggregateBase;

  uint32 getElementTypeId() const override { return typeIdOf<Child>(); }
  uint32 getCount(const T* owner) const override { return Access::count(list(owner)); }
  bool add(T* owner, IPtr<T> child) const override { return insert(owner, getCount(owner), std::move(child)); }
  bool insert(T* owner, uint32 index, IPtr<T> child) const override {
    Child* typed = downcasts.cast(child.get());
    Container& children = list(owner);
    // With three children, indexes 0 to 3 are accepted and 4 is refused. On refusal the reference
    // is still in the parameter and is released when that goes away.
    if (!typed || index > Access::count(children)) return false;
    // The reference given moves into the list.
    IPtr<Child> held(typed);
    // held owns the reference from here on, so child must let go of it without a release;
    // otherwise both would release the same one.
    child.detach();
    if (!Access::insert(children, index, std::move(held))) return false;
    // Set only after the list has taken the child, so a failed insert leaves its parent pointer
    // unchanged.
    Policy::setParent(owner, static_cast<T*>(typed));
    return true;
  }
  void removeAt(T* owner, uint32 index, IPtr<T>* out) const override {
    Container& children = list(owner);
    // An index past the end is ignored and leaves out untouched.
    if (index >= Access::count(children)) return;
    // This extra reference keeps the child alive after the erase, while its parent pointer is
    // cleared and it is handed to out.
    IPtr<Child> taken = children[index];
    Access::erase(children, index);
    Policy::clearParent(owner, static_cast<T*>(taken.get()));
    if (out && out->get() != taken.get()) *out = IPtr<T>(taken);
  }
  // Does not run the policy: a child that others still hold keeps its parent pointer, unlike after
  // removeAt.
  void clear(T* owner) const override { Access::clear(list(owner)); }
  void reserve(T* owner, uint32 count) const override { Access::reserve(list(owner), count); }
  bool forEach(T* owner, const std::function<bool(IPtr<T>*)>& fn) const override {
    Container& children = list(owner);
    // The count is read again in each round, so fn may remove children without the index running
    // past the end; after removing the current child, the one that moves into its place is
    // skipped.
    for (uint32 i = 0; i < Access::count(children); ++i)
      if (!fn(reinterpret_cast<IPtr<T>*>(&children[i]))) return false;
    return true;
  }
  bool forEach(T* owner, const std::function<bool(const T&)>& fn) const override {
    // The cast selects the const overload; without it this call would recurse into itself.
    return forEach(static_cast<const T*>(owner), fn);
  }
  bool forEach(const T* owner, const std::function<bool(const T&)>& fn) const override {
    const Container& children = list(owner);
    // Entries are dereferenced untested, which insert permits by refusing any child that is not a
    // Child.
    for (uint32 i = 0; i < Access::count(children); ++i)
      if (!fn(*children[i])) return false;
    return true;
  }

 private:
  Container& list(T* owner) const { return this->template memberOf<Owner, Container>(owner); }
  const Container& list(const T* owner) const { return this->template memberOf<Owner, Container>(owner); }

  DowncastCache<T, Child> downcasts;
};

template <class Owner, class Pointer, class Policy = ParentPointerPolicy>
class SingleAggregate;

// The member is one IPtr of the child class.
template <class Owner, class Child, class Policy>
class SingleAggregate<Owner, IPtr<Child>, Policy> : public SingleAggregateBase<typename Owner::RootType> {
 public:
  using T = typename Owner::RootType;
  using SingleAggregateBase<T>::SingleAggregateBase;

  uint32 getElementTypeId() const override { return typeIdOf<Child>(); }
  uint32 getCount(const T* owner) const override { return slot(owner) ? 1 : 0; }
  // Replaces a held child; the old one is released with its parent pointer
  // left as it was.
  bool add(T* owner, IPtr<T> child) const override {
    // Null comes back both for a null child and for one of another class; either way the held
    // child stays.
    Child* typed = dynamic_cast<Child*>(child.get());
    if (!typed) return false;
    // share takes a reference of its own and the parameter gives up the given one on return, so
    // the slot ends with one reference.
    slot(owner) = IPtr<Child>::share(typed);
    Policy::setParent(owner, child.get());
    return true;
  }
  // The index is ignored, since the member has one place: inserting at any index replaces the held
  // child.
  bool insert(T* owner, uint32, IPtr<T> child) const override { return add(owner, std::move(child)); }
  void removeAt(T* owner, uint32 index, IPtr<T>* out) const override {
    IPtr<Child>& held = slot(owner);
    if (index != 0 || !held) return;
    // Moving empties the member before the policy runs, and taken keeps the child alive until the
    // end.
    IPtr<Child> taken = std::move(held);
    Policy::clearParent(owner, static_cast<T*>(taken.get()));
    if (out && out->get() != taken.get()) *out = IPtr<T>(taken);
  }
  void clear(T* owner) const override { slot(owner).reset(); }
  bool forEach(T* owner, const std::function<bool(IPtr<T>*)>& fn) const override {
    IPtr<Child>& held = slot(owner);
    // An empty member counts as a finished walk, as an empty list does.
    return held ? fn(reinterpret_cast<IPtr<T>*>(&held)) : true;
  }
  bool forEach(T* owner, const std::function<bool(const T&)>& fn) const override {
    return forEach(static_cast<const T*>(owner), fn);
  }
  bool forEach(const T* owner, const std::function<bool(const T&)>& fn) const override {
    const IPtr<Child>& held = slot(owner);
    return held ? fn(*held) : true;
  }

 private:
  IPtr<Child>& slot(T* owner) const { return this->template memberOf<Owner, IPtr<Child>>(owner); }
  const IPtr<Child>& slot(const T* owner) const { return this->template memberOf<Owner, IPtr<Child>>(owner); }
};

}  // namespace Aggregates
}  // namespace Nev
}  // namespace Malvor
