// The parts every domain object is made of: a toolkit reference count, an
// identity that also answers the object's class, the link to its reflected
// entity and a raw parent pointer.
#pragma once

#include "foundation/funknown.h"
#include "foundation/ireference.h"
#include "toolkits/reflection/entity.h"
#include "toolkits/reflection/typetable.h"
#include "toolkits/reflection/valuetraits.h"

namespace Malvor {
namespace Nev {

// The identity part. Every concrete class overrides getTypeId to answer its
// own type identifier; the toolkit reads an object's class through it.
template <class Id>
class IdentityBase {
 public:
  class Reflector;

  virtual uint32 getTypeId() const { return typeIdOf<IdentityBase>(); }
  virtual ~IdentityBase() {}

  Id id = 0;
};

template <class Id>
struct ValueTraits<IdentityBase<Id>> {
  static bool isEqual(const IdentityBase<Id>& a, const IdentityBase<Id>& b) { return a.id == b.id; }
  static void setDefault(IdentityBase<Id>& value) { value.id = 0; }
};

// The parent pointer: not counted, so it never keeps the parent alive.
template <class Root>
class ParentPointerBase {
 public:
  Root* getParent() const { return parent; }
  void setParentPointer(Root* newParent) { parent = newParent; }

 private:
  Root* parent = nullptr;
};

// The parent rule of aggregates and groups: an added child points at its
// owner, a removed one at nothing.
struct ParentPointerPolicy {
  template <class Root>
  static void setParent(Root* parent, Root* child) {
    if (child) child->setParentPointer(parent);
  }
  template <class Root>
  static void clearParent(Root*, Root* child) {
    if (child) child->setParentPointer(nullptr);
  }
};

// Objects of a domain are owned through IPtr of the root class.
template <class Root>
struct OwnedObjectScheme {
  using RootType = Root;
  using Pointer = IPtr<Root>;
};

template <class Scheme>
class EntityBase : public Core::ReferenceImpl<Core::IReference, Core::AtomicCounter>,
                   public IdentityBase<uint64>,
                   public ReflectBase,
                   public ParentPointerBase<typename Scheme::RootType> {
 public:
  using RootType = typename Scheme::RootType;
  using Pointer = typename Scheme::Pointer;
};

}  // namespace Nev
}  // namespace Malvor
