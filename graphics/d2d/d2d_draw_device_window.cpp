// The window operations of the Direct2D draw device: resizing a window
// target and scrolling its pixels between drawing passes.
#include "graphics/d2d/d2d_conversions.h"
#include "graphics/d2d/d2d_draw_device.h"
#include "platform/d2d1_identifiers.h"

#include <cfloat>
#include <cmath>

namespace Malvor {
namespace Graphics {

namespace {

// Answers null when the target does not draw to a window. The query result is not needed, since
// the pointer stays null on failure; callers test it.
Microsoft::WRL::ComPtr<ID2D1HwndRenderTarget> windowTargetOf(ID2D1RenderTarget* target) {
  Microsoft::WRL::ComPtr<ID2D1HwndRenderTarget> window;
  target->QueryInterface(__uuidof(ID2D1HwndRenderTarget), reinterpret_cast<void**>(window.GetAddressOf()));
  return window;
}

}  // namespace

ResultCode D2DDrawDevice::resize(const Geometry::VSize<double>& size) {
  beforeTargetUse();
  const D2D1_SIZE_F current = renderTarget->GetSize();
  // The comparison uses the untruncated size: at a current width of 800, a request for 800.6
  // counts as a change and is then cut to 800.
  if (std::fabs(current.width - size.width) <= FLT_EPSILON && std::fabs(current.height - size.height) <= FLT_EPSILON)
    return S_FALSE;
  int32 width = 0, height = 0;
  if (!truncateToInt32(size.width, width) || !truncateToInt32(size.height, height) || width < 0 || height < 0)
    return E_INVALIDARG;
  // The scroll bitmap was made to the old size of the target; dropping it lets the next scroll
  // create one that fits.
  scrollBitmap.Reset();
  ComPtr<ID2D1HwndRenderTarget> window = windowTargetOf(renderTarget.Get());
  if (!window) return S_FALSE;
  const D2D1_SIZE_U pixels{UINT32(width), UINT32(height)};
  window->Resize(&pixels);
  InvalidateRect(window->GetHwnd(), nullptr, FALSE);
  return S_OK;
}

// Copies the part that stays visible into a bitmap, draws it back at its new place and invalidates
// the strip left behind. For an area from x = 0 to 100 and dx = 10, columns 0 to 90 move to 10 to
// 100, and 0 to 10 are repainted. With dx = -10, columns 10 to 100 move to 0 to 90, and 90 to 100
// are repainted.
ResultCode D2DDrawDevice::scroll(const Geometry::VRect<double>& area, int32 dx, int32 dy) {
  beforeTargetUse();
  if (!(flags & kOwnerDriven)) return S_FALSE;
  int32 left = 0, top = 0, right = 0, bottom = 0;
  if (!truncateToInt32(area.x, left) || !truncateToInt32(area.y, top) || !truncateToInt32(area.x + area.width, right) ||
      !truncateToInt32(area.y + area.height, bottom))
    return E_NOTIMPL;
  // Each axis narrows the source to what stays visible and the uncovered
  // rectangle to the strip the move leaves behind.
  int64 source[4] = {left, top, right, bottom};
  int64 uncovered[4] = {left, top, right, bottom};
  if (dx > 0) {
    source[2] -= dx;
    uncovered[2] = uncovered[0] + dx;
  } else if (dx < 0) {
    source[0] -= dx;
    uncovered[0] = uncovered[2] + dx;
  }
  if (dy > 0) {
    source[3] -= dy;
    uncovered[3] = uncovered[1] + dy;
  } else if (dy < 0) {
    source[1] -= dy;
    uncovered[1] = uncovered[3] + dy;
  }
  // The copy takes unsigned coordinates, so negative ones must stop here. A move as wide as the
  // area leaves no source: 100 wide with dx = 100 gives right edge 0.
  if (source[0] < 0 || source[1] < 0 || source[2] <= source[0] || source[3] <= source[1] ||
      source[2] > 0x7fffffff || source[3] > 0x7fffffff)
    return E_NOTIMPL;

  // The bitmap is kept between scrolls. It takes the target's pixel format, which the copy
  // requires to match.
  if (!scrollBitmap) {
    const D2D1_SIZE_F size = renderTarget->GetSize();
    D2D1_BITMAP_PROPERTIES properties{};
    properties.pixelFormat = renderTarget->GetPixelFormat();
    renderTarget->GetDpi(&properties.dpiX, &properties.dpiY);
    const D2D1_SIZE_U pixels{UINT32(std::trunc(size.width)), UINT32(std::trunc(size.height))};
    if (FAILED(renderTarget->CreateBitmap(pixels, nullptr, 0, &properties, &scrollBitmap))) return E_NOTIMPL;
  }
  const D2D1_POINT_2U origin{0, 0};
  const D2D1_RECT_U from{UINT32(source[0]), UINT32(source[1]), UINT32(source[2]), UINT32(source[3])};
  if (FAILED(scrollBitmap->CopyFromRenderTarget(&origin, renderTarget.Get(), &from))) return E_NOTIMPL;

  const float width = float(source[2] - source[0]), height = float(source[3] - source[1]);
  const D2D1_RECT_F copied{0, 0, width, height};
  const D2D1_RECT_F to{float(source[0] + dx), float(source[1] + dy), float(source[0] + dx) + width,
                       float(source[1] + dy) + height};
  // The move is in pixels, whatever transform the drawing state holds.
  D2D1_MATRIX_3X2_F kept{};
  renderTarget->GetTransform(&kept);
  const D2D1_MATRIX_3X2_F identity = toD2DMatrix(Geometry::VTransform<double>());
  renderTarget->BeginDraw();
  renderTarget->SetTransform(&identity);
  renderTarget->DrawBitmap(scrollBitmap.Get(), &to, 1.0f, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR, &copied);
  // Restored before the result of EndDraw is tested, so a failed pass also leaves the caller's
  // transform in place.
  renderTarget->SetTransform(&kept);
  if (FAILED(renderTarget->EndDraw())) return E_NOTIMPL;

  ComPtr<ID2D1HwndRenderTarget> window = windowTargetOf(renderTarget.Get());
  if (!window) return E_NOTIMPL;
  const RECT repaint{LONG(uncovered[0]), LONG(uncovered[1]), LONG(uncovered[2]), LONG(uncovered[3])};
  // Only the strip is invalidated; the moved pixels are already right.
  InvalidateRect(window->GetHwnd(), &repaint, FALSE);
  return S_OK;
}

}  // namespace Graphics
}  // namespace Malvor
