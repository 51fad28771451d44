// The XML format of the basic value types: the fifteen default serializers,
// and reference lists written as the elements' texts joined by '|'.
#pragma once

#include "toolkits/reflection/field.h"
#include "toolkits/serialization/default_serializers.h"
#include "toolkits/serialization/serialization.h"

namespace Malvor {
namespace Wex {
namespace XML {

// The serializer of reference lists. The value handed to it is the
// reference field's accessor (Nev::IReferenceView) of the member; each
// element is written and read by the inner serializer.
struct ObjectRefSerializer {
  static bool toString(const void* value, Core::String& text, IValueSerializer<>* inner);
  // Text made only of blanks, TABs, CRs and LFs leaves the list unchanged;
  // otherwise the list is cleared and resized to one element per piece
  // between '|' (empty pieces included), and piece i is read into element i.
  static bool fromString(Core::StringView text, void* value, IValueSerializer<>* inner);
};

template <class T>
class DefaultSerialization : public Serialization<T> {
 public:
  using typename Serialization<T>::ValueSerializer;

  void registerValueSerializers() override { registerDefaultSerializers(); }

  std::shared_ptr<ValueSerializer> makeReferenceSerializer(ValueSerializer* inner, uint32 typeId) override {
    return std::make_shared<ValueSerializerDelegate<ObjectRefSerializer>>(inner, typeId);
  }

 protected:
  // In this order; a derived format registers its own after them.
  void registerDefaultSerializers() {
    this->template registerValueSerializer<DefaultSerializer<bool>>();
    this->template registerValueSerializer<DefaultSerializer<uint8>>();
    this->template registerValueSerializer<DefaultSerializer<uint16>>();
    this->template registerValueSerializer<DefaultSerializer<uint32>>();
    this->template registerValueSerializer<DefaultSerializer<uint64>>();
    this->template registerValueSerializer<DefaultSerializer<char>>();
    this->template registerValueSerializer<DefaultSerializer<int16>>();
    this->template registerValueSerializer<DefaultSerializer<int32>>();
    this->template registerValueSerializer<DefaultSerializer<int64>>();
    this->template registerValueSerializer<DefaultSerializer<float>>();
    this->template registerValueSerializer<DefaultSerializer<double>>();
    this->template registerValueSerializer<DefaultSerializer<char*>>();
    this->template registerValueSerializer<DefaultSerializer<char16_t*>>();
    this->template registerValueSerializer<DefaultSerializer<Core::String>>();
    this->template registerValueSerializer<DefaultSerializer<UInt64List>>();
  }
};

}  // namespace XML
}  // namespace Wex
}  // namespace Malvor
