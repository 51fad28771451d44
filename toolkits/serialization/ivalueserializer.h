// Value serializers: turn the member of a reflected field into text and
// back.
#pragma once

#include "foundation/corestring.h"
#include "foundation/ftypes.h"
#include "toolkits/reflection/typetable.h"

namespace Malvor {
namespace Wex {

template <class In = Core::StringView, class Out = Core::String>
class IValueSerializer {
 public:
  virtual ~IValueSerializer() {}
  // Parses text into the member at value.
  virtual bool fromString(In text, void* value) = 0;
  // Appends the text form of the member at value to text (empty on entry).
  virtual bool toString(const void* value, Out& text) = 0;
  // The identifier of the value type served.
  virtual uint32 getTypeId() = 0;
};

// Adapts a serializer made of static functions for one value type:
// S::ValueType, S::fromString(In, ValueType&) and
// S::toString(const ValueType&, Out&).
template <class S, class In = Core::StringView, class Out = Core::String>
class ValueSerializerProxy : public IValueSerializer<In, Out> {
 public:
  bool fromString(In text, void* value) override {
    return S::fromString(text, *static_cast<typename S::ValueType*>(value));
  }
  bool toString(const void* value, Out& text) override {
    return S::toString(*static_cast<const typename S::ValueType*>(value), text);
  }
  uint32 getTypeId() override { return Nev::typeIdOf<typename S::ValueType>(); }
};

// A serializer S that works through an inner serializer of the element
// type, for a value type identified at creation: S::fromString(In, void*,
// inner) and S::toString(const void*, Out&, inner).
template <class S, class In = Core::StringView, class Out = Core::String>
class ValueSerializerDelegate : public IValueSerializer<In, Out> {
 public:
  ValueSerializerDelegate(IValueSerializer<In, Out>* inner, uint32 typeId) : inner(inner), typeId(typeId) {}

  bool fromString(In text, void* value) override { return S::fromString(text, value, inner); }
  bool toString(const void* value, Out& text) override { return S::toString(value, text, inner); }
  uint32 getTypeId() override { return typeId; }

 private:
  IValueSerializer<In, Out>* inner;  // kept alive by the format
  uint32 typeId;
};

}  // namespace Wex
}  // namespace Malvor
