// The built-in value types and the registration of plain value types.
#pragma once

#include "foundation/arraylist.h"
#include "foundation/corestring.h"
#include "toolkits/reflection/anyvalue.h"
#include "toolkits/reflection/typetable.h"

namespace Malvor {
namespace Nev {

// A list of floats compares element by element within FLT_EPSILON.
template <class Equal>
struct ValueTraits<Structures::ArrayList<float, Equal>> {
  static bool isEqual(const Structures::ArrayList<float, Equal>& a, const Structures::ArrayList<float, Equal>& b) {
    return isFloatListEqual(a, b);
  }
  static void setDefault(Structures::ArrayList<float, Equal>& value) {
    Structures::ArrayList<float, Equal>().swap(value);
  }
};

// A list of strings is reset to an empty list whose storage is released.
template <>
struct ValueTraits<Core::StringList> {
  static bool isEqual(const Core::StringList& a, const Core::StringList& b) { return a == b; }
  static void setDefault(Core::StringList& value) { Core::StringList().swap(value); }
};

// Registers the seventeen built-in value types, each only while its
// identifier has no entry. The body runs once per process; later calls
// answer true at once.
bool registerBuiltinValueTypes();
void ensureBuiltinValueTypes();

// Registers T as a plain value type without a creator, under the name the
// type table gives it ("type_<id>" unless named already).
template <class T>
bool ensureValueType() {
  const uint32 id = typeIdOf<T>();
  if (TypeTable::isUnregistered(id))
    return registerValueType(id, TypeTable::getTypeName(id), uint32(sizeof(T)), nullptr);
  return true;
}

}  // namespace Nev
}  // namespace Malvor
