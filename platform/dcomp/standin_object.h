// What every object of the stand-in compositor shares: a private interface
// by which the compositor recognises its own objects behind platform
// interface pointers, and the reference count they all implement.
#pragma once

#include <windows.h>
#include <unknwn.h>
#include <wrl/client.h>

#include <atomic>

namespace Malvor {
namespace Platform {

template <class T>
using ComPtr = Microsoft::WRL::ComPtr<T>;

enum class StandInKind { device, visual, target, surface, surfaceFactory, animation, swapChain };

// Answered only by the stand-in's objects; never handed to a caller.
struct IStandInObject : public IUnknown {
  virtual StandInKind STDMETHODCALLTYPE standInKind() = 0;
};

}  // namespace Platform
}  // namespace Malvor

__CRT_UUID_DECL(Malvor::Platform::IStandInObject, 0x6f1c2a57, 0x3b9e, 0x4d21, 0x9a, 0x60, 0x1e, 0x7b, 0x52, 0xc4, 0x08, 0xd3);

namespace Malvor {
namespace Platform {

// The stand-in object of class T behind `object`, or null when `object` is
// null, the system's own or another kind. Borrowed: the caller's reference
// on `object` keeps it alive.
template <class T>
T* standInCast(IUnknown* object) {
  if (!object) return nullptr;
  IStandInObject* own = nullptr;
  if (FAILED(object->QueryInterface(__uuidof(IStandInObject), reinterpret_cast<void**>(&own))) || !own) return nullptr;
  own->Release();
  return own->standInKind() == T::kKind ? static_cast<T*>(own) : nullptr;
}

// The reference count of a stand-in object: starts at one.
class ComReferenceCount {
 public:
  ULONG addRef() { return ++count_; }
  ULONG release() { return --count_; }

 private:
  std::atomic<ULONG> count_{1};
};

// Writes `object` with a new reference to `out`, for QueryInterface.
template <class I>
HRESULT answerInterface(I* object, void** out) {
  object->AddRef();
  *out = object;
  return S_OK;
}

}  // namespace Platform
}  // namespace Malvor
