/*
 * Enters the built-in types into the type table under fixed names and sizes. A function-local
 * static runs the whole list on the first call and keeps its result for later ones.
 */
#include "toolkits/reflection/valuetypes.h"

namespace Malvor {
namespace Nev {

namespace {
template <class T>
void registerBuiltin(const char* name, uint32 size) {
  const uint32 id = typeIdOf<T>();
  // A type that already has an entry keeps it, and no creator is allocated for it.
  if (TypeTable::isUnregistered(id)) registerValueType(id, name, size, new ValueCreator<T>());
}

bool registerAll() {
  // The size is given by hand because sizeof(void) is not valid C++.
  registerBuiltin<void>("void", 0);
  registerBuiltin<bool>("bool", 1);
  registerBuiltin<char>("int8", 1);
  registerBuiltin<short>("int16", 2);
  registerBuiltin<int>("int32", 4);
  registerBuiltin<int64>("int64", 8);
  registerBuiltin<unsigned char>("uint8", 1);
  registerBuiltin<unsigned short>("uint16", 2);
  registerBuiltin<uint32>("uint32", 4);
  registerBuiltin<uint64>("uint64", 8);
  registerBuiltin<float>("float", 4);
  registerBuiltin<double>("double", 8);
  // Pointer types are entered as 8 bytes, which matches 64-bit targets.
  registerBuiltin<char*>("CharPtr8", 8);
  registerBuiltin<char16_t*>("CharPtr16", 8);
  registerBuiltin<Core::String>("Core::String", 32);
  registerBuiltin<Core::StringView>("Core::StringView", 16);
  registerBuiltin<Core::StringList>("Core::StringList", 24);
  return true;
}
}  // namespace

bool registerBuiltinValueTypes() {
  static const bool registered = registerAll();
  return registered;
}

void ensureBuiltinValueTypes() { registerBuiltinValueTypes(); }

}  // namespace Nev
}  // namespace Malvor
