// The stand-in's composition device, answering both the first-generation
// IDCompositionDevice and the desktop device (IDCompositionDevice2,
// IDCompositionDesktopDevice). Commit composes every window that one of its
// targets binds and presents it.
#pragma once

#include "platform/dcomp/device_core.h"

#include "platform/dcomp/dcomp_declarations.h"

namespace Malvor {
namespace Platform {

// Each of the three bases brings its own IUnknown; the single AddRef, Release and QueryInterface
// here override all of them, so a reference taken through one interface can be released through
// another. Constructor and destructor are private: objects come from create on the heap and end in
// Release.
class StandInDevice final : public IDCompositionDesktopDevice, public IDCompositionDevice, public IStandInObject {
 public:
  // standInCast compares this with standInKind() before it casts down, so the value must belong to
  // this class alone.
  static constexpr StandInKind kKind = StandInKind::device;

  // `renderingDevice`: an ID2D1Device, an IDXGIDevice or null.
  static HRESULT create(IUnknown* renderingDevice, REFIID iid, void** out);

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return count_.addRef(); }
  ULONG STDMETHODCALLTYPE Release() override;
  StandInKind STDMETHODCALLTYPE standInKind() override { return kKind; }

  HRESULT STDMETHODCALLTYPE Commit() override;
  // Commit calls the presenter itself before it returns and queues nothing here, so there is
  // nothing to wait for.
  HRESULT STDMETHODCALLTYPE WaitForCommitCompletion() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetFrameStatistics(DCOMPOSITION_FRAME_STATISTICS* statistics) override;
  HRESULT STDMETHODCALLTYPE CreateTargetForHwnd(HWND window, BOOL topmost, IDCompositionTarget** target) override;
  // The two device generations declare CreateVisual with different parameter types, so both
  // overloads are needed. Methods with the same signature in both, such as Commit, are served by
  // one override.
  HRESULT STDMETHODCALLTYPE CreateVisual(IDCompositionVisual2** visual) override;
  HRESULT STDMETHODCALLTYPE CreateVisual(IDCompositionVisual** visual) override;
  HRESULT STDMETHODCALLTYPE CreateSurfaceFactory(IUnknown* renderingDevice,
                                                 IDCompositionSurfaceFactory** factory) override;
  HRESULT STDMETHODCALLTYPE CreateSurface(UINT width, UINT height, DXGI_FORMAT format, DXGI_ALPHA_MODE alphaMode,
                                          IDCompositionSurface** surface) override;
  HRESULT STDMETHODCALLTYPE CreateVirtualSurface(UINT width, UINT height, DXGI_FORMAT format,
                                                 DXGI_ALPHA_MODE alphaMode,
                                                 IDCompositionVirtualSurface** surface) override;
  HRESULT STDMETHODCALLTYPE CreateSurfaceFromHandle(HANDLE handle, IUnknown** surface) override;
  HRESULT STDMETHODCALLTYPE CreateSurfaceFromHwnd(HWND window, IUnknown** surface) override;
  HRESULT STDMETHODCALLTYPE CreateTranslateTransform(IDCompositionTranslateTransform** transform) override;
  HRESULT STDMETHODCALLTYPE CreateScaleTransform(IDCompositionScaleTransform** transform) override;
  HRESULT STDMETHODCALLTYPE CreateRotateTransform(IDCompositionRotateTransform** transform) override;
  HRESULT STDMETHODCALLTYPE CreateSkewTransform(IDCompositionSkewTransform** transform) override;
  HRESULT STDMETHODCALLTYPE CreateMatrixTransform(IDCompositionMatrixTransform** transform) override;
  HRESULT STDMETHODCALLTYPE CreateTransformGroup(IDCompositionTransform** transforms, UINT count,
                                                 IDCompositionTransform** group) override;
  HRESULT STDMETHODCALLTYPE CreateTranslateTransform3D(IDCompositionTranslateTransform3D** transform) override;
  HRESULT STDMETHODCALLTYPE CreateScaleTransform3D(IDCompositionScaleTransform3D** transform) override;
  HRESULT STDMETHODCALLTYPE CreateRotateTransform3D(IDCompositionRotateTransform3D** transform) override;
  HRESULT STDMETHODCALLTYPE CreateMatrixTransform3D(IDCompositionMatrixTransform3D** transform) override;
  HRESULT STDMETHODCALLTYPE CreateTransform3DGroup(IDCompositionTransform3D** transforms, UINT count,
                                                   IDCompositionTransform3D** group) override;
  HRESULT STDMETHODCALLTYPE CreateEffectGroup(IDCompositionEffectGroup** group) override;
  HRESULT STDMETHODCALLTYPE CreateRectangleClip(IDCompositionRectangleClip** clip) override;
  HRESULT STDMETHODCALLTYPE CreateAnimation(IDCompositionAnimation** animation) override;
  HRESULT STDMETHODCALLTYPE CheckDeviceState(BOOL* valid) override;

 private:
  // The core exists from the start with a null rendering device; create fills that in afterwards
  // if it was given one.
  StandInDevice() : core_(std::make_shared<DeviceCore>()) {}
  ~StandInDevice() = default;

  ComReferenceCount count_;
  // Never null. Surfaces hold their own shared_ptr to it, so the core outlives this device for as
  // long as one of them does, and their drawing state stays valid after the client has released
  // the device.
  std::shared_ptr<DeviceCore> core_;
  // Performance counter value at the end of the last successful Commit; zero means there was none
  // yet, which GetFrameStatistics checks for.
  LARGE_INTEGER lastFrame_ = {};
};

}  // namespace Platform
}  // namespace Malvor
