// The declaration of the identity part, "IdentityBase_<id type name>" with
// its one field "id".
#pragma once

#include "toolkits/reflection/entitybase.h"
#include "toolkits/reflection/reflector.h"
#include "toolkits/reflection/structfield.h"
#include "toolkits/reflection/valuetypes.h"

namespace Malvor {
namespace Nev {

template <class Id>
struct IdentityDeclaration {
  static void declare(TypeBuilder& builder) {
    static const std::string name = "IdentityBase_" + TypeTable::getTypeName(typeIdOf<Id>());
    builder.setName(name);
    ensureValueType<Id>();
    auto* field = new Fields::Impl<Id, IdentityBase<Id>>("id", memberOffset(&IdentityBase<Id>::id));
    field->setSkippedByDefault(false);
    builder.addField(field);
  }
};

template <class Id>
class IdentityBase<Id>::Reflector : public DefaultReflectorImpl<IdentityBase<Id>, IdentityDeclaration<Id>> {};

// Registers the identity part with its reflector and value creator once.
template <class Id>
void ensureIdentityRegistered() {
  const uint32 id = typeIdOf<IdentityBase<Id>>();
  if (TypeTable::isUnregistered(id))
    registerReflector(id, uint32(sizeof(IdentityBase<Id>)), new typename IdentityBase<Id>::Reflector(),
                      new ValueCreator<IdentityBase<Id>>());
}

template <class Id>
struct TypeRegistration<IdentityBase<Id>> {
  static void ensure() { ensureIdentityRegistered<Id>(); }
};

}  // namespace Nev
}  // namespace Malvor
