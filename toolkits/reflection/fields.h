// The typed fields: a plain member of type T and an embedded struct member.
#pragma once

#include "toolkits/reflection/anyvalue.h"
#include "toolkits/reflection/field.h"
#include "toolkits/reflection/typetable.h"
#include "toolkits/reflection/valuetraits.h"

namespace Malvor {
namespace Nev {
namespace Fields {

// Computes a member's address from its offset in the declaring class C.
template <class C, class T>
class FieldAddress : public IFieldAddress {
 public:
  explicit FieldAddress(int32 memberOffset) : memberOffset(memberOffset) {}
  void* getAddress(void* object) override { return static_cast<char*>(object) + memberOffset; }

 private:
  int32 memberOffset;
};

// A plain member of type T declared by class C.
template <class T, class C = void>
class Impl : public Field {
 public:
  Impl(const std::string& name, int32 memberOffset)
      : Field(name, new FieldAddress<C, T>(memberOffset)) {
    setTypeId(typeIdOf<T>());
  }

  bool isEqual(const void* objectA, const void* objectB) const override {
    return ValueTraits<T>::isEqual(member(objectA), member(objectB));
  }
  void setValue(void* object, const void* value) const override {
    T& target = member(object);
    if (&target != value) target = *static_cast<const T*>(value);
  }
  IField* clone(int64 baseOffset) const override { return new Impl(*this, baseOffset); }
  bool isReference() const override { return false; }
  uint32 getReferencedTypeId() const override { return 0; }
  const IReferenceView* getReferenceView(const void*) const override { return nullptr; }
  IReferenceView* getReferenceView(void*) const override { return nullptr; }
  IAnyValue* getValue(const void* object) const override { return new AnyValue<T>(member(object)); }
  void resetValue(void* object) const override { ValueTraits<T>::setDefault(member(object)); }

 protected:
  Impl(const Impl& declared, int64 baseOffset) : Field(declared, baseOffset) {}

  const T& member(const void* object) const { return *static_cast<const T*>(getAddress(object)); }
  T& member(void* object) const { return *static_cast<T*>(getAddress(object)); }
};

// A member whose type is a reflected struct: when the owner is resolved, the
// struct's fields become fields of the owner through proxies.
template <class T, class C = void>
class EmbeddedField : public Impl<T, C> {
 public:
  EmbeddedField(const std::string& name, int32 memberOffset, uint32 embeddingKind)
      : Impl<T, C>(name, memberOffset), embeddingKind(embeddingKind) {}

  IField* clone(int64 baseOffset) const override { return new EmbeddedField(*this, baseOffset); }
  uint32 getEmbeddingKind() const override { return embeddingKind; }

 private:
  EmbeddedField(const EmbeddedField& declared, int64 baseOffset)
      : Impl<T, C>(declared, baseOffset), embeddingKind(declared.embeddingKind) {}

  uint32 embeddingKind;
};

// Exposes a field of an embedded struct as a field of the owner: outer is
// the owner's embedded field, inner a field of the struct's resolved type.
class EmbeddedProxy : public Field {
 public:
  EmbeddedProxy(IField* outer, const IField* inner, bool ownsOuter);
  ~EmbeddedProxy() override;

  bool isEqual(const void* objectA, const void* objectB) const override;
  const void* getAddress(const void* object) const override;
  void* getAddress(void* object) const override;
  void setValue(void* object, const void* value) const override;
  IField* clone(int64 baseOffset) const override;
  bool isReference() const override;
  uint32 getReferencedTypeId() const override;
  const IReferenceView* getReferenceView(const void* object) const override;
  IReferenceView* getReferenceView(void* object) const override;
  IAnyValue* getValue(const void* object) const override;
  void resetValue(void* object) const override;
  void resolveOffset(const void* sample) override;

  const IField* getOuter() const { return outer; }
  const IField* getInner() const { return inner; }

 private:
  IField* outer;
  const IField* inner;
  bool ownsOuter;
};

}  // namespace Fields
}  // namespace Nev
}  // namespace Malvor
