// Fields: the reflected description of one data member of a class.
#pragma once

#include "foundation/ftypes.h"

#include <string>

namespace Malvor {
namespace Nev {

class IAnyValue;
class IReflectedType;

// Locates a member in an object; used once, to measure the member's offset.
class IFieldAddress {
 public:
  virtual ~IFieldAddress() {}
  virtual void* getAddress(void* object) = 0;
};

// The references held by a reference member. No field kind of this toolkit
// is a reference; a reference field answers isReference true and hands out
// such an accessor, which a reference serializer walks.
class IReferenceView {
 public:
  virtual ~IReferenceView() {}
  virtual uint32 getCount() const = 0;
  virtual void* at(uint32 index) = 0;
  virtual void clear() = 0;
  virtual bool resize(uint32 count) = 0;
};

// "object" is a pointer to an object of the class that declares or inherits
// the field.
class IField {
 public:
  virtual ~IField() {}
  virtual bool isEqual(const void* objectA, const void* objectB) const = 0;
  virtual const void* getAddress(const void* object) const = 0;
  virtual void* getAddress(void* object) const = 0;
  // Copies the value at value (of the member's type) into the member.
  virtual void setValue(void* object, const void* value) const = 0;
  // A copy for a class in which the declaring class lies baseOffset bytes
  // from the start; the caller owns it.
  virtual IField* clone(int64 baseOffset) const = 0;
  virtual bool isReference() const = 0;
  virtual uint32 getReferencedTypeId() const = 0;
  virtual const IReferenceView* getReferenceView(const void* object) const = 0;
  virtual IReferenceView* getReferenceView(void* object) const = 0;
  // A new box holding a copy of the member; the caller owns it.
  virtual IAnyValue* getValue(const void* object) const = 0;
  virtual void resetValue(void* object) const = 0;
  virtual const std::string& getName() const = 0;
  virtual uint32 getTypeId() const = 0;
  // The struct type of an embedded member; null otherwise.
  virtual IReflectedType* getValueReflectedType() const = 0;
  virtual void resolveOffset(const void* sample) = 0;
  virtual void setValueReflectedType(IReflectedType* type) = 0;
  virtual void setTypeId(uint32 typeId) = 0;
  // The member's offset inside the declaring class.
  virtual int64 getOffset() const = 0;
  // Both fields are copies of the same declared field.
  virtual bool hasSameOrigin(const IField& other) const = 0;
  virtual uint32 getEmbeddingKind() const = 0;
  virtual bool isSkippedByDefault() const = 0;

 protected:
  friend class Field;
  virtual const IField* getOrigin() const = 0;
};

// How an embedded struct's fields appear in the owner.
enum EmbeddingKind : uint32 {
  kPlainField = 0,
  kForcePlainField = 1,   // asks for a plain field even for a reflected type
  kEmbedUnderOwnNames = 2,
  kEmbedUnderMemberName = 3,  // "member-inner"
};

// The common base of every field. Not copyable; clone makes placed copies.
class Field : public IField {
 public:
  Field(const std::string& name, IFieldAddress* address);
  Field(const Field& declared, int64 baseOffset);
  Field& operator=(const Field&) = delete;
  ~Field() override;

  const void* getAddress(const void* object) const override;
  void* getAddress(void* object) const override;
  const std::string& getName() const override { return name; }
  uint32 getTypeId() const override { return typeId; }
  IReflectedType* getValueReflectedType() const override { return valueReflectedType; }
  void resolveOffset(const void* sample) override;
  void setValueReflectedType(IReflectedType* type) override { valueReflectedType = type; }
  void setTypeId(uint32 id) override { typeId = id; }
  int64 getOffset() const override { return offset; }
  bool hasSameOrigin(const IField& other) const override;
  uint32 getEmbeddingKind() const override { return kPlainField; }
  bool isSkippedByDefault() const override { return skipped; }

  void setSkippedByDefault(bool skip) { skipped = skip; }
  int64 getBaseOffset() const { return baseOffset; }

 protected:
  const IField* getOrigin() const override { return origin; }
  void setName(const std::string& newName) { name = newName; }

 private:
  std::string name;
  IFieldAddress* address;  // owned until the offset is resolved
  int64 offset = 0;
  uint32 typeId = 0;
  IReflectedType* valueReflectedType = nullptr;
  int64 baseOffset = 0;
  const IField* origin;
  bool skipped = false;
};

}  // namespace Nev
}  // namespace Malvor
