// Reflected types: the run-time description of one class, declared by its
// declaration function and resolved once into the flattened view (every
// field, method and aggregate reachable in an object of the class, and the
// set of classes it "is a").
#pragma once

#include "toolkits/reflection/reflected.h"

#include <map>
#include <string>
#include <vector>

namespace Malvor {
namespace Nev {

// Forward declarations are enough because this header only stores and passes pointers to these
// classes; code that calls through such a pointer needs their full definitions.
class IField;
class IMethod;
class IAnyAggregate;

class IReflectedType : public virtual IReflected {
 public:
  virtual const std::vector<IField*>& getFields() const = 0;
  virtual const std::vector<IField*>& getOwnFields() const = 0;
  virtual const std::vector<IField*>& getEmbeddedFields() const = 0;
  virtual const std::vector<IMethod*>& getOwnMethods() const = 0;
  virtual const std::vector<IMethod*>& getMethods() const = 0;
  virtual IMethod* findMethod(const std::string& name) const = 0;
  virtual const std::vector<IReflectedType*>& getBases() const = 0;
  virtual const std::vector<int64>& getBaseOffsets() const = 0;
  virtual uint32 getOwnFieldCount() const = 0;
  virtual IField* getOwnField(uint32 index) const = 0;
  virtual IField* findOwnField(const std::string& name) const = 0;
  virtual uint32 getFieldCount() const = 0;
  virtual IField* getField(uint32 index) const = 0;
  virtual IField* findField(const std::string& name) const = 0;
  // True, with the offset at which class typeId lies in this class, when this
  // class is or derives from it.
  virtual bool getBaseOffset(uint32 typeId, int64& offset) const = 0;
  virtual bool isA(uint32 typeId) const = 0;
  virtual uint32 getCounter() const = 0;
  virtual void incrementCounter() = 0;
  virtual const std::vector<IField*>& getReferenceFields() const = 0;
  virtual uint32 getOwnAggregateCount() const = 0;
  virtual IAnyAggregate* getOwnAggregate(uint32 index) const = 0;
  virtual uint32 getAggregateCount() const = 0;
  // The address of the resolved aggregate entry at index.
  virtual IAnyAggregate* const* getAggregateAt(uint32 index) const = 0;
  virtual bool cannotBeRoot() const = 0;
  virtual bool hasAggregates() const = 0;

 protected:
  // Protected and non-virtual, so a delete through an interface pointer does not compile. A type
  // built by ReflectorBase is a member of its reflector and ends together with it.
  ~IReflectedType() = default;
};

// Filled in two steps: the declaration adds the class's own bases, fields and aggregates, then
// resolve computes the flattened view from them. ReflectorBase::getReflectedType drives both. Code
// that obtains the type while its declaration is still running can see a partial state, so it may
// keep the pointer but must not rely on the resolved getters yet.
class ReflectedType : public Reflected, public IReflectedType {
 public:
  ReflectedType() = default;
  // Not copyable: the add methods hand over raw pointers, and a copy would share them with no way
  // to tell which object owns them.
  ReflectedType(const ReflectedType&) = delete;
  ReflectedType& operator=(const ReflectedType&) = delete;
  // Defined out of line because the field, method and aggregate classes are incomplete here, and
  // deleting through a pointer to an incomplete class would not run its destructor properly.
  ~ReflectedType() override;

  // The identifier and name are reachable through both bases. These two overrides settle on
  // Reflected's version, so a caller holding an IReflectedType gets the same answer as one holding
  // a Reflected.
  uint32 getId() const override { return Reflected::getId(); }
  const std::string& getName() const override { return Reflected::getName(); }

  // The list getters answer references to the live vectors, not copies. A later add to the same
  // list can reallocate it and invalidate iterators, so do not add while walking one.
  const std::vector<IField*>& getFields() const override { return resolvedFields; }
  const std::vector<IField*>& getOwnFields() const override { return ownFields; }
  const std::vector<IField*>& getEmbeddedFields() const override { return embeddedFields; }
  const std::vector<IMethod*>& getOwnMethods() const override { return ownMethods; }
  const std::vector<IMethod*>& getMethods() const override { return resolvedMethods; }
  IMethod* findMethod(const std::string& name) const override;
  const std::vector<IReflectedType*>& getBases() const override { return bases; }
  const std::vector<int64>& getBaseOffsets() const override { return baseOffsets; }
  uint32 getOwnFieldCount() const override { return uint32(ownFields.size()); }
  // Not bounds-checked, like the other indexed getters: index must be below the matching count.
  // With 3 own fields, 0 to 2 are valid.
  IField* getOwnField(uint32 index) const override { return ownFields[index]; }
  IField* findOwnField(const std::string& name) const override;
  uint32 getFieldCount() const override { return uint32(resolvedFields.size()); }
  IField* getField(uint32 index) const override { return resolvedFields[index]; }
  IField* findField(const std::string& name) const override;
  bool getBaseOffset(uint32 typeId, int64& offset) const override;
  bool isA(uint32 typeId) const override;
  uint32 getCounter() const override { return counter; }
  void incrementCounter() override { ++counter; }
  const std::vector<IField*>& getReferenceFields() const override { return referenceFields; }
  uint32 getOwnAggregateCount() const override { return uint32(ownAggregates.size()); }
  IAnyAggregate* getOwnAggregate(uint32 index) const override { return ownAggregates[index]; }
  uint32 getAggregateCount() const override { return uint32(resolvedAggregates.size()); }
  // Answers the address of the vector's slot, so the caller dereferences once more to reach the
  // aggregate. The address is valid only until resolvedAggregates is reallocated, and index must
  // be below getAggregateCount() even though only an address is taken.
  IAnyAggregate* const* getAggregateAt(uint32 index) const override { return &resolvedAggregates[index]; }
  bool cannotBeRoot() const override { return cannotBeRootFlag; }
  bool hasAggregates() const override { return hasAggregatesFlag; }

  // Declaration; each add takes ownership of what it is given.
  void addBase(IReflectedType* base, int64 offset);
  void addField(IField* field);
  // Kept apart from plain fields. addStructField chooses this one when the member's type has a
  // reflector and the embedding kind is not kForcePlainField; otherwise it calls addField.
  void addEmbeddedField(IField* field);
  void addAggregate(IAnyAggregate* aggregate);

  // Computes the resolved view against sample (may be null).
  void resolve(const void* sample);
  void addResolvedField(IField* field);
  void addResolvedMethod(IMethod* method);
  bool isResolvedWithSample() const { return resolvedWithSample; }

 private:
  void resolveFrom(IReflectedType& type, const char* sample, int64 baseOffset);

  std::vector<IReflectedType*> bases;
  std::vector<int64> baseOffsets;
  std::vector<IField*> ownFields;
  std::map<std::string, IField*> ownFieldsByName;
  std::vector<IField*> embeddedFields;
  std::map<std::string, IField*> embeddedFieldsByName;
  std::vector<IField*> resolvedFields;
  std::map<std::string, IField*> resolvedFieldsByName;
  std::vector<IField*> referenceFields;
  // Keyed by type identifier, so it holds a single offset per class, even for a class that is
  // reachable through several bases.
  std::map<uint32, int64> baseOffsetsById;
  std::vector<IMethod*> ownMethods;
  std::map<std::string, IMethod*> ownMethodsByName;
  std::vector<IMethod*> resolvedMethods;
  std::map<std::string, IMethod*> resolvedMethodsByName;
  std::vector<IAnyAggregate*> ownAggregates;
  std::vector<IAnyAggregate*> resolvedAggregates;
  // A plain integer without a lock or atomic, so callers that increment it from several threads
  // must synchronise themselves.
  uint32 counter = 0;
  bool cannotBeRootFlag = false;
  bool hasAggregatesFlag = false;
  bool resolvedWithSample = false;
};

// The handle a declaration function works through: one pointer to the type
// being declared.
class TypeBuilder {
 public:
  explicit TypeBuilder(ReflectedType& type) : declared(&type) {}
  // Const applies to the builder's pointer and not to its target, so even a const builder gives
  // out a modifiable type.
  ReflectedType& type() const { return *declared; }

  // Like the add methods below, answers the builder itself so that a declaration can chain its
  // calls.
  TypeBuilder& setName(const std::string& name) {
    declared->setName(name);
    return *this;
  }
  // The offset is in bytes, as baseOffsetOf<D, B>() computes it: a B part that starts 16 bytes
  // into D gives 16.
  TypeBuilder& addBase(IReflectedType* base, int64 offset) {
    declared->addBase(base, offset);
    return *this;
  }
  TypeBuilder& addField(IField* field) {
    declared->addField(field);
    return *this;
  }
  TypeBuilder& addEmbeddedField(IField* field) {
    declared->addEmbeddedField(field);
    return *this;
  }
  TypeBuilder& addAggregate(IAnyAggregate* aggregate) {
    declared->addAggregate(aggregate);
    return *this;
  }

 private:
  // Not owned. DefaultReflectorImpl::reflect points it at the reflector's own type and drops the
  // builder on return, so a builder must not outlive the type it declares.
  ReflectedType* declared;
};

}  // namespace Nev
}  // namespace Malvor
