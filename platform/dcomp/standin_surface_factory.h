// The stand-in's surface factory: surfaces drawn with the rendering device
// the factory was made for, belonging to the device that made the factory.
#pragma once

#include "platform/dcomp/device_core.h"

#include "platform/dcomp/dcomp_declarations.h"

namespace Malvor {
namespace Platform {

// One reference count serves both base interfaces, and standInKind() tells code holding only an
// IStandInObject which concrete class stands behind it.
class StandInSurfaceFactory final : public IDCompositionSurfaceFactory, public IStandInObject {
 public:
  static constexpr StandInKind kKind = StandInKind::surfaceFactory;

  // Both shared pointers are taken by value and moved into the members, so a caller can pass a
  // copy and keep its own.
  StandInSurfaceFactory(std::shared_ptr<DeviceCore> device, std::shared_ptr<RenderingDevice> rendering)
      : device_(std::move(device)), rendering_(std::move(rendering)) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return count_.addRef(); }
  ULONG STDMETHODCALLTYPE Release() override;
  StandInKind STDMETHODCALLTYPE standInKind() override { return kKind; }

  HRESULT STDMETHODCALLTYPE CreateSurface(UINT width, UINT height, DXGI_FORMAT format, DXGI_ALPHA_MODE alphaMode,
                                          IDCompositionSurface** surface) override;
  HRESULT STDMETHODCALLTYPE CreateVirtualSurface(UINT width, UINT height, DXGI_FORMAT format,
                                                 DXGI_ALPHA_MODE alphaMode,
                                                 IDCompositionVirtualSurface** surface) override;

 private:
  // Private, so the factory can be neither put on the stack nor deleted from outside; its lifetime
  // is left to Release().
  ~StandInSurfaceFactory() = default;

  ComReferenceCount count_;
  // Shared ownership: the device core and the rendering device stay alive as long as the factory
  // does, even after other holders let go.
  std::shared_ptr<DeviceCore> device_;
  std::shared_ptr<RenderingDevice> rendering_;
};

}  // namespace Platform
}  // namespace Malvor
