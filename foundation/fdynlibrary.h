// Loads a dynamic library and finds its exports.
#pragma once

#include "foundation/fobject.h"

namespace Malvor {

// The library is loaded through the platform's ordinary search for the name
// given, unless the caller names the directories to search; whoever chooses
// the name decides where it may come from.
class FDynLibrary : public FObject {
 public:
  MALVOR_FOBJECT_CLASS("FDynLibrary")

  // With a name, loads it as load() does; with null, loads nothing.
  explicit FDynLibrary(const char16* name = nullptr, bool addExtension = true);
  FDynLibrary(const FDynLibrary&) = delete;
  FDynLibrary& operator=(const FDynLibrary&) = delete;
  // Frees the library when it was loaded.
  ~FDynLibrary() override;

  // True at once when a library is already loaded. Otherwise loads name,
  // with ".dll" appended when addExtension is true (even when the name ends
  // in ".dll" already), and answers whether that succeeded. searchFlags 0
  // is the ordinary search; otherwise they are the LOAD_LIBRARY_SEARCH_
  // flags of LoadLibraryEx, which then decide where the library and the
  // libraries it imports may come from.
  bool load(const char16* name, bool addExtension = true, uint32 searchFlags = 0);
  // The export's address; null when it is missing or nothing is loaded.
  void* getProcAddress(const char* name) const;

  bool isLoaded() const { return loaded; }
  HMODULE getModule() const { return module; }

 private:
  bool loaded;
  HMODULE module;
};

}  // namespace Malvor
