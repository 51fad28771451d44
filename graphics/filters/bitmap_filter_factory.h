// The registry of filter names that every graphics factory owns: the eight
// built-in filters, and whatever the plug-in module "fastpixelfilters" adds
// or replaces.
#pragma once

#include "foundation/fdynlibrary.h"
#include "foundation/fobject.h"
#include "foundation/fstring.h"
#include "foundation/tdictionary.h"
#include "graphics/filters/band_workers.h"
#include "graphics/interfaces/filter.h"

namespace Malvor {
namespace Graphics {

class BitmapFilterFactory : public FObject, public IBitmapFilterFactory {
 public:
  MALVOR_FOBJECT_CLASS("BitmapFilterFactory")
  MALVOR_FOBJECT_REFCOUNT

  // A new filter factory for owner (the graphics factory's IFactory2 part,
  // not counted: the owner outlives it), with one reference for the caller;
  // null when out of memory.
  static IBitmapFilterFactory* create(FUnknown* owner);

  // Answers IBitmapFilterFactory with that part, then as FObject.
  ResultCode queryInterface(const uint8 iid[16], void** obj) override;

  IBitmapFilter* createFilter(const char8* name) override;
  int32 getFilterCount() override;
  const char8* getFilterName(int32 index) override;
  ResultCode registerFilter(CreateBitmapFilterFunc create, const char8* name) override;
  ResultCode unregisterFilter(const char8* name) override;

  // The creation function of the eight built-in filters.
  static IBitmapFilter* createBuiltinFilter(const char8* name, FUnknown* context);

  // The plug-in's file name.
  static constexpr const char16* kPluginName = L"fastpixelfilters";

 protected:
  explicit BitmapFilterFactory(FUnknown* owner);
  ~BitmapFilterFactory() override;

  // Registers the built-ins through the registerFilter slot and gives the
  // plug-in module its chance.
  void initialize();

 private:
  using Entry = TAssociation<String, CreateBitmapFilterFunc>;

  void loadPlugin();

  TDictionary<String, CreateBitmapFilterFunc> filters;
  FUnknown* owner;
  FDynLibrary* module;
  // The threads the built-in filters share; they end with this factory.
  BitmapFilterImplementation::BandWorkers* workers;
};

}  // namespace Graphics
}  // namespace Malvor
