// Boxed values: a single value moved around without its static type.
#pragma once

#include "foundation/ftypes.h"
#include "toolkits/reflection/typetable.h"
#include "toolkits/reflection/valuetraits.h"

namespace Malvor {
namespace Nev {

// A box holding one value. Owned by whoever received it, deleted through its
// virtual destructor.
class IAnyValue {
 public:
  virtual ~IAnyValue() {}
  virtual void* getValue() = 0;
  virtual const void* getValue() const = 0;
  // Copies *value (of the boxed type) into the box.
  virtual void assign(const void* value) = 0;
  // The box takes the type's default value.
  virtual void reset() = 0;
  // Compares the boxed value with *other by the type's rule.
  virtual bool isEqual(const void* other) const = 0;
  virtual uint32 getTypeId() const = 0;
  // A new box holding a copy of the value; the caller owns it.
  virtual IAnyValue* clone() const = 0;
};

template <class T>
class AnyValue : public IAnyValue {
 public:
  AnyValue() { ValueTraits<T>::setDefault(value); }
  explicit AnyValue(const T& initial) : value(initial) {}

  void* getValue() override { return &value; }
  const void* getValue() const override { return &value; }
  void assign(const void* source) override {
    if (source != &value) value = *static_cast<const T*>(source);
  }
  void reset() override { ValueTraits<T>::setDefault(value); }
  bool isEqual(const void* other) const override {
    return ValueTraits<T>::isEqual(value, *static_cast<const T*>(other));
  }
  uint32 getTypeId() const override { return typeIdOf<T>(); }
  IAnyValue* clone() const override { return new AnyValue(value); }

 private:
  T value;
};

// The box of void holds nothing and equals everything.
template <>
class AnyValue<void> : public IAnyValue {
 public:
  void* getValue() override { return nullptr; }
  const void* getValue() const override { return nullptr; }
  void assign(const void*) override {}
  void reset() override {}
  bool isEqual(const void*) const override { return true; }
  uint32 getTypeId() const override { return typeIdOf<void>(); }
  IAnyValue* clone() const override { return new AnyValue<void>(); }
};

// Makes default boxes of one type. The type table owns the creators.
class IValueCreator {
 public:
  virtual ~IValueCreator() {}
  // A new box holding the type's default value, owned by the caller.
  virtual IAnyValue* create() const = 0;
};

template <class T>
class ValueCreator : public IValueCreator {
 public:
  IAnyValue* create() const override { return new AnyValue<T>(); }
};

}  // namespace Nev
}  // namespace Malvor
