/*
 * Flattens a class and its bases into one view of fields, methods and aggregates. The add methods
 * collect the declarations; resolve then walks the bases depth first and fills the resolved lists
 * and maps that the lookups and isA read, so it must run after the last add and once only, because
 * it appends. Run with a sample object, it measures member offsets; run without one, it leaves
 * them to a later resolve of a derived type that has a sample.
 */
#include "toolkits/reflection/reflectedtype.h"

#include "toolkits/reflection/aggregate.h"
#include "toolkits/reflection/diagnostics.h"
#include "toolkits/reflection/field.h"
#include "toolkits/reflection/fields.h"
#include "toolkits/reflection/method.h"

namespace Malvor {
namespace Nev {

namespace {
template <class V>
V findIn(const std::map<std::string, V>& map, const std::string& name) {
  auto found = map.find(name);
  return found == map.end() ? nullptr : found->second;
}
}  // namespace

ReflectedType::~ReflectedType() {
  // Resolved fields are copies or proxies made by resolve, so freeing them does not free the
  // declared fields below.
  for (IField* field : resolvedFields) delete field;
  for (IField* field : embeddedFields) delete field;
  for (IField* field : ownFields) delete field;
  for (IAnyAggregate* aggregate : ownAggregates) delete aggregate;
  // The class's own methods stand in this list uncopied and are freed through ownMethods, so only
  // delegates go here.
  for (IMethod* method : resolvedMethods)
    if (method->isDelegate()) delete method;
  for (IMethod* method : ownMethods) delete method;
}

IMethod* ReflectedType::findMethod(const std::string& name) const { return findIn(resolvedMethodsByName, name); }

IField* ReflectedType::findOwnField(const std::string& name) const { return findIn(ownFieldsByName, name); }

IField* ReflectedType::findField(const std::string& name) const { return findIn(resolvedFieldsByName, name); }

bool ReflectedType::getBaseOffset(uint32 typeId, int64& offset) const {
  auto found = baseOffsetsById.find(typeId);
  if (found == baseOffsetsById.end()) return false;
  offset = found->second;
  return true;
}

// True for the class itself too, because resolve records it at offset 0.
bool ReflectedType::isA(uint32 typeId) const { return baseOffsetsById.count(typeId) != 0; }

void ReflectedType::addBase(IReflectedType* base, int64 offset) {
  bases.push_back(base);
  baseOffsets.push_back(offset);
}

void ReflectedType::addField(IField* field) {
  ownFields.push_back(field);
  ownFieldsByName[field->getName()] = field;
}

void ReflectedType::addEmbeddedField(IField* field) {
  embeddedFields.push_back(field);
  embeddedFieldsByName[field->getName()] = field;
}

void ReflectedType::addAggregate(IAnyAggregate* aggregate) { ownAggregates.push_back(aggregate); }

void ReflectedType::resolve(const void* sample) {
  resolveFrom(*this, static_cast<const char*>(sample), 0);
  for (IField* field : resolvedFields)
    if (field->isReference()) referenceFields.push_back(field);
  hasAggregatesFlag = !resolvedAggregates.empty();
  resolvedWithSample = sample != nullptr;
}

void ReflectedType::resolveFrom(IReflectedType& type, const char* sample, int64 baseOffset) {
  const std::vector<IReflectedType*>& typeBases = type.getBases();
  const std::vector<int64>& typeBaseOffsets = type.getBaseOffsets();
  // Offsets add up along the path: a base at 8 inside a base at 16 is placed at 24.
  for (size_t i = 0; i < typeBases.size(); ++i)
    if (typeBases[i]) resolveFrom(*typeBases[i], sample, baseOffset + typeBaseOffsets[i]);

  const void* at = sample ? sample + baseOffset : nullptr;
  for (IField* embedded : type.getEmbeddedFields()) {
    embedded->resolveOffset(at);
    IReflectedType* structType = embedded->getValueReflectedType();
    if (!structType) continue;
    // Each inner field gets a proxy that owns its own clone of the embedded field, so three inner
    // fields make three clones.
    for (IField* inner : structType->getFields())
      addResolvedField(new Fields::EmbeddedProxy(embedded->clone(baseOffset), inner, true));
  }
  for (IField* field : type.getOwnFields()) {
    // This has to come first, since the clone copies the offset as it stands at that moment.
    field->resolveOffset(at);
    addResolvedField(field->clone(baseOffset));
  }
  const bool isThis = static_cast<IReflectedType*>(this) == &type;
  for (IMethod* method : type.getOwnMethods())
    addResolvedMethod(isThis ? method : Methods::MethodDelegate::create(method, baseOffset));
  baseOffsetsById[type.getId()] = baseOffset;
  // Shared, not copied: each aggregate stays with the type that declared it, whose destructor
  // frees it.
  for (uint32 i = 0; i < type.getOwnAggregateCount(); ++i) resolvedAggregates.push_back(type.getOwnAggregate(i));

  if (sample && !isThis) {
    // The base's own copies were made before its declared fields had their
    // offsets; let them take the offsets just measured.
    auto* base = dynamic_cast<ReflectedType*>(&type);
    if (base && !base->resolvedWithSample) {
      // Plain copies have no address object, so even with a null sample they read their origin's
      // offset.
      for (IField* field : base->resolvedFields) field->resolveOffset(nullptr);
      base->resolvedWithSample = true;
    }
  }
}

void ReflectedType::addResolvedField(IField* field) {
  const std::string& name = field->getName();
  if (resolvedFieldsByName.count(name))
    diagnosticOutput("ERROR: Field name '%s' already exists in type '%s'!", name.c_str(), getName().c_str());
  // A repeated name is reported but kept: the map finds the later field, the list holds both.
  resolvedFieldsByName[name] = field;
  resolvedFields.push_back(field);
}

void ReflectedType::addResolvedMethod(IMethod* method) {
  const std::string& name = method->getName();
  if (resolvedMethodsByName.count(name))
    diagnosticOutput("ERROR: Method name '%s' already exists in type '%s'!", name.c_str(), getName().c_str());
  resolvedMethodsByName[name] = method;
  resolvedMethods.push_back(method);
}

}  // namespace Nev
}  // namespace Malvor
