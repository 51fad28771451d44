/*
 * Turns a back-end name into a factory by looking up a creator in a replaceable table and calling
 * it.
 */
#include "graphics/entry/backend_selection.h"

#include "graphics/d2d/d2d_factory.h"
#include "graphics/dcomp/dcomp_factory.h"
#include "graphics/gdi/gdi_factory.h"
#include "graphics/gdiplus/gdiplus_factory.h"

#include <cstring>

namespace Malvor {
namespace Graphics {

const char* const kDefaultBackendName = "DComp";

// Built on the first call and returned by reference, so a creator replaced here is used by every
// later lookup.
BackendCreators& backendCreators() {
  static BackendCreators creators{
      createDCompFactory,
      createD2DFactory,
      GdiFactoryImpl::create,
      GdiPlusFactoryImpl::create,
  };
  return creators;
}

IFactory2* createFactoryByName(const char* name) {
  if (!name) return nullptr;
  if (std::strcmp(name, "default") == 0) name = kDefaultBackendName;

  const BackendCreators& creators = backendCreators();
  FactoryCreator creator = nullptr;
  // Comparing the length first makes each match exact: "GDI+" has four characters and so can't be
  // taken for "GDI", and memcmp stays within the name.
  switch (std::strlen(name)) {
    case 5:
      if (std::memcmp(name, "DComp", 5) == 0) creator = creators.dcomp;
      break;
    case 3:
      if (std::memcmp(name, "D2D", 3) == 0)
        creator = creators.d2d;
      else if (std::memcmp(name, "GDI", 3) == 0)
        creator = creators.gdi;
      break;
    case 4:
      if (std::memcmp(name, "GDI+", 4) == 0) creator = creators.gdiPlus;
      break;
    default:
      break;
  }
  return creator ? creator() : nullptr;
}

}  // namespace Graphics
}  // namespace Malvor
