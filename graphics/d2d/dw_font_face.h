// A DirectWrite font face: a text format of one family, size and style, with
// its metrics, string widths, glyph boxes, LOGFONTW and text layouts. The
// measuring on draw devices comes from FontFaceBase.
#pragma once

#include "graphics/d2d/d2d_native_interfaces.h"
#include "graphics/d2d/dw_font_family.h"
#include "graphics/d2d/font_face_base.h"

namespace Malvor {
namespace Graphics {

class DWFontFace : public FUnknownImpl::ImplementsImpl<FontFaceBase, Directly<ID2DFontFace, IGlyphMetrics>,
                                                       Indirectly<IFontFaceWin>> {
 public:
  // Keeps family and format; switches the format's word wrapping off.
  DWFontFace(IDWriteFactory* factory, DWFontFamiliy* family, IDWriteTextFormat* format, uint32 style);

  // IFontFace
  IFontDescription* getDescription() override;
  // S_FALSE when the family has no matching font or the font's metrics
  // cannot be scaled (design units per em of 0); maxCharWidth is -1.0 where
  // the platform cannot tell the glyph box. E_INVALIDARG for a null out.
  ResultCode getMetrics(FontMetrics* out) override;
  double getSize() override;
  uint32 getStyle() override;
  // The width including trailing white space of the text laid out in
  // 1000 x 1000; S_FALSE when no layout or measurement could be made.
  ResultCode getStringWidth(const char16* text, double* width) override;

  // IFontFaceWin: E_INVALIDARG for a null out.
  ResultCode getLogFont(LOGFONTW* out) override;
  // ID2DFontFace
  IDWriteTextFormat* getTextFormat() override;
  IDWriteTextLayout* createTextLayout(const char16* text, const Geometry::VSize<double>* box) override;
  void setAlignment(int32 alignment) override;

  // IGlyphMetrics: S_FALSE when the family has no usable font; a code point
  // without a glyph, or with an empty box, answers a box of the font's cap
  // height and the width of "X". E_INVALIDARG for null bounds.
  ResultCode getGlyphBounds(uint32 codePoint, double bounds[4]) override;
  ResultCode getGlyphBoundsPerEm(uint32 codePoint, double bounds[4]) override;

 private:
  Microsoft::WRL::ComPtr<IDWriteFont> firstMatchingFont();

  Microsoft::WRL::ComPtr<IDWriteFactory> factory;
  IPtr<DWFontFamiliy> family;
  Microsoft::WRL::ComPtr<IDWriteTextFormat> textFormat;
  double ascent = 0;
  double descent = 0;
  double leading = 0;
  double capHeight = 0;
  double maxCharWidth = -1.0;
  uint32 style;
  int32 alignment = -1;
};

}  // namespace Graphics
}  // namespace Malvor
