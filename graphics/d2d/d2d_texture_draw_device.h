// A Direct2D draw device that renders into GPU textures which the client
// supplies (or into a texture of its own), and lends its Direct3D immediate
// context between passes.
#pragma once

#include "foundation/funknown.h"
#include "graphics/d2d/d2d_draw_device.h"
#include "graphics/d2d/d2d_native_interfaces.h"
#include "graphics/interfaces/texture.h"

#include <d2d1_1.h>
#include <d3d11.h>
#include <wrl/client.h>

namespace Malvor {
namespace Graphics {

// Used by one thread at a time, except that between lock and unlock the
// caller holds the Direct3D multithread lock and may use the context from
// its own thread.
class D2DTextureDrawDevice
    : public FUnknownImpl::ImplementsImpl<QueryInterfaceEnd<RefCounted>, Directly<ID2DTextureDrawDevice>> {
 public:
  // A device drawing textures of the format (3, 15 or 16) and, for its own
  // texture, the size; one reference. device is the Direct3D device (or an
  // object that answers ID3D11Device) under d2dDevice. Null for another
  // format, a missing device or a step of the set-up that fails. flag has no
  // effect.
  static ID2DTextureDrawDevice* create(ID2D1Device* d2dDevice, IUnknown* device, const Geometry::VSize<int32>* size,
                                       uint32 format, bool flag);

  // Null while locked.
  IDrawDevice* getDrawDevice() override;
  // S_FALSE unless idle; E_OUTOFMEMORY when the own texture cannot be made;
  // E_INVALIDARG for a target that is not a GPU texture of this library
  // (or is in use).
  ResultCode beginDraw(IDrawDeviceTextureV2::ITexture* target) override;
  // S_FALSE unless drawing; the inner device's kRecreateTarget when the
  // target was lost (nothing is copied); E_INVALIDARG for a copy target that
  // cannot take the copy.
  ResultCode endDraw(IDrawDeviceTextureV2::ITexture* copyTarget) override;
  IDrawDeviceTextureV2::ITexture* createTexture(const Geometry::VSize<int32>* size, uint8 usage) override;
  // E_NOINTERFACE unless idle; E_INVALIDARG for a null out.
  ResultCode lock(ID3D11DeviceContext** out) override;
  // S_FALSE unless locked.
  ResultCode unlock() override;

 private:
  enum State : int32 { kIdle = 0, kDrawing = 1, kLocked = 2 };
  template <class T>
  using ComPtr = Microsoft::WRL::ComPtr<T>;

  D2DTextureDrawDevice() = default;
  // Leaves the multithread lock or ends the pass that is still open, so that
  // neither outlives the device.
  ~D2DTextureDrawDevice() override;
  // Hands the current target back and returns to idle.
  void dropTarget();

  IPtr<D2DDrawDevice> inner;
  ComPtr<IUnknown> deviceObject;
  ComPtr<ID2D1DeviceContext> context;
  ComPtr<ID3D11Device> d3dDevice;
  ComPtr<ID3D11DeviceContext> immediate;
  ComPtr<ID3D10Multithread> multithread;
  IPtr<IDrawDeviceTextureV2::ITexture> ownTexture;
  int32 width = 0;
  int32 height = 0;
  uint32 format = 0;
  IPtr<ID2DDXGIBitmap> currentTarget;
  ComPtr<ID2D1Bitmap1> currentTargetBitmap;
  int32 state = kIdle;
};

// Whether textures of the format can be used on the devices, by query:
// 1 Direct2D supports the format's storage format (S_OK or S_FALSE;
// E_NOINTERFACE when no device context can be made); 2 the format's storage
// format was proven on the adapter by drawing it (the adapter is probed on
// first sight; an adapter whose probe proved nothing answers as 1); 3 the Direct3D device
// has feature level 11_0 or higher (E_NOINTERFACE when device is none).
// S_FALSE for any other query.
ResultCode checkTextureFormatSupport(ID2D1Device* d2dDevice, IUnknown* device, uint32 textureFormat, uint32 query);

}  // namespace Graphics
}  // namespace Malvor
