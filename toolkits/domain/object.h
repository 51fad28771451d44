// The root of every domain's objects: count, identity, entity link and
// parent pointer, reflected as "pol::object".
#pragma once

#include "toolkits/reflection/entitybase.h"
#include "toolkits/reflection/identityreflector.h"
#include "toolkits/reflection/reflector.h"

namespace Malvor {
namespace Pol {

// Gives each Domain and Scheme pairing its own reflected type on top of the state in
// Nev::EntityBase: getTypeId answers the id of that exact instantiation, and ObjectDeclaration
// describes it with the 64-bit identity part as its base.
template <class Domain, class Scheme>
class Object : public Nev::EntityBase<Scheme> {
 public:
  using DomainType = Domain;
  class Reflector;

  uint32 getTypeId() const override { return Nev::typeIdOf<Object>(); }
};

template <class Domain, class Scheme>
struct ObjectDeclaration {
  static void declare(Nev::TypeBuilder& builder) {
    builder.setName("pol::object");
    // Registration comes first because the next statement fetches the identity type from the type
    // table by id.
    Nev::ensureIdentityRegistered<uint64>();
    builder.addBase(Nev::TypeTable::getReflectedType(Nev::typeIdOf<Nev::IdentityBase<uint64>>()),
                    Nev::baseOffsetOf<Object<Domain, Scheme>, Nev::IdentityBase<uint64>>());
  }
};

template <class Domain, class Scheme>
class Object<Domain, Scheme>::Reflector
    : public Nev::DefaultReflectorImpl<Object<Domain, Scheme>, ObjectDeclaration<Domain, Scheme>> {};

}  // namespace Pol
}  // namespace Malvor
