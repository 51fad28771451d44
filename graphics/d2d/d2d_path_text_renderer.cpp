/*
 * Receives DirectWrite's drawing callbacks for a text layout and turns them into outlines. The
 * layout first asks about snapping, transform and scale, then calls DrawGlyphRun for the runs,
 * whose contours all go into the one borrowed sink. That sink has to be open before the drawing
 * and is closed by its owner afterwards.
 */
#include "graphics/d2d/d2d_path_text_renderer.h"

#include "graphics/d2d/d2d_forwarding_sinks.h"

#include <cstring>

namespace Malvor {
namespace Graphics {

ResultCode D2DPathTextRenderer::queryInterface(const uint8 iid[16], void** obj) {
  if (!queryArgumentsValid(iid, obj)) return E_INVALIDARG;
  // IDWriteTextRenderer derives from IDWritePixelSnapping, so one pointer answers both. The class
  // has two bases, and the cast below picks the DirectWrite one; a bare this would give callers
  // the wrong vtable.
  if ((std::memcmp(iid, &__uuidof(IDWriteTextRenderer), 16) == 0 ||
              std::memcmp(iid, &__uuidof(IDWritePixelSnapping), 16) == 0)) {
    AddRef();
    *obj = static_cast<IDWriteTextRenderer*>(this);
    return S_OK;
  }
  return FObject::queryInterface(iid, obj);
}

HRESULT D2DPathTextRenderer::QueryInterface(REFIID iid, void** obj) {
  return queryInterface(reinterpret_cast<const uint8*>(&iid), obj);
}

HRESULT D2DPathTextRenderer::IsPixelSnappingDisabled(void*, BOOL* disabled) {
  if (!disabled) return E_POINTER;
  *disabled = TRUE;
  return S_OK;
}

HRESULT D2DPathTextRenderer::GetCurrentTransform(void*, DWRITE_MATRIX* transform) {
  if (!transform) return E_POINTER;
  *transform = DWRITE_MATRIX{1, 0, 0, 1, 0, 0};
  return S_OK;
}

HRESULT D2DPathTextRenderer::GetPixelsPerDip(void*, FLOAT* pixelsPerDip) {
  if (!pixelsPerDip) return E_POINTER;
  *pixelsPerDip = 96.0f;
  return S_OK;
}

HRESULT D2DPathTextRenderer::DrawGlyphRun(void*, FLOAT baselineOriginX, FLOAT baselineOriginY,
                                          DWRITE_MEASURING_MODE, const DWRITE_GLYPH_RUN* run,
                                          const DWRITE_GLYPH_RUN_DESCRIPTION*, IUnknown*) {
  if (!run || !run->fontFace) return E_INVALIDARG;
  // GetGlyphRunOutline draws around the origin (0, 0), so the forwarder adds the baseline
  // position. An odd bidi level means right to left: level 1 passes true, level 2 false.
  OffsetForwardingSink placed(sink, baselineOriginX, baselineOriginY);
  return run->fontFace->GetGlyphRunOutline(run->fontEmSize, run->glyphIndices, run->glyphAdvances,
                                           run->glyphOffsets, run->glyphCount, run->isSideways,
                                           (run->bidiLevel & 1) != 0, &placed);
}

// S_FALSE is a success code, so the layout goes on drawing; the line is just absent from the
// outline. Strikethroughs and inline objects are treated alike.
HRESULT D2DPathTextRenderer::DrawUnderline(void*, FLOAT, FLOAT, const DWRITE_UNDERLINE*, IUnknown*) {
  return S_FALSE;
}

HRESULT D2DPathTextRenderer::DrawStrikethrough(void*, FLOAT, FLOAT, const DWRITE_STRIKETHROUGH*, IUnknown*) {
  return S_FALSE;
}

HRESULT D2DPathTextRenderer::DrawInlineObject(void*, FLOAT, FLOAT, IDWriteInlineObject*, BOOL, BOOL, IUnknown*) {
  return S_FALSE;
}

}  // namespace Graphics
}  // namespace Malvor
