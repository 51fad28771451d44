/*
 * Builds a type in fixed order: identifier, declaration, then resolution against the sample, with
 * flags stopping re-entry and repeats.
 */
#include "toolkits/reflection/reflector.h"

namespace Malvor {
namespace Nev {

IReflectedType* ReflectorBase::getReflectedType() {
  if (building || built) return &type;
  building = true;
  type.setId(typeId);
  reflect();
  type.resolve(getSample());
  building = false;
  built = true;
  return &type;
}

}  // namespace Nev
}  // namespace Malvor
