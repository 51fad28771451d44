// Creation of domain objects by entity, and the parent rule a domain applies.
#pragma once

#include "toolkits/reflection/entity.h"
#include "toolkits/reflection/entitybase.h"

namespace Malvor {
namespace Nev {

template <class T>
class IObjectCreator {
 public:
  virtual ~IObjectCreator() {}
  // A new object of the entity's class (count 1, owned by the caller) bound
  // to the entity; null when the class has no creator.
  virtual T* create(ReflectedEntity* entity) = 0;
  virtual ReflectedEntities& getEntities() = 0;
};

template <class T>
class IParentPolicy {
 public:
  virtual ~IParentPolicy() {}
  virtual void setParent(T* parent, T* child) = 0;
  virtual void clearParent(T* parent, T* child) = 0;
};

namespace Detail {
template <class T, class Policy = ParentPointerPolicy>
class ParentPolicyAdapter : public IParentPolicy<T> {
 public:
  void setParent(T* parent, T* child) override { Policy::setParent(parent, child); }
  void clearParent(T* parent, T* child) override { Policy::clearParent(parent, child); }
};
}  // namespace Detail

}  // namespace Nev
}  // namespace Malvor
