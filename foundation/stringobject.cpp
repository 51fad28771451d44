/*
 * Matches the two string interfaces itself, returning a new reference and a pointer cast to
 * exactly that base, since each base has its own address; other identifiers go to FObject.
 */
#include "foundation/stringobject.h"

namespace Malvor {

ResultCode StringObject::queryInterface(const uint8 iid[16], void** obj) {
  if (!queryArgumentsValid(iid, obj)) return E_INVALIDARG;
  if (fuidBytesEqual(iid, fuidData(IStringResult::iid))) {
    addRef();
    *obj = static_cast<IStringResult*>(this);
    return S_OK;
  }
  if (fuidBytesEqual(iid, fuidData(IString::iid))) {
    addRef();
    *obj = static_cast<IString*>(this);
    return S_OK;
  }
  return FObject::queryInterface(iid, obj);
}

}  // namespace Malvor
