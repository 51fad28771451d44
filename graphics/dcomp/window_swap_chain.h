// A flip-model swap chain presented to its window directly, with dirty and
// scroll rectangles.
#pragma once

#include "graphics/dcomp/window_swap_chain_base.h"

namespace Malvor {
namespace Graphics {

class SwapChain : public SwapChainBase,
                  public FUnknownImpl::ImplementsImpl<QueryInterfaceEnd<RefCounted>, Directly<IWindowSwapChain>> {
 public:
  SwapChain(GpuContext* context, HWND window, FUnknown* owner) : SwapChainBase(context, window, owner) {}

  IDXGISwapChain1* createSwapChain() override { return context->createSwapChainForHwnd(window); }
  uint32 alphaMode() override { return D2D1_ALPHA_MODE_IGNORE; }

  ResultCode update() override;
  ResultCode draw(IWindowSwapChainPaintCallback* callback, IDirtyRectList* dirty) override;
  ResultCode scroll(IWindowSwapChainPaintCallback* callback, const Geometry::VRect<int32>& area,
                    const Geometry::VPoint<int32>* delta, IDirtyRectList* extra) override;
  IDrawDevice* getDrawDevice() override { return drawDeviceForCaller(); }
};

// A window swap chain for the window: a composition one for windows without a
// redirection bitmap, else a direct one. One reference, or null when no
// buffers could be made. The swap chain holds a reference to `owner`, the
// factory that owns the context.
IWindowSwapChain* createWindowSwapChain(GpuContext* context, HWND window, FUnknown* owner);

}  // namespace Graphics
}  // namespace Malvor
