// Fields as XML attributes: the attributes written for an object, and the
// attributes of a start tag read into an object's fields.
#pragma once

#include "toolkits/reflection/entity.h"
#include "toolkits/reflection/field.h"
#include "toolkits/serialization/xml_handlers.h"

#include <string>
#include <utility>
#include <vector>

namespace Malvor {
namespace Wex {
namespace XML {

// (field name, value text) in the resolved field order.
using AttributeList = std::vector<std::pair<std::string, Core::String>>;

// The fields of object worth writing, each with its text: fields skipped by
// default only with writeAllFields, none equal to the prototype's, none
// without a serializer. Of two fields under one name only the one that name
// look-ups find is written, since a start tag cannot carry a name twice.
// Empty texts stay in the list.
template <class Format, class T>
void collectAttributes(const Format& format, const T& object, const Nev::ReflectedEntity& entity, bool writeAllFields,
                       AttributeList& out) {
  out.clear();
  Nev::IReflectedType* type = entity.getReflectedType();
  const auto* fieldMap = format.getFieldSerializers(entity.getId());
  if (!type || !fieldMap) return;
  const void* objectAddress = static_cast<const void*>(&object);
  const void* address = entity.toRootAddress(objectAddress);
  const void* prototypeAddress = entity.getPrototype();
  const void* prototype = prototypeAddress ? entity.toRootAddress(prototypeAddress) : nullptr;
  for (Nev::IField* field : type->getFields()) {
    if (field->isSkippedByDefault() && !writeAllFields) continue;
    if (type->findField(field->getName()) != field) continue;
    if (prototype && field->isEqual(prototype, address)) continue;
    auto found = fieldMap->find(field->getName());
    if (found == fieldMap->end() || !found->second) continue;
    Core::String text;
    found->second->toString(field->getAddress(address), text);
    out.emplace_back(field->getName(), std::move(text));
  }
}

// Reads each attribute naming a field of object's class into that field
// through the field's serializer; other attributes are ignored. An
// attribute naming a field that cannot be read (no serializer, or one that
// refuses the text) ends the assignment with false, unless skipErrors.
template <class Format, class T>
bool assignAttributes(const Format& format, T& object, const AttributeMap& attributes, bool skipErrors) {
  Nev::ReflectedEntity* entity = object.getReflectedEntity();
  if (!entity) return true;
  const auto* targets = format.getAttributeTargets(entity->getId());
  if (!targets) return true;
  const void* objectAddress = static_cast<const void*>(&object);
  void* address = const_cast<void*>(entity->toRootAddress(objectAddress));
  bool allRead = true;
  for (const auto& [name, value] : attributes) {
    const auto* target = targets->find(name);
    if (!target) continue;
    if (target->field && target->serializer &&
        target->serializer->fromString(value, target->field->getAddress(address)))
      continue;
    allRead = false;
    if (!skipErrors) return false;
  }
  return allRead;
}

}  // namespace XML
}  // namespace Wex
}  // namespace Malvor
