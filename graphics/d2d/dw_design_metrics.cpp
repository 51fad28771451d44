/*
 * Copies a font's metrics, in unscaled design units, from the newer DirectWrite interface or,
 * failing that, the basic one.
 */
#include "graphics/d2d/dw_design_metrics.h"

#include <dwrite_1.h>
#include <wrl/client.h>

namespace Malvor {
namespace Graphics {

bool readDesignMetrics(IDWriteFont* font, DWDesignMetrics& out) {
  if (!font) return false;
  // Clears results of an earlier call, so a reused struct cannot keep an old glyph box when the
  // basic branch runs. A null font returns before this and leaves out untouched.
  out = DWDesignMetrics();
  Microsoft::WRL::ComPtr<IDWriteFont1> font1;
  if (SUCCEEDED(font->QueryInterface(__uuidof(IDWriteFont1), reinterpret_cast<void**>(font1.GetAddressOf()))) &&
      font1) {
    DWRITE_FONT_METRICS1 m{};
    font1->GetMetrics(&m);
    out.unitsPerEm = m.designUnitsPerEm;
    out.ascent = m.ascent;
    out.descent = m.descent;
    out.lineGap = m.lineGap;
    out.capHeight = m.capHeight;
    out.hasGlyphBox = true;
    out.glyphBoxLeft = m.glyphBoxLeft;
    out.glyphBoxRight = m.glyphBoxRight;
  } else {
    DWRITE_FONT_METRICS m{};
    font->GetMetrics(&m);
    out.unitsPerEm = m.designUnitsPerEm;
    out.ascent = m.ascent;
    out.descent = m.descent;
    out.lineGap = m.lineGap;
    out.capHeight = m.capHeight;
  }
  return out.unitsPerEm > 0;
}

}  // namespace Graphics
}  // namespace Malvor
