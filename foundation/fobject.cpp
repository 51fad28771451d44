/*
 * Implements interface lookup and reference counting: a successful query adds one reference
 * through addRef, which the caller gives back through release, and the release that brings the
 * count to zero deletes the object.
 */
#include "foundation/fobject.h"

namespace Malvor {

FUID FObject::classId;

namespace {
// Filled while the library loads, before any object can be asked for it.
[[maybe_unused]] const bool classIdGenerated = FObject::classId.generate();
}  // namespace

ResultCode FObject::queryInterface(const uint8 iid[16], void** obj) {
  if (!queryArgumentsValid(iid, obj)) return E_INVALIDARG;
  if (fuidBytesEqual(iid, fuidData(FUnknown::iid)) || fuidBytesEqual(iid, fuidData(IDependent::iid)) ||
      fuidBytesEqual(iid, classId.data)) {
    addRef();
    *obj = this;
    return S_OK;
  }
  *obj = nullptr;
  return E_NOINTERFACE;
}

ResultCode FObject::answerPart(FUnknown* part, const uint8 iid[16], void** obj) {
  if (!part || !obj) return FObject::queryInterface(iid, obj);
  addRef();
  *obj = part;
  return S_OK;
}

uint32 FObject::addRef() { return uint32(atomicAdd(refCount, 1)); }

uint32 FObject::release() {
  int32 n = atomicAdd(refCount, -1);
  if (n != 0) return uint32(n);
  // While the destructor runs, a paired addRef and release now moves the count to -999 and back,
  // so it cannot reach zero and delete twice.
  std::atomic_ref<int32>(refCount).store(-1000);
  delete this;
  return 0;
}

}  // namespace Malvor
