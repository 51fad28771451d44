/*
 * Turns the callbacks DirectWrite makes for a text layout into drawing calls on the borrowed
 * device. Transform, render target and text brush are read from the device at each call, so the
 * output follows its current state. Glyph runs go straight to the render target, while underlines
 * go through the device's own pen and line drawing.
 */
#include "graphics/d2d/pos_text_renderer.h"

#include "graphics/d2d/d2d_draw_device.h"

#include <cstring>

namespace Malvor {
namespace Graphics {

ResultCode PosTextRenderer::queryInterface(const uint8 iid[16], void** obj) {
  if (!queryArgumentsValid(iid, obj)) return E_INVALIDARG;
  // One pointer serves both interfaces, since IDWriteTextRenderer derives from
  // IDWritePixelSnapping; other ids are left to FObject.
  if ((std::memcmp(iid, &__uuidof(IDWriteTextRenderer), 16) == 0 ||
              std::memcmp(iid, &__uuidof(IDWritePixelSnapping), 16) == 0)) {
    AddRef();
    *obj = static_cast<IDWriteTextRenderer*>(this);
    return S_OK;
  }
  return FObject::queryInterface(iid, obj);
}

HRESULT PosTextRenderer::QueryInterface(REFIID iid, void** obj) {
  return queryInterface(reinterpret_cast<const uint8*>(&iid), obj);
}

HRESULT PosTextRenderer::IsPixelSnappingDisabled(void*, BOOL* disabled) {
  if (!disabled) return E_POINTER;
  *disabled = FALSE;
  return S_OK;
}

HRESULT PosTextRenderer::GetCurrentTransform(void*, DWRITE_MATRIX* transform) {
  if (!transform) return E_POINTER;
  D2D1_MATRIX_3X2_F m{};
  device->getRenderTarget()->GetTransform(&m);
  *transform = DWRITE_MATRIX{m._11, m._12, m._21, m._22, m._31, m._32};
  return S_OK;
}

HRESULT PosTextRenderer::GetPixelsPerDip(void*, FLOAT* pixelsPerDip) {
  if (!pixelsPerDip) return E_POINTER;
  *pixelsPerDip = 96.0f;
  return S_OK;
}

HRESULT PosTextRenderer::DrawGlyphRun(void*, FLOAT baselineOriginX, FLOAT baselineOriginY, DWRITE_MEASURING_MODE mode,
                                      const DWRITE_GLYPH_RUN* run, const DWRITE_GLYPH_RUN_DESCRIPTION*, IUnknown*) {
  if (!run) return E_INVALIDARG;
  // The brush is borrowed from the device's top state; without one the run fails and nothing is
  // drawn.
  ID2D1SolidColorBrush* brush = device->top().textBrush.Get();
  if (!brush) return E_FAIL;
  device->getRenderTarget()->DrawGlyphRun(D2D1_POINT_2F{baselineOriginX, baselineOriginY}, run, brush, mode);
  return S_OK;
}

HRESULT PosTextRenderer::DrawUnderline(void*, FLOAT x, FLOAT y, const DWRITE_UNDERLINE* underline, IUnknown*) {
  if (!underline) return S_FALSE;
  // Drawn with the pen of a saved level so that the caller's pen stays; a
  // level that cannot be saved is not drawn on, as the restore would pop
  // the caller's own.
  if (device->saveGlobalState() != S_OK) return S_FALSE;
  device->setPenWidth(underline->thickness);
  device->setPenColor(color);
  // The offset counts from the baseline: with x 5, y 20, offset 2 and width 40 the line runs from
  // (5, 22) to (45, 22).
  const double lineY = double(y) + underline->offset;
  device->drawLine(Geometry::VPoint<double>{x, lineY}, Geometry::VPoint<double>{double(x) + underline->width, lineY});
  device->restoreGlobalState();
  return S_OK;
}

// S_FALSE is a success code, so a skipped decoration does not count as a failure.
HRESULT PosTextRenderer::DrawStrikethrough(void*, FLOAT, FLOAT, const DWRITE_STRIKETHROUGH*, IUnknown*) {
  return S_FALSE;
}

HRESULT PosTextRenderer::DrawInlineObject(void*, FLOAT, FLOAT, IDWriteInlineObject*, BOOL, BOOL, IUnknown*) {
  return S_FALSE;
}

}  // namespace Graphics
}  // namespace Malvor
