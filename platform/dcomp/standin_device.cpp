/*
 * Creates the composition objects and, on Commit, presents the windows they are bound to. The
 * optional rendering device goes into a DeviceCore, which is handed on to targets, surfaces and
 * surface factories; Commit reads the target list back from that same core. Surfaces made directly
 * here need the rendering device given to create, whereas a surface factory brings its own. Commit
 * also records the time that GetFrameStatistics reports later.
 */
#include "platform/dcomp/standin_device.h"

#include "platform/dcomp/animation_function.h"
#include "platform/dcomp/composition_hooks.h"
#include "platform/dcomp/standin_surface.h"
#include "platform/dcomp/standin_surface_factory.h"
#include "platform/dcomp/standin_target.h"
#include "platform/dcomp/standin_visual.h"
#include "platform/dcomp/window_presenter.h"

#include <algorithm>
#include <new>

namespace Malvor {
namespace Platform {

namespace {

// Made for objects this compositor does not make (transform, effect and
// clip objects, surfaces over handles or windows).
template <class T>
HRESULT notMade(T** out) {
  if (out) *out = nullptr;
  return E_NOTIMPL;
}

// Hands the reference a new object is born with straight to the caller, so there is no AddRef
// here. T is named explicitly at the calls so that the pointer is converted to the requested
// interface before it is stored.
template <class T>
HRESULT made(T* object, T** out) {
  if (!object) return E_OUTOFMEMORY;
  *out = object;
  return S_OK;
}

}  // namespace

// The new device starts with one reference, QueryInterface adds the caller's, and the Release at
// the end drops the first: 1, 2, 1. If the rendering device is refused or `iid` is unknown, the
// same Release takes the count to 0 and deletes the device.
HRESULT StandInDevice::create(IUnknown* renderingDevice, REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  auto* device = new (std::nothrow) StandInDevice;
  if (!device) return E_OUTOFMEMORY;
  HRESULT hr = S_OK;
  // Null is allowed here and leaves the core without a rendering device; passed to `from`, it
  // would be E_INVALIDARG.
  if (renderingDevice) hr = RenderingDevice::from(renderingDevice, device->core_->rendering);
  if (SUCCEEDED(hr)) hr = device->QueryInterface(iid, out);
  device->Release();
  return hr;
}

// IUnknown must come from the same base each time, because COM clients compare IUnknown pointers
// to tell whether two interfaces belong to one object. The casts choose among bases that each
// carry their own IUnknown.
HRESULT StandInDevice::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (iid == __uuidof(IUnknown) || iid == __uuidof(IDCompositionDevice2) || iid == __uuidof(IDCompositionDesktopDevice))
    return answerInterface(static_cast<IDCompositionDesktopDevice*>(this), out);
  if (iid == __uuidof(IDCompositionDevice)) return answerInterface(static_cast<IDCompositionDevice*>(this), out);
  if (iid == __uuidof(IStandInObject)) return answerInterface(static_cast<IStandInObject*>(this), out);
  return E_NOINTERFACE;
}

ULONG StandInDevice::Release() {
  ULONG left = count_.release();
  if (left == 0) delete this;
  return left;
}

// Runs the intercept first, so its failure ends the commit before any window is presented. A
// window bound by two targets is listed once and therefore presented once.
HRESULT StandInDevice::Commit() {
  HRESULT hr = interceptCommit();
  if (FAILED(hr)) return hr;
  // Read once, so that all windows of this commit are composed for the same moment.
  double now = compositionTime();
  std::vector<HWND> windows;
  try {
    for (StandInTarget* target : core_->targets)
      if (std::find(windows.begin(), windows.end(), target->window()) == windows.end())
        windows.push_back(target->window());
  } catch (const std::bad_alloc&) {
    // The list is complete before the first present, so running out of memory here leaves no
    // commit half shown.
    return E_OUTOFMEMORY;
  }
  for (HWND window : windows) WindowPresenter::instance().present(window, now);
  QueryPerformanceCounter(&lastFrame_);
  return S_OK;
}

HRESULT StandInDevice::GetFrameStatistics(DCOMPOSITION_FRAME_STATISTICS* statistics) {
  if (!statistics) return E_INVALIDARG;
  LARGE_INTEGER now, frequency;
  QueryPerformanceCounter(&now);
  QueryPerformanceFrequency(&frequency);
  // Before the first completed Commit lastFrame_ is zero, and the current time stands in for it.
  statistics->lastFrameTime = lastFrame_.QuadPart ? lastFrame_ : now;
  statistics->currentCompositionRate = {60, 1};
  statistics->currentTime = now;
  statistics->timeFrequency = frequency;
  // One sixtieth of a second ahead, in counter ticks: at 10,000,000 ticks per second this adds
  // 166,666.
  statistics->nextEstimatedFrameTime.QuadPart = now.QuadPart + frequency.QuadPart / 60;
  return S_OK;
}

HRESULT StandInDevice::CreateTargetForHwnd(HWND window, BOOL topmost, IDCompositionTarget** target) {
  return StandInTarget::create(core_, window, topmost, target);
}

HRESULT StandInDevice::CreateVisual(IDCompositionVisual2** visual) {
  if (!visual) return E_POINTER;
  return made<IDCompositionVisual2>(new (std::nothrow) StandInVisual, visual);
}

HRESULT StandInDevice::CreateVisual(IDCompositionVisual** visual) {
  if (!visual) return E_POINTER;
  return made<IDCompositionVisual>(new (std::nothrow) StandInVisual, visual);
}

// Unlike create, this refuses a null rendering device, since `from` answers it with E_INVALIDARG.
// The factory shares this device's core, so its surfaces obey the same rule of one drawing at a
// time.
HRESULT StandInDevice::CreateSurfaceFactory(IUnknown* renderingDevice, IDCompositionSurfaceFactory** factory) {
  if (!factory) return E_POINTER;
  *factory = nullptr;
  std::shared_ptr<RenderingDevice> rendering;
  HRESULT hr = RenderingDevice::from(renderingDevice, rendering);
  if (FAILED(hr)) return hr;
  return made<IDCompositionSurfaceFactory>(new (std::nothrow) StandInSurfaceFactory(core_, rendering), factory);
}

HRESULT StandInDevice::CreateSurface(UINT width, UINT height, DXGI_FORMAT format, DXGI_ALPHA_MODE alphaMode,
                                     IDCompositionSurface** surface) {
  // The `false` must agree with the type of `surface`: the pointer goes through void**, so
  // StandInSurface::create relies on the flag to store the right interface. A core without a
  // rendering device gives E_INVALIDARG.
  return StandInSurface::create(core_, core_->rendering, width, height, format, alphaMode, false,
                                reinterpret_cast<void**>(surface));
}

HRESULT StandInDevice::CreateVirtualSurface(UINT width, UINT height, DXGI_FORMAT format, DXGI_ALPHA_MODE alphaMode,
                                            IDCompositionVirtualSurface** surface) {
  return StandInSurface::create(core_, core_->rendering, width, height, format, alphaMode, true,
                                reinterpret_cast<void**>(surface));
}

HRESULT StandInDevice::CreateSurfaceFromHandle(HANDLE, IUnknown** surface) { return notMade(surface); }
HRESULT StandInDevice::CreateSurfaceFromHwnd(HWND, IUnknown** surface) { return notMade(surface); }
HRESULT StandInDevice::CreateTranslateTransform(IDCompositionTranslateTransform** t) { return notMade(t); }
HRESULT StandInDevice::CreateScaleTransform(IDCompositionScaleTransform** t) { return notMade(t); }
HRESULT StandInDevice::CreateRotateTransform(IDCompositionRotateTransform** t) { return notMade(t); }
HRESULT StandInDevice::CreateSkewTransform(IDCompositionSkewTransform** t) { return notMade(t); }
HRESULT StandInDevice::CreateMatrixTransform(IDCompositionMatrixTransform** t) { return notMade(t); }
HRESULT StandInDevice::CreateTransformGroup(IDCompositionTransform**, UINT, IDCompositionTransform** group) {
  return notMade(group);
}
HRESULT StandInDevice::CreateTranslateTransform3D(IDCompositionTranslateTransform3D** t) { return notMade(t); }
HRESULT StandInDevice::CreateScaleTransform3D(IDCompositionScaleTransform3D** t) { return notMade(t); }
HRESULT StandInDevice::CreateRotateTransform3D(IDCompositionRotateTransform3D** t) { return notMade(t); }
HRESULT StandInDevice::CreateMatrixTransform3D(IDCompositionMatrixTransform3D** t) { return notMade(t); }
HRESULT StandInDevice::CreateTransform3DGroup(IDCompositionTransform3D**, UINT, IDCompositionTransform3D** group) {
  return notMade(group);
}
HRESULT StandInDevice::CreateEffectGroup(IDCompositionEffectGroup** group) { return notMade(group); }
HRESULT StandInDevice::CreateRectangleClip(IDCompositionRectangleClip** clip) { return notMade(clip); }

HRESULT StandInDevice::CreateAnimation(IDCompositionAnimation** animation) {
  if (!animation) return E_POINTER;
  return made<IDCompositionAnimation>(new (std::nothrow) StandInAnimation, animation);
}

HRESULT StandInDevice::CheckDeviceState(BOOL* valid) {
  if (!valid) return E_INVALIDARG;
  *valid = TRUE;
  return S_OK;
}

}  // namespace Platform
}  // namespace Malvor
