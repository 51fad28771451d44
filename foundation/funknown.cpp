/*
 * Fills identifiers from the system's GUID generator and adds atomically to plain integers.
 */
#include "foundation/funknown.h"

#include <objbase.h>

namespace Malvor {

bool FUID::generate() {
  GUID guid;
  if (CoCreateGuid(&guid) != S_OK) return false;
  static_assert(sizeof(guid) == sizeof(data), "a GUID is 16 bytes");
  std::memcpy(data, &guid, sizeof(data));
  return true;
}

int32 atomicAdd(int32& value, int32 delta) {
  // fetch_add yields the value before the addition, so delta is added again: 5 with delta -1
  // returns 4.
  return std::atomic_ref<int32>(value).fetch_add(delta) + delta;
}

}  // namespace Malvor
