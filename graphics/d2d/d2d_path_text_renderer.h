// A DirectWrite text renderer that writes the outlines of the glyphs it is
// given into a geometry sink, each glyph run at its baseline origin, so
// several lines and fallback runs keep their places. Made for one layout
// drawing.
#pragma once

#include "foundation/fobject.h"

#include <d2d1.h>
#include <dwrite.h>

namespace Malvor {
namespace Graphics {

class D2DPathTextRenderer : public FObject, public IDWriteTextRenderer {
 public:
  MALVOR_FOBJECT_CLASS("D2DPathTextRenderer")

  // Writes into sink (borrowed for the renderer's life).
  explicit D2DPathTextRenderer(ID2D1SimplifiedGeometrySink* sink) : sink(sink) {}

  ResultCode queryInterface(const uint8 iid[16], void** obj) override;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** obj) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return FObject::addRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return FObject::release(); }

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
