// Aggregates: the reflected description of a member that holds child
// objects, a list of them or a single one.
#pragma once

#include "foundation/funknown.h"
#include "toolkits/reflection/typetable.h"

#include <atomic>
#include <functional>
#include <string>

namespace Malvor {
namespace Nev {

// The untyped part of every aggregate.
class IAnyAggregate {
 public:
  virtual ~IAnyAggregate() {}
  // Null in every aggregate of this library.
  virtual void* getExtension() const = 0;
  // 0xFFFFFFFF for lists, 1 for single aggregates.
  virtual uint32 getMaxCount() const = 0;
  // One identifier per aggregate family (all aggregates over one root class).
  virtual uint32 getAggregateTypeId() const = 0;
  // The type identifier of the child class the member holds.
  virtual uint32 getElementTypeId() const = 0;
};

// "owner" is the object that holds the member, seen as the domain's root
// class T. Children are never null in an aggregate: add and insert refuse a
// null child and one that is not of the element class, and answer false when
// the member cannot grow; nothing changes then.
template <class T>
class IAggregate : public IAnyAggregate {
 public:
  virtual uint32 getCount(const T* owner) const = 0;
  virtual bool add(T* owner, IPtr<T> child) const = 0;
  // index up to the count (equal appends); beyond it nothing is inserted.
  virtual bool insert(T* owner, uint32 index, IPtr<T> child) const = 0;
  // Takes out the child at index (nothing for an index beyond the count)
  // and clears its parent; out, when given, receives it.
  virtual void removeAt(T* owner, uint32 index, IPtr<T>* out) const = 0;
  // Releases every child; their parent pointers stay as they are.
  virtual void clear(T* owner) const = 0;
  virtual void reserve(T* owner, uint32 count) const = 0;
  // Calls fn for each child in order until it answers false; answers
  // whether every call answered true.
  virtual bool forEach(T* owner, const std::function<bool(IPtr<T>*)>& fn) const = 0;
  virtual bool forEach(T* owner, const std::function<bool(const T&)>& fn) const = 0;
  virtual bool forEach(const T* owner, const std::function<bool(const T&)>& fn) const = 0;
};

namespace Aggregates {

namespace Detail {
inline std::atomic<uint32>& familyCounter() {
  static std::atomic<uint32> counter{0};
  return counter;
}
}  // namespace Detail

// The family identifier of the aggregates over root class T, taken once.
template <class T>
uint32 aggregateFamilyId() {
  static const uint32 id = ++Detail::familyCounter();
  return id;
}

template <class P>
struct PointeeOf;
template <class C>
struct PointeeOf<IPtr<C>> {
  using type = C;
};

template <class T>
class AggregateBase : public IAggregate<T> {
 public:
  AggregateBase(const std::string& name, int32 memberOffset) : name(name), memberOffset(memberOffset) {}
  void* getExtension() const override { return nullptr; }
  uint32 getAggregateTypeId() const override { return aggregateFamilyId<T>(); }
  const std::string& getName() const { return name; }
  int32 getMemberOffset() const { return memberOffset; }

 protected:
  template <class Owner, class Member>
  Member& memberOf(T* owner) const {
    return *reinterpret_cast<Member*>(reinterpret_cast<char*>(static_cast<Owner*>(owner)) + memberOffset);
  }
  template <class Owner, class Member>
  const Member& memberOf(const T* owner) const {
    return *reinterpret_cast<const Member*>(reinterpret_cast<const char*>(static_cast<const Owner*>(owner)) +
                                            memberOffset);
  }

 private:
  std::string name;
  int32 memberOffset;
};

template <class T>
class ListAggregateBase : public AggregateBase<T> {
 public:
  using AggregateBase<T>::AggregateBase;
  uint32 getMaxCount() const override { return 0xFFFFFFFFu; }
};

template <class T>
class SingleAggregateBase : public AggregateBase<T> {
 public:
  using AggregateBase<T>::AggregateBase;
  uint32 getMaxCount() const override { return 1; }
  void reserve(T*, uint32) const override {}
};

}  // namespace Aggregates
}  // namespace Nev
}  // namespace Malvor
