// A composition swap chain shown through a DirectComposition visual of a
// window without a redirection bitmap.
#pragma once

#include "graphics/dcomp/window_swap_chain_base.h"

#include <dcomp.h>

namespace Malvor {
namespace Graphics {

class CompositionSwapChain
    : public SwapChainBase,
      public FUnknownImpl::ImplementsImpl<QueryInterfaceEnd<RefCounted>, Directly<IWindowSwapChain>> {
 public:
  CompositionSwapChain(GpuContext* context, HWND window, FUnknown* owner)
      : SwapChainBase(context, window, owner) {}
  ~CompositionSwapChain() override;

  IDXGISwapChain1* createSwapChain() override {
    return width > 0 && height > 0 ? context->createSwapChainForComposition(uint32(width), uint32(height)) : nullptr;
  }
  uint32 alphaMode() override { return D2D1_ALPHA_MODE_PREMULTIPLIED; }

  // Also attaches the swap chain to the window on the first call.
  ResultCode update() override;
  ResultCode draw(IWindowSwapChainPaintCallback* callback, IDirtyRectList* dirty) override;
  // Composition swap chains do not scroll: E_NOTIMPL.
  ResultCode scroll(IWindowSwapChainPaintCallback*, const Geometry::VRect<int32>&, const Geometry::VPoint<int32>*,
                    IDirtyRectList*) override {
    return E_NOTIMPL;
  }
  IDrawDevice* getDrawDevice() override { return drawDeviceForCaller(); }

 private:
  // Copies the painted rectangles from the buffer just presented into the new
  // back buffer, so that the back buffer holds the picture on screen.
  void copyPaintedBack(const std::vector<RECT>& painted, const RECT& client);
  // Makes the target and visual on the context's composition device when
  // they are missing or were made on another one, and shows the swap chain
  // in the visual when it is not shown yet.
  void attach();
  // After a lost device: the target and visual went with the old composition
  // device, so they are made anew for the new swap chain.
  void recoverAndAttach();

  bool attached = false;
  ComPtr<IDCompositionTarget> target;
  ComPtr<IDCompositionVisual> visual;
  // The device the target and visual were made on.
  ComPtr<IDCompositionDevice> compositionDevice;
};

}  // namespace Graphics
}  // namespace Malvor
