// The two exported entry points.
#include "graphics/interfaces/drawlith.h"

#include "graphics/entry/backend_selection.h"
#include "graphics/entry/compatible_factory_wrap.h"

using namespace Malvor;
using namespace Malvor::Graphics;

extern "C" void* createGraphicsFactory2(const uint8* iid, const char* name) {
  if (!iid) return nullptr;
  IFactory2* factory = createFactoryByName(name);
  if (!factory) return nullptr;
  void* result = nullptr;
  if (factory->queryInterface(iid, &result) != S_OK) result = nullptr;
  // A successful query took its own reference, so dropping the one from creation leaves the caller
  // with one; after a failed query nothing else holds on to it.
  factory->release();
  return result;
}

extern "C" OldCompat::IFactory* createGraphicsFactory(const char* name) {
  auto* factory = static_cast<IFactory*>(createGraphicsFactory2(fuidData(IFactory::iid), name));
  if (!factory) return nullptr;
  OldCompat::IFactory* adapter = OldCompat::wrapInCompatibleFactory(factory);
  // The adapter holds its own references by now, so this one is dropped whether or not the wrap
  // succeeded.
  factory->release();
  return adapter;
}
