/*
 * Gives clients a reference-counted handle on one composition visual and turns the visual's yes or
 * no into result codes. Most calls go straight to the visual inside a function-level try, so a
 * standard exception becomes a failure code. Painting takes a longer path: the visual supplies a
 * Direct2D context and an offset, paintThroughClient wraps the context in a draw device, and the
 * client's callback draws on that.
 */
#include "graphics/dcomp/composition_swap_chain.h"

#include "foundation/funknown.h"
#include "graphics/d2d/d2d_draw_device.h"

#include <exception>
#include <utility>

namespace Malvor {
namespace Graphics {
namespace DirectComposition {

namespace {

// S_FALSE passes SUCCEEDED(), so a caller has to compare with S_OK to notice a refusal.
ResultCode okOrFalse(bool done) { return done ? S_OK : S_FALSE; }

// Puts the client's drawing into the visual's coordinates on a temporary
// draw device. The client's saves and clips end with the call: the surface's
// drawing must end with nothing of them left pushed.
void paintThroughClient(IDirectCompositionSwapChainPaintCallback& callback, ID2D1DeviceContext* context,
                        const Geometry::VRect<int32>& rect, int32 offsetX, int32 offsetY) {
  IPtr<IDrawDevice> device(D2DDrawDevice::createForRenderTarget(context));
  if (!device) return;
  Geometry::VTransform<double> toSurface;
  // Moves the corner of rect to the offset. With rect at (100, 50) and an offset of (8, 4) the
  // shift is (-92, -46), so the client's point (100, 50) lands on (8, 4) of the surface.
  toSurface.dx = double(offsetX - rect.x);
  toSurface.dy = double(offsetY - rect.y);
  device->concatTransformMatrix(toSurface);
  device->saveGlobalState();
  callback.onPaint(device.get(), rect);
  while (device->restoreGlobalState() == S_OK) {
  }
}

}  // namespace

SwapChain::SwapChain(const std::shared_ptr<IVisual>& visual, DetachCallback onDetach, FUnknown* owner)
    : owner_(IPtr<FUnknown>::share(owner)), visual_(visual), onDetach_(std::move(onDetach)) {}

SwapChain::~SwapChain() {
  // The callback needs the visual, so it runs before the pointer is reset. owner_ is destroyed
  // after this body, which keeps the factory alive throughout.
  if (onDetach_) onDetach_(visual_);
  onDetach_ = nullptr;
  visual_.reset();
}

int32 SwapChain::paint(Geometry::VRect<int32> rect, IDirectCompositionSwapChainPaintCallback& callback) try {
  // The lambda keeps a bare pointer to the callback, which is good only until paint returns.
  IDirectCompositionSwapChainPaintCallback* client = &callback;
  return okOrFalse(visual_ && visual_->paint(rect, [client](ID2D1DeviceContext* context,
                                                           const Geometry::VRect<int32>& drawn, int32 offsetX,
                                                           int32 offsetY) {
    paintThroughClient(*client, context, drawn, offsetX, offsetY);
  }));
} catch (const std::exception&) {
  return S_FALSE;
}

ResultCode SwapChain::scroll(Geometry::VRect<int32> rect, Geometry::VPoint<int32> delta) try {
  return okOrFalse(visual_ && visual_->scroll(rect, delta));
} catch (const std::exception&) {
  return S_FALSE;
}

ResultCode SwapChain::setOpacity(float opacity, float duration) try {
  return okOrFalse(visual_ && visual_->setOpacity(opacity, duration));
} catch (const std::exception&) {
  return S_FALSE;
}

ResultCode SwapChain::setZOrder(int32 z) { return okOrFalse(visual_ && visual_->setZOrder(z)); }

ResultCode SwapChain::setPosition(const Geometry::VPoint<int32>* position) try {
  if (!position) return E_INVALIDARG;
  return okOrFalse(visual_ && visual_->setPosition(position->x, position->y));
} catch (const std::exception&) {
  return S_FALSE;
}

ResultCode SwapChain::setSize(const Geometry::VSize<int32>* size) try {
  if (!size) return E_INVALIDARG;
  // A refused size is E_FAIL here, not the S_FALSE of the other calls.
  return visual_ && visual_->setSize(size->width, size->height) ? S_OK : E_FAIL;
} catch (const std::exception&) {
  return E_FAIL;
}

// A commit may rebuild the devices and surfaces of the whole tree.
ResultCode SwapChain::commit() try {
  return okOrFalse(visual_ && visual_->commit());
} catch (const std::exception&) {
  return S_FALSE;
}

std::shared_ptr<IVisual> SwapChain::getVisual() { return visual_; }

}  // namespace DirectComposition
}  // namespace Graphics
}  // namespace Malvor
