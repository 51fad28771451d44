// A DirectComposition virtual surface covering a window, drawn with a draw
// device between beginDraw, endDraw and commit.
#pragma once

#include "foundation/funknown.h"
#include "graphics/d2d/gpu_context.h"
#include "graphics/interfaces/drawdevice.h"
#include "graphics/interfaces/presentation.h"

#include <dcomp.h>
#include <wrl/client.h>

namespace Malvor {
namespace Graphics {

class DirectCompositionSurface
    : public FUnknownImpl::ImplementsImpl<QueryInterfaceEnd<RefCounted>,
                                          Directly<IDirectCompositionSurface, IFactoryDirect2DTexture>> {
 public:
  // The surface shown in the window, one reference; null when the context has
  // no composition device or a step of the set-up fails. The surface holds a
  // reference to `owner`, the factory that owns the context.
  static IDirectCompositionSurface* create(GpuContext* context, HWND window, FUnknown* owner);
  ~DirectCompositionSurface() override;

  // S_FALSE while drawing (the size stays); E_FAIL when the client area
  // cannot be read or the surface refuses the new size (the old one stays).
  ResultCode updateSize() override;
  // Null while a drawing is open or not yet committed, or when the surface
  // cannot be drawn.
  DirectCompositionSurfaceDrawContext* beginDraw() override;
  // E_INVALIDARG for another surface's record or when no drawing is open;
  // E_FAIL when the surface refuses to end it.
  ResultCode endDraw(DirectCompositionSurfaceDrawContext* record) override;
  // E_INVALIDARG for another surface's record or an open drawing; E_FAIL when
  // the composition device refuses to commit.
  ResultCode commit(DirectCompositionSurfaceDrawContext* record) override;

  // A CPU-writable texture on the context's Direct3D device; E_INVALIDARG
  // (and *out null) for a null description, a format code that is no
  // storage format or a size the format cannot take.
  ResultCode createTexture(const TextureDescription* description, IDrawDeviceTextureV2::ITexture** out) override;
  // The description of such a texture; E_INVALIDARG for a format the device
  // cannot sample and render to, or a null out.
  ResultCode checkTextureFormat(uint32 width, uint32 height, uint32 textureFormat, uint32 usage,
                                TextureDescription* out) override;

 private:
  DirectCompositionSurface(GpuContext* context, FUnknown* owner)
      : owner(IPtr<FUnknown>::share(owner)), context(context) {}
  bool init(HWND window);

  template <class T>
  using ComPtr = Microsoft::WRL::ComPtr<T>;

  IPtr<FUnknown> owner;  // first: released after everything made on the context
  DirectCompositionSurfaceDrawContext drawContext;
  IPtr<IPermanentDrawDevice> drawDevice;
  bool ready = true;
  GpuContext* context;
  HWND window = nullptr;
  ComPtr<IDCompositionTarget> target;
  ComPtr<IDCompositionVisual2> visual;
  ComPtr<IDCompositionVirtualSurface> surface;
  ComPtr<IDCompositionSurfaceFactory> surfaceFactory;
  int32 width = 0;
  int32 height = 0;
  LUID adapterLuid{};
};

}  // namespace Graphics
}  // namespace Malvor
