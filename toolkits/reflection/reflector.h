// Reflectors: the per-class object that owns a class's reflected type, runs
// its declaration function and resolves it against a sample instance.
#pragma once

#include "toolkits/reflection/reflectedtype.h"
#include "toolkits/reflection/typetable.h"

namespace Malvor {
namespace Nev {

class IReflector {
 public:
  virtual ~IReflector() {}
  virtual IReflectedType* getReflectedType() = 0;
  // The class's declaration function.
  virtual void reflect() = 0;
  // An instance whose member addresses give the field offsets.
  virtual const void* getSample() = 0;
};

class ReflectorBase : public IReflector {
 public:
  // Declares and resolves the type on the first call. A call made while the
  // class is being declared (its own declaration asks for it again) answers
  // the type in its current state; a call after the build answers the built
  // type without declaring it twice.
  IReflectedType* getReflectedType() override;

  void setTypeId(uint32 id) { typeId = id; }
  uint32 getTypeId() const { return typeId; }

 protected:
  ReflectedType& getType() { return type; }

 private:
  ReflectedType type;
  uint32 typeId = 0;
  bool building = false;
  bool built = false;
};

// Supplies the sample: a default-constructed T made on first request and
// kept until process exit. It only serves to measure member offsets.
template <class T>
class ReflectorFactory : public ReflectorBase {
 public:
  const void* getSample() override {
    static const T sample;
    return &sample;
  }
};

// A reflector whose declaration is D::declare(TypeBuilder&).
template <class T, class D>
class DefaultReflectorImpl : public ReflectorFactory<T> {
 public:
  void reflect() override {
    TypeBuilder builder(this->getType());
    D::declare(builder);
  }
};

// The reflector class of C: C::Reflector unless specialised.
template <class C>
struct ReflectorOf {
  using type = typename C::Reflector;
};

// Registers C's reflector (no value creator) when C's identifier has no
// entry yet.
template <class C>
void ensureReflector() {
  const uint32 id = typeIdOf<C>();
  if (TypeTable::isUnregistered(id))
    registerReflector(id, uint32(sizeof(C)), new typename ReflectorOf<C>::type(), nullptr);
}

// The resolved type of C, its reflector registered first when missing.
template <class C>
IReflectedType* reflectedTypeOf() {
  ensureReflector<C>();
  return TypeTable::getReflectedType(typeIdOf<C>());
}

// Byte offset of a member inside its class, for declarations. Works for any
// class without virtual bases.
template <class C, class M>
int32 memberOffset(M C::*member) {
  alignas(C) static const unsigned char storage[sizeof(C)] = {};
  const C* object = reinterpret_cast<const C*>(storage);
  return int32(reinterpret_cast<const unsigned char*>(&(object->*member)) - storage);
}

// Byte offset of the base part B inside class D.
template <class D, class B>
int64 baseOffsetOf() {
  alignas(D) static unsigned char storage[sizeof(D)] = {};
  D* object = reinterpret_cast<D*>(storage);
  return reinterpret_cast<unsigned char*>(static_cast<B*>(object)) - storage;
}

}  // namespace Nev
}  // namespace Malvor
