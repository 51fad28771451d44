/*
 * Resolves interface queries for the vector object; arguments are checked first, and a granted
 * IVector pointer carries a reference the caller must release.
 */
#include "graphics/filters/filter_vector.h"

namespace Malvor {
namespace Graphics {

ResultCode Vector::queryInterface(const uint8 iid[16], void** obj) {
  if (!queryArgumentsValid(iid, obj)) return E_INVALIDARG;
  if (fuidBytesEqual(iid, fuidData(IVector::iid))) {
    addRef();
    *obj = static_cast<IVector*>(this);
    return S_OK;
  }
  return FObject::queryInterface(iid, obj);
}

}  // namespace Graphics
}  // namespace Malvor
