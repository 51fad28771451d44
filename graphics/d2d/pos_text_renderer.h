// A DirectWrite text renderer that draws a text layout onto a Direct2D draw
// device: glyph runs with the device's text brush, underlines as lines of the
// text's colour that leave the device's pen as it was. Lives for one text
// drawing.
#pragma once

#include "foundation/fobject.h"
#include "graphics/interfaces/graphicstypes.h"

#include <dwrite.h>

namespace Malvor {
namespace Graphics {

class D2DDrawDevice;

class PosTextRenderer : public FObject, public IDWriteTextRenderer {
 public:
  MALVOR_FOBJECT_CLASS("PosTextRenderer")

  // Draws on device (borrowed for the renderer's life) in color.
  PosTextRenderer(D2DDrawDevice* device, ColorARGB color) : device(device), color(color) {}

  ResultCode queryInterface(const uint8 iid[16], void** obj) override;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** obj) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return FObject::addRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return FObject::release(); }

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
  D2DDrawDevice* device;
  ColorARGB color;
};

}  // namespace Graphics
}  // namespace Malvor
