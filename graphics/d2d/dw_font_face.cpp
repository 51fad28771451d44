/*
 * Measures and describes text in one DirectWrite format, which supplies the size while the family
 * supplies the fonts. Vertical metrics and glyph boxes start from design units: firstMatchingFont
 * finds the font, readDesignMetrics reads its numbers, and they are scaled by the em. String
 * widths instead come from a layout made by createTextLayout. The scaled metrics are kept in the
 * face after the first success, whereas fonts and layouts are looked up or built on each call.
 */
#include "graphics/d2d/dw_font_face.h"

#include "graphics/d2d/dw_design_metrics.h"
#include "platform/com_adopt.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cwchar>

namespace Malvor {
namespace Graphics {

using Microsoft::WRL::ComPtr;

// Wrapping is switched off on the format itself, so every layout made from it follows. With
// wrapping on, a text wider than the 1000 of the default layout box would break into lines and
// getStringWidth would report only the widest one.
DWFontFace::DWFontFace(IDWriteFactory* factory, DWFontFamiliy* family, IDWriteTextFormat* format, uint32 style)
    : ImplementsImpl(nullptr), factory(factory), family(IPtr<DWFontFamiliy>::share(family)), textFormat(format),
      style(style) {
  if (textFormat) textFormat->SetWordWrapping(DWRITE_WORD_WRAPPING_NO_WRAP);
}

IFontDescription* DWFontFace::getDescription() { return family.get(); }

// Asks the family for the font nearest to the format's weight and slant, always at normal stretch.
// Empty when the face lacks a format or family, or the lookup fails, so callers must be ready for
// a null font.
ComPtr<IDWriteFont> DWFontFace::firstMatchingFont() {
  ComPtr<IDWriteFont> font;
  if (!textFormat || !family || !family->fontFamily()) return font;
  if (FAILED(family->fontFamily()->GetFirstMatchingFont(textFormat->GetFontWeight(), DWRITE_FONT_STRETCH_NORMAL,
                                                        textFormat->GetFontStyle(), &font)))
    font.Reset();
  return font;
}

ResultCode DWFontFace::getMetrics(FontMetrics* out) {
  if (!out) return E_INVALIDARG;
  // An ascent of zero means not measured yet. A failed reading leaves it at zero, so the next call
  // tries again.
  if (std::fabs(ascent) <= DBL_EPSILON) {
    DWDesignMetrics m;
    if (readDesignMetrics(firstMatchingFont().Get(), m)) {
      // For example, at size 12 with 2048 units per em, an ascent of 1854 units becomes 1854 * 12
      // / 2048, about 10.86.
      double scale = getSize() / m.unitsPerEm;
      ascent = m.ascent * scale;
      descent = m.descent * scale;
      leading = m.lineGap * scale;
      capHeight = m.capHeight * scale;
      if (m.hasGlyphBox) maxCharWidth = (m.glyphBoxRight - m.glyphBoxLeft) * scale;
    }
  }
  if (std::fabs(ascent) <= DBL_EPSILON) return S_FALSE;
  *out = {ascent, descent, leading, capHeight, maxCharWidth};
  return S_OK;
}

double DWFontFace::getSize() { return textFormat ? double(textFormat->GetFontSize()) : 0.0; }

uint32 DWFontFace::getStyle() { return style; }

ResultCode DWFontFace::getStringWidth(const char16* text, double* width) {
  if (!width) return E_INVALIDARG;
  // createTextLayout hands over the reference it got from DirectWrite, so the pointer is adopted
  // here and released on every return.
  ComPtr<IDWriteTextLayout> layout = adoptCom(createTextLayout(text, nullptr));
  if (!layout) return S_FALSE;
  DWRITE_TEXT_METRICS metrics{};
  if (FAILED(layout->GetMetrics(&metrics))) return S_FALSE;
  *width = metrics.widthIncludingTrailingWhitespace;
  return S_OK;
}

ResultCode DWFontFace::getLogFont(LOGFONTW* out) {
  if (!out) return E_INVALIDARG;
  *out = LOGFONTW();
  const char16* name = family ? family->getName() : L"";
  size_t n = std::wcslen(name);
  // LF_FACESIZE counts the terminator, so a longer name is cut to leave room for it.
  if (n > LF_FACESIZE - 1) n = LF_FACESIZE - 1;
  std::wmemcpy(out->lfFaceName, name, n);
  out->lfFaceName[n] = 0;
  // A size beyond the range of LONG saturates instead of overflowing.
  double height = -getSize();
  // A negative lfHeight asks GDI for a character height rather than a cell height. The cast drops
  // the fraction: size 12.7 gives -12. The lower bound is INT_MIN + 1 because
  // createFontFromLogFont refuses INT_MIN.
  out->lfHeight = height <= double(INT_MIN) + 1 ? INT_MIN + 1 : height >= double(INT_MAX) ? INT_MAX : LONG(height);
  out->lfWeight = (style & kFontBold) ? FW_BOLD : FW_NORMAL;
  out->lfItalic = (style & kFontItalic) ? 1 : 0;
  out->lfUnderline = (style & kFontUnderline) ? 1 : 0;
  out->lfCharSet = DEFAULT_CHARSET;
  out->lfQuality = PROOF_QUALITY;
  return S_OK;
}

IDWriteTextFormat* DWFontFace::getTextFormat() { return textFormat.Get(); }

// The caller owns the returned layout and must release it. Without a box the layout is 1000 by
// 1000.
IDWriteTextLayout* DWFontFace::createTextLayout(const char16* text, const Geometry::VSize<double>* box) {
  if (!textFormat || !factory || !text) return nullptr;
  size_t length = std::wcslen(text);
  if (length > UINT32_MAX) return nullptr;
  float maxWidth = box ? float(box->width) : 1000.0f;
  float maxHeight = box ? float(box->height) : 1000.0f;
  IDWriteTextLayout* layout = nullptr;
  if (FAILED(factory->CreateTextLayout(text, UINT32(length), textFormat.Get(), maxWidth, maxHeight, &layout)))
    return nullptr;
  return layout;
}

void DWFontFace::setAlignment(int32 newAlignment) {
  // The flags live in the shared format, so a change affects layouts made afterwards. Left is
  // tested before right and top before bottom; with neither flag of a pair set, that axis is
  // centred.
  if (newAlignment == alignment || !textFormat) return;
  alignment = newAlignment;
  textFormat->SetTextAlignment((alignment & kAlignLeft)    ? DWRITE_TEXT_ALIGNMENT_LEADING
                               : (alignment & kAlignRight) ? DWRITE_TEXT_ALIGNMENT_TRAILING
                                                           : DWRITE_TEXT_ALIGNMENT_CENTER);
  textFormat->SetParagraphAlignment((alignment & kAlignTop)      ? DWRITE_PARAGRAPH_ALIGNMENT_NEAR
                                    : (alignment & kAlignBottom) ? DWRITE_PARAGRAPH_ALIGNMENT_FAR
                                                                 : DWRITE_PARAGRAPH_ALIGNMENT_CENTER);
}

ResultCode DWFontFace::getGlyphBoundsPerEm(uint32 codePoint, double bounds[4]) {
  if (!bounds) return E_INVALIDARG;
  ComPtr<IDWriteFont> font = firstMatchingFont();
  DWDesignMetrics m;
  ComPtr<IDWriteFontFace> fontFace;
  // The order matters: font is dereferenced only after readDesignMetrics has accepted it.
  if (!readDesignMetrics(font.Get(), m) || FAILED(font->CreateFontFace(&fontFace)) || !fontFace) return S_FALSE;
  double u = m.unitsPerEm;
  UINT16 glyph = 0;
  DWRITE_GLYPH_METRICS gm{};
  // Glyph index 0 is the font's missing-glyph shape, so it counts as no glyph and leads to the
  // substitute box below.
  if (SUCCEEDED(fontFace->GetGlyphIndices(&codePoint, 1, &glyph)) && glyph != 0 &&
      SUCCEEDED(fontFace->GetDesignGlyphMetrics(&glyph, 1, &gm, FALSE))) {
    double x = gm.leftSideBearing / u;
    // Measured from the baseline, with up as negative: a top bearing of 388 and a vertical origin
    // of 1854 at 2048 units per em give -1466 / 2048, about -0.72.
    double y = (double(gm.topSideBearing) - double(gm.verticalOriginY)) / u;
    double width = (double(gm.advanceWidth) - gm.rightSideBearing) / u - x;
    double height = (double(gm.advanceHeight) - gm.bottomSideBearing - gm.topSideBearing) / u;
    if (width != 0 && height != 0) {
      bounds[0] = x, bounds[1] = y, bounds[2] = width, bounds[3] = height;
      return S_OK;
    }
  }
  // A face of size 0 has no width per em to speak of.
  double size = getSize();
  // The width of "X" comes back in the face's size, so it is divided by that size to match the
  // per-em values: 8 at size 12 becomes about 0.67.
  double widthOfX = 0;
  if (size <= 0 || getStringWidth(L"X", &widthOfX) != S_OK) widthOfX = 0;
  bounds[0] = 0;
  bounds[1] = -(m.ascent + m.capHeight) / u;
  bounds[2] = size > 0 ? widthOfX / size : 0;
  bounds[3] = (m.ascent + m.capHeight + m.descent) / u;
  return S_OK;
}

ResultCode DWFontFace::getGlyphBounds(uint32 codePoint, double bounds[4]) {
  if (!bounds) return E_INVALIDARG;
  if (getGlyphBoundsPerEm(codePoint, bounds) != S_OK) return S_FALSE;
  double size = getSize();
  for (int i = 0; i < 4; ++i) bounds[i] *= size;
  return S_OK;
}

}  // namespace Graphics
}  // namespace Malvor
