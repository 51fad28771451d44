// A DirectWrite text renderer that writes the outlines of the glyphs it is
// given into a geometry sink, each glyph run at its baseline origin, so
// several lines and fallback runs keep their places. Lives on the stack for
// one layout drawing, so its count is not used.
#pragma once

#include <d2d1.h>
#include <dwrite.h>

namespace Malvor {
namespace Graphics {

class D2DPathTextRenderer : public IDWriteTextRenderer {
 public:
  explicit D2DPathTextRenderer(ID2D1SimplifiedGeometrySink* sink) : sink(sink) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }

  // Outlines keep their exact positions: snapping to pixels is off.
  HRESULT STDMETHODCALLTYPE IsPixelSnappingDisabled(void* context, BOOL* disabled) override;
  HRESULT STDMETHODCALLTYPE GetCurrentTransform(void* context, DWRITE_MATRIX* transform) override;
  HRESULT STDMETHODCALLTYPE GetPixelsPerDip(void* context, FLOAT* pixelsPerDip) override;
  HRESULT STDMETHODCALLTYPE DrawGlyphRun(void* context, FLOAT baselineOriginX, FLOAT baselineOriginY,
                                         DWRITE_MEASURING_MODE mode, const DWRITE_GLYPH_RUN* run,
                                         const DWRITE_GLYPH_RUN_DESCRIPTION* description,
                                         IUnknown* effect) override;
  HRESULT STDMETHODCALLTYPE DrawUnderline(void* context, FLOAT x, FLOAT y, const DWRITE_UNDERLINE* underline,
                                          IUnknown* effect) override;
  HRESULT STDMETHODCALLTYPE DrawStrikethrough(void* context, FLOAT x, FLOAT y,
                                              const DWRITE_STRIKETHROUGH* strikethrough, IUnknown* effect) override;
  HRESULT STDMETHODCALLTYPE DrawInlineObject(void* context, FLOAT x, FLOAT y, IDWriteInlineObject* object,
                                             BOOL sideways, BOOL rightToLeft, IUnknown* effect) override;

 private:
  ID2D1SimplifiedGeometrySink* sink;
};

}  // namespace Graphics
}  // namespace Malvor
