// The Direct2D back end's own interfaces, asked for only by the library
// itself: native access to the platform objects behind draw devices, line
// batches, bitmaps, fonts, textures, paths and gradients. Arguments made by
// another back end do not answer them, which is how foreign arguments are
// recognised.
#pragma once

#include "foundation/funknown.h"
#include "graphics/interfaces/bitmap.h"
#include "graphics/interfaces/font.h"
#include "graphics/interfaces/geometry.h"
#include "platform/d2d1_3_declarations.h"

#include <d2d1_1.h>
#include <d3d11.h>
#include <dwrite.h>
#include <wincodec.h>

namespace Malvor {
namespace Graphics {

// Native access to a Direct2D draw device.
class ID2DDrawDevice : public FUnknown {
 public:
  // Slot 3: the render target (borrowed).
  virtual ID2D1RenderTarget* getRenderTarget() = 0;
  // Slot 4: the render target's device (borrowed), or null.
  virtual ID2D1Device* getD2DDevice() = 0;

  MALVOR_DECLARE_IID("{973CF036-6F2C-7C41-A0B6-FA650F6407FB}");
};

// Direct2D drawing of a line batch.
class ID2DFastLines : public FUnknown {
 public:
  // Slot 3: draws every segment with the brush, stroke width and style (may
  // be null).
  virtual void draw(ID2D1RenderTarget* target, ID2D1Brush* brush, float width, ID2D1StrokeStyle* style) = 0;

  MALVOR_DECLARE_IID("{084BF2A9-D92D-AD4D-A5C7-8C63025A36D7}");
};

// A bitmap kept as a WIC bitmap with one Direct2D copy per device.
class ID2DBitmap : public IWinBitmap {
 public:
  // Slot 6: the WIC bitmap (borrowed).
  virtual IWICBitmap* getWICBitmap() = 0;
  // Slot 7: the copy for the device (borrowed), made for the target when
  // missing.
  virtual ID2D1Bitmap* getD2DBitmap(ID2D1RenderTarget* target, ID2D1Device* device) = 0;
  // Slot 8: drops the copy for the device; no caller reads the value.
  virtual int32 forgetDevice(ID2D1Device* device) = 0;
  // Slot 9: drops every copy; no caller reads the value.
  virtual int32 unregisterAll() = 0;
  // Slot 10: converts the pixels to the WIC pixel format.
  virtual bool convertPixelFormat(const GUID* wicPixelFormat) = 0;

  MALVOR_DECLARE_IID("{8D1343F8-D713-A948-BD14-C29869589DF7}");
};

// Bitmaps that draw themselves onto a render target.
class ID2DBitmap2 : public FUnknown {
 public:
  // Slot 3: S_OK when drawn, E_FAIL when not.
  virtual ResultCode drawToRenderTarget(ID2D1RenderTarget* target, ID2DDrawDevice* device,
                                        const Geometry::VRect<double>& sourceRect,
                                        const Geometry::VRect<double>& destRect, double alpha) = 0;

  MALVOR_DECLARE_IID("{783F64C1-8529-3D48-9D33-FC10AB7BED19}");
};

// A DirectWrite font face.
class ID2DFontFace : public IFontFaceWin {
 public:
  // Slot 4: the text format (borrowed).
  virtual IDWriteTextFormat* getTextFormat() = 0;
  // Slot 5: a new layout of the text in the box (null means 1000 x 1000).
  virtual IDWriteTextLayout* createTextLayout(const char16* text, const Geometry::VSize<double>* box) = 0;
  // Slot 6: TextAlignment bits for later layouts.
  virtual void setAlignment(int32 alignment) = 0;

  MALVOR_DECLARE_IID("{70FA53A7-CA4E-B846-A973-B54EFA985DBA}");
};

// The Direct2D image source of a Y'CbCr texture.
class ID2DDXGIImageSource : public FUnknown {
 public:
  // Slot 3: the image source for the context (borrowed, cached).
  virtual ID2D1ImageSource* getImageSource(ID2D1DeviceContext2* context) = 0;

  MALVOR_DECLARE_IID("{BA37C1A2-80B9-46F7-882C-55BDDB4E03DE}");
};

// The Direct2D bitmaps over a texture's planes.
class ID2DDXGIBitmap : public FUnknown {
 public:
  // Slot 3: 0 GPU, 1 CPU read, 2 CPU write.
  virtual uint32 getUsage() = 0;
  // Slot 4: writes up to capacity bitmaps (borrowed) into out and answers
  // the plane count; 0 when busy or failed.
  virtual uint32 acquireD2DBitmaps(ID2D1DeviceContext* context, bool write, ID2D1Bitmap1** out, uint32 capacity) = 0;
  // Slot 5: gives the bitmaps back; E_FAIL when nothing was acquired.
  virtual ResultCode releaseD2DBitmaps() = 0;

  MALVOR_DECLARE_IID("{15DF445D-73F9-4B24-BFF0-854CFC3DF661}");
};

// The Direct3D textures behind a texture's planes.
class ID3D11Image : public FUnknown {
 public:
  // Slot 3: reserved; answers 1.
  virtual int32 reservedSlot3() = 0;
  // Slot 4: the plane's texture (borrowed), or null past the plane count.
  virtual ID3D11Texture2D* getTexture(uint32 plane) = 0;
  // Slot 5: reserved; answers 1.
  virtual int32 reservedSlot5() = 0;
  // Slot 6: a cached shader-resource view of the plane, or an
  // unordered-access view when asked (borrowed). E_INVALIDARG past the plane
  // count or without out; E_NOTIMPL for CPU textures, and for an
  // unordered-access view of a plane whose format the device cannot write
  // through one; E_OUTOFMEMORY when the device cannot make the view.
  virtual ResultCode getResourceView(uint32 plane, bool unorderedAccess, void** out) = 0;

  MALVOR_DECLARE_IID("{94A4117E-7C33-4A6A-84E3-960CF48DF7AB}");
};

// D2DPathGeometry and D2DGradient share one identifier. Each is asked for
// only on an argument already known to be a path (respectively a gradient),
// so the shared identifier never confuses them; never use it to tell the two
// apart.

// The Direct2D geometry behind a path.
class D2DPathGeometry : public FUnknown {
 public:
  // Slot 3: the geometry (borrowed), or null.
  virtual ID2D1PathGeometry* getGeometry() = 0;
  // Slot 4: whether every figure is closed.
  virtual bool hasOnlyClosedFigures() = 0;

  MALVOR_DECLARE_IID("{B235EBC1-1D9E-4475-8E25-C6C3C134D896}");
};

// The Direct2D stops behind a gradient.
class D2DGradient : public FUnknown {
 public:
  // Slot 3: the first of getStopCount stops (borrowed).
  virtual const D2D1_GRADIENT_STOP* getStops() = 0;
  // Slot 4: the number of stops.
  virtual uint32 getStopCount() = 0;

  MALVOR_DECLARE_IID("{B235EBC1-1D9E-4475-8E25-C6C3C134D896}");
};

}  // namespace Graphics
}  // namespace Malvor
