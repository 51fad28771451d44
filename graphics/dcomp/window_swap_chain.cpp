/*
 * Presents a window's buffers straight to that window, and chooses which kind of swap chain a
 * window gets. Drawing and scrolling both run a paint pass through the base class and then hand
 * the result to Present1. The flag fullRedraw ties them together: while it is set, drawing covers
 * the whole client area and scrolling refuses. A lost device leads to a rebuild, which sets the
 * flag again.
 */
#include "graphics/dcomp/window_swap_chain.h"

#include "graphics/d2d/lost_device_retry.h"
#include "graphics/dcomp/window_composition_swap_chain.h"

#include <cmath>
#include <new>
#include <vector>

namespace Malvor {
namespace Graphics {

ResultCode SwapChain::update() {
  updateBuffers();
  return swapChain ? S_OK : S_FALSE;
}

ResultCode SwapChain::draw(IWindowSwapChainPaintCallback* callback, IDirtyRectList* dirty) {
  if (!swapChain) return E_FAIL;
  if (!callback || !dirty || dirty->getCount() <= 0) return E_INVALIDARG;
  if (!drawDevice) return E_FAIL;

  IPtr<IDirtyRectList> requested = requestedRects(dirty);
  if (!requested) return E_OUTOFMEMORY;
  IPtr<PlatformDirtyRectList> painted = paint(callback, requested.get());
  if (!painted) return E_OUTOFMEMORY;
  // Nothing painted means nothing to present; fullRedraw keeps its value, so a full redraw that
  // was due stays due.
  if (painted->rects().empty()) return S_OK;

  std::vector<RECT>& rects = painted->rects();
  DXGI_PRESENT_PARAMETERS parameters{};
  // With a count of zero, Present1 takes the whole frame as changed, which is what fresh buffers
  // need.
  if (!fullRedraw) {
    parameters.DirtyRectsCount = UINT(rects.size());
    parameters.pDirtyRects = rects.data();
  }
  HRESULT hr = present1(0, parameters);
  // Cleared before recover(), which sets it again for the rebuilt buffers; the other order would
  // lose that redraw.
  fullRedraw = false;
  if (isLostDevice(hr)) recover();
  return FAILED(hr) ? S_FALSE : S_OK;
}

ResultCode SwapChain::scroll(IWindowSwapChainPaintCallback* callback, const Geometry::VRect<int32>& area,
                             const Geometry::VPoint<int32>* delta, IDirtyRectList* extra) {
  if (area.width == 0 || area.height == 0) return E_INVALIDARG;
  if (!delta || (delta->x == 0 && delta->y == 0)) return E_INVALIDARG;
  // Until a full redraw has been drawn there is no earlier picture to move.
  if (fullRedraw || !swapChain) return E_FAIL;
  if (!callback || !extra) return E_INVALIDARG;
  if (!drawDevice) return E_FAIL;

  IPtr<DirtyRectList> uncovered(new (std::nothrow) DirtyRectList);
  if (!uncovered) return E_OUTOFMEMORY;
  int32 count = extra->getCount();
  for (int32 i = 0; i < count; ++i) uncovered->addRect(extra->getRect(uint32(i)));

  // The strips the move uncovers, and what keeps its old content. Doubles:
  // the sums must not overflow.
  double x = area.x, y = area.y, w = area.width, h = area.height;
  double dx = delta->x, dy = delta->y;
  double left = x, top = y, width = w, height = h;
  // Take an area of 100 by 80 at 0,0. A delta of 0,-10 uncovers {0, 70, 100, 10} and keeps 100 by
  // 70 at 0,0. A delta of 0,10 uncovers {0, 0, 100, 10} and the kept part starts at y 10, so it
  // describes where the old content lands.
  if (dy < 0) {
    uncovered->addRect({x, y + h + dy, w, -dy});
    height = h + dy;
  } else if (dy > 0) {
    uncovered->addRect({x, y, w, dy});
    top = y + dy;
    height = h - dy;
  }
  if (dx < 0) {
    uncovered->addRect({x + w + dx, y, -dx, h});
    width = w + dx;
  } else if (dx > 0) {
    uncovered->addRect({x, y, dx, h});
    left = x + dx;
    width = w - dx;
  }

  IPtr<PlatformDirtyRectList> painted = paint(callback, uncovered.get());
  if (!painted) return E_OUTOFMEMORY;
  std::vector<RECT>& rects = painted->rects();
  RECT scrollRect{LONG(std::trunc(left)), LONG(std::trunc(top)), LONG(std::trunc(left + width)),
                  LONG(std::trunc(top + height))};
  POINT offset{LONG(delta->x), LONG(delta->y)};
  DXGI_PRESENT_PARAMETERS parameters{};
  parameters.DirtyRectsCount = UINT(rects.size());
  parameters.pDirtyRects = rects.empty() ? nullptr : rects.data();
  parameters.pScrollRect = &scrollRect;
  parameters.pScrollOffset = &offset;
  HRESULT hr = present1(0, parameters);
  // A scrolled present also recovers from a hung device and a driver error.
  if (isLostDevice(hr) || hr == DXGI_ERROR_DEVICE_HUNG || hr == DXGI_ERROR_DRIVER_INTERNAL_ERROR)
    recover();
  return FAILED(hr) ? S_FALSE : S_OK;
}

IWindowSwapChain* createWindowSwapChain(GpuContext* context, HWND window, FUnknown* owner) {
  if (!context || !IsWindow(window)) return nullptr;
  WINDOWINFO info{};
  info.cbSize = sizeof(info);
  if (!GetWindowInfo(window, &info)) return nullptr;
  if (info.dwExStyle & WS_EX_NOREDIRECTIONBITMAP) {
    IPtr<CompositionSwapChain> chain(new (std::nothrow) CompositionSwapChain(context, window, owner));
    // Only the buffers are made here; the visual is attached by the first update().
    if (!chain || !chain->updateBuffers()) return nullptr;
    return chain.detach();
  }
  IPtr<SwapChain> chain(new (std::nothrow) SwapChain(context, window, owner));
  if (!chain || !chain->updateBuffers()) return nullptr;
  return chain.detach();
}

}  // namespace Graphics
}  // namespace Malvor
