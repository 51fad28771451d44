/*
 * Keeps a table from filter name to creation function and makes filters through it. After
 * construction, initialize registers the built-in names and then loads the plug-in, whose entry
 * function receives this factory and can change the table. createFilter calls whichever function
 * the name has now and shares the worker set with built-in filters only. The destructor runs the
 * plug-in's exit function first, while the table and the workers still exist.
 */
#include "graphics/filters/bitmap_filter_factory.h"

#include "graphics/filters/color_filters.h"
#include "graphics/filters/geometric_filters.h"
#include "graphics/filters/plugin_search.h"
#include "graphics/interfaces/factory.h"

#include <cstring>
#include <new>
#include <string>

namespace Malvor {
namespace Graphics {

namespace {

using namespace BitmapFilterImplementation;

// Index i here and in kBuiltinMakers means the same filter, so both lists must change together and
// keep one order.
constexpr const char8* kBuiltinNames[] = {"AdjustHSL", "Desaturate", "ReplaceColor", "Tint",
                                          "Mirror",    "Rotate",     "PNMScale",     "MeanColor"};

using MakeBuiltin = IBitmapFilter* (*)(IFactory* context);
constexpr MakeBuiltin kBuiltinMakers[] = {makeFilter<AdjustHSL>, makeFilter<Desaturate>, makeFilter<ReplaceColor>,
                                          makeFilter<Tint>,      makeFilter<Mirror>,     makeFilter<Rotate>,
                                          makeFilter<PNMScale>,  makeFilter<MeanColor>};

template <class F>
F procedure(FDynLibrary* library, const char* name) {
  void* address = library->getProcAddress(name);
  F f = nullptr;
  static_assert(sizeof(f) == sizeof(address));
  // Copying the bytes avoids a cast between data and function pointers; a null address becomes a
  // null function, which the callers test for.
  std::memcpy(&f, &address, sizeof(f));
  return f;
}

}  // namespace

IBitmapFilterFactory* BitmapFilterFactory::create(FUnknown* owner) {
  BitmapFilterFactory* factory = new (std::nothrow) BitmapFilterFactory(owner);
  if (!factory) return nullptr;
  // This runs after the constructor because it hands the factory to plug-in code, which may call
  // back into it.
  factory->initialize();
  return factory;
}

BitmapFilterFactory::BitmapFilterFactory(FUnknown* o)
    : owner(o), module(nullptr), workers(BandWorkers::create()) {}

void BitmapFilterFactory::initialize() {
  // The built-ins go in before the plug-in loads, so that the plug-in's registrations can replace
  // them.
  for (const char8* name : kBuiltinNames) registerFilter(createBuiltinFilter, name);
  module = new (std::nothrow) FDynLibrary();
  if (module) loadPlugin();
}

void BitmapFilterFactory::loadPlugin() {
  bool loaded = false;
  try {
    loaded = loadFilterPlugin(*module, std::wstring(kPluginName) + L".dll");
  } catch (const std::bad_alloc&) {
    // Out of memory the built-in filters serve alone.
  }
  if (!loaded) return;
  // Filters the module made may outlive this factory: the module stays
  // loaded for the rest of the process whatever releases it later.
  HMODULE pinned = nullptr;
  // A module handle is the module's base address, so it serves as the address inside the module
  // that this flag asks for.
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                     reinterpret_cast<LPCWSTR>(module->getModule()), &pinned);
  if (auto entry = procedure<BitmapFilterEntryFunc>(module, "BitmapFilterEntry"))
    entry(static_cast<IBitmapFilterFactory*>(this), module->getModule());
}

BitmapFilterFactory::~BitmapFilterFactory() {
  if (module) {
    // The plug-in gets to clean up while its code is loaded and the factory can still answer its
    // calls.
    if (auto exit = procedure<BitmapFilterExitFunc>(module, "BitmapFilterExit"))
      exit(static_cast<IBitmapFilterFactory*>(this));
    module->release();
  }
  filters.removeAll();
  // Filters may hold the set beyond this factory: they then work on their
  // callers' threads alone.
  if (workers) {
    workers->stop();
    workers->release();
  }
}

ResultCode BitmapFilterFactory::queryInterface(const uint8 iid[16], void** obj) {
  if (!queryArgumentsValid(iid, obj)) return E_INVALIDARG;
  if (fuidBytesEqual(iid, fuidData(IBitmapFilterFactory::iid))) {
    addRef();
    *obj = static_cast<IBitmapFilterFactory*>(this);
    return S_OK;
  }
  return FObject::queryInterface(iid, obj);
}

IBitmapFilter* BitmapFilterFactory::createFilter(const char8* name) {
  if (!name) return nullptr;
  CreateBitmapFilterFunc create = filters.lookup(Entry(String(name))).value;
  if (!create) return nullptr;
  // The function receives the name as well, so one function can serve several names, as
  // createBuiltinFilter does.
  IBitmapFilter* filter = create(name, owner);
  // Only the built-in creation function makes filters of the built-in base.
  if (filter && create == createBuiltinFilter) static_cast<FilterBase*>(filter)->useWorkers(workers);
  return filter;
}

int32 BitmapFilterFactory::getFilterCount() { return int32(filters.count()); }

const char8* BitmapFilterFactory::getFilterName(int32 index) {
  // An index out of range gives an empty string, not null.
  if (index < 0 || index >= int32(filters.count())) return "";
  return filters.at(index).key.narrowText();
}

ResultCode BitmapFilterFactory::registerFilter(CreateBitmapFilterFunc create, const char8* name) {
  if (!create || !name) return E_INVALIDARG;
  const Entry entry(String(name), create);
  // An earlier entry of the same name goes first, so the latest registration wins.
  filters.remove(entry);
  return filters.add(entry) ? S_OK : S_FALSE;
}

ResultCode BitmapFilterFactory::unregisterFilter(const char8* name) {
  if (!name) return E_INVALIDARG;
  return filters.remove(Entry(String(name))) ? S_OK : S_FALSE;
}

// Searches the fixed list and not the registry, so a built-in can still be made here after a
// plug-in has taken over its name. The comparison is case-sensitive.
IBitmapFilter* BitmapFilterFactory::createBuiltinFilter(const char8* name, FUnknown* context) {
  if (!name) return nullptr;
  for (size_t i = 0; i < sizeof(kBuiltinNames) / sizeof(kBuiltinNames[0]); ++i) {
    if (std::strcmp(name, kBuiltinNames[i]) != 0) continue;
    QueryPtr<IFactory> factory(context);
    return kBuiltinMakers[i](factory.get());
  }
  return nullptr;
}

}  // namespace Graphics
}  // namespace Malvor
