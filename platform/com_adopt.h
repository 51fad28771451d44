// Hands a new COM reference to a ComPtr without adding one. The mingw-w64
// ComPtr::Attach adds a reference of its own (unlike the Windows SDK's),
// which would leak the object, so code that owns a fresh reference adopts
// it through here instead.
#pragma once

#include <wrl/client.h>

namespace Malvor {

template <class T>
Microsoft::WRL::ComPtr<T> adoptCom(T* fresh) {
  Microsoft::WRL::ComPtr<T> owner;
  *owner.GetAddressOf() = fresh;
  return owner;
}

}  // namespace Malvor
