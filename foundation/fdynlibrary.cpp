/*
 * Holds one module handle, with loaded true only while that handle is valid. A failed load leaves
 * the object empty, so load may be called again with another name.
 */
#include "foundation/fdynlibrary.h"

#include "foundation/fstring.h"

namespace Malvor {

FDynLibrary::FDynLibrary(const char16* name, bool addExtension) : loaded(false), module(nullptr) {
  if (name) load(name, addExtension);
}

FDynLibrary::~FDynLibrary() {
  // Gives back the reference that load took; addresses from getProcAddress must not be used once
  // the library is unloaded.
  if (loaded) FreeLibrary(module);
  module = nullptr;
  loaded = false;
}

bool FDynLibrary::load(const char16* name, bool addExtension, uint32 searchFlags) {
  if (loaded) return true;
  if (!name) return false;
  String fileName(name);
  if (addExtension && !fileName.append(L".dll")) return false;
  module = searchFlags ? LoadLibraryExW(fileName.wideText(), nullptr, searchFlags) : LoadLibraryW(fileName.wideText());
  loaded = module != nullptr;
  return loaded;
}

void* FDynLibrary::getProcAddress(const char* name) const {
  if (!loaded) return nullptr;
  return reinterpret_cast<void*>(GetProcAddress(module, name));
}

}  // namespace Malvor
