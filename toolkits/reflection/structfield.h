// Declaring one member of a struct-like type: a plain field, or an embedded
// field when the member's type is a reflected struct.
#pragma once

#include "toolkits/reflection/fields.h"
#include "toolkits/reflection/reflectedtype.h"
#include "toolkits/reflection/typetable.h"
#include "toolkits/reflection/valuetypes.h"

namespace Malvor {
namespace Nev {

// Makes T known to the type table before a field of it is declared. Plain
// value types are registered with ensureValueType; a reflected value struct
// specialises this to register its reflector (and value creator) instead.
template <class T>
struct TypeRegistration {
  static void ensure() { ensureValueType<T>(); }
};

template <class C, class T>
TypeBuilder& addStructField(TypeBuilder& builder, const std::string& name, int32 memberOffset,
                            uint32 embeddingKind, bool skippedByDefault) {
  TypeRegistration<T>::ensure();
  const uint32 id = typeIdOf<T>();
  if (embeddingKind != kForcePlainField && TypeTable::hasReflector(id)) {
    auto* field = new Fields::EmbeddedField<T, C>(name, memberOffset, embeddingKind);
    field->setSkippedByDefault(skippedByDefault);
    field->setValueReflectedType(TypeTable::getReflectedType(id));
    builder.addEmbeddedField(field);
  } else {
    auto* field = new Fields::Impl<T, C>(name, memberOffset);
    field->setSkippedByDefault(skippedByDefault);
    builder.addField(field);
  }
  return builder;
}

}  // namespace Nev
}  // namespace Malvor
