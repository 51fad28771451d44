// Bitmaps and pixel access. Bitmaps are made by the bitmap factory
// (bitmapfactory.h) of a back end and are drawn by draw devices of the same
// back end.
#pragma once

#include "foundation/funknown.h"
#include "graphics/interfaces/forward.h"
#include "graphics/interfaces/geometry.h"
#include "graphics/interfaces/graphicstypes.h"

namespace Malvor {
namespace Graphics {

class IBitmap : public FUnknown {
 public:
  // Slot 3: the size in pixels. The record comes back through the pointer
  // after `this`, as Windows compilers return records from member functions;
  // call the convenience overload below.
  virtual Geometry::VSize<double>* getSize(Geometry::VSize<double>* result) = 0;
  Geometry::VSize<double> getSize() {
    Geometry::VSize<double> r;
    return *getSize(&r);
  }
  // Slot 4: locks the pixels and returns a new accessor (one reference for
  // the caller; releasing it ends the lock), or null on failure. mode holds
  // BitmapLockMode bits: kLockPremultiplied hands out premultiplied pixels
  // (else straight alpha), kLockWrite writes changes back when the lock ends.
  // Without kLockWrite, what is written to the rows never reaches a Direct2D
  // bitmap; on GDI and GDI+ the rows may be the bitmap's own, so write only
  // through a kLockWrite lock. The accessor keeps the bitmap alive: either
  // may be released first.
  virtual IBitmapPixelAccessor* lockPixels(uint32 mode) = 0;

  MALVOR_DECLARE_IID("{742D5252-5741-4C5E-BF18-C4659BE2BDC1}");
};

// A bitmap that can show itself as a GDI bitmap handle.
class IWinBitmap : public IBitmap {
 public:
  // Slot 5: an HBITMAP owned by the bitmap (do not delete it), or null when
  // none can be made.
  virtual HBITMAP getHBITMAP() = 0;

  MALVOR_DECLARE_IID("{2E21C56F-AAC2-8E44-B935-DEF246D2B2DF}");
};

// The pixels of a locked bitmap: 4 bytes per pixel, rows top to bottom.
class IBitmapPixelAccessor : public FUnknown {
 public:
  // Slot 3: the PixelFormat code of the pixels' byte order; every accessor of
  // this library answers kPixelFormatBGRA.
  virtual int32 getPixelFormat() = 0;
  // Slot 4: the distance in bytes from one row to the next.
  virtual uint32 getRowBytes() = 0;
  // Slot 5: the first byte of row y, or null when row y lies outside the
  // locked buffer. Valid while the accessor is held.
  virtual uint8* getRow(uint32 y) = 0;

  MALVOR_DECLARE_IID("{E5B0915D-9DE0-4CC5-B925-63DD2B53BF6D}");
};

// Usage hints for a bitmap.
class IBitmapUsageInfo : public FUnknown {
 public:
  enum UsageFlags : uint8 { kAlphaUnused = 1 };
  // Slot 3: kAlphaUnused declares that the alpha channel is not used (GDI
  // bitmaps then drop their alpha-valid state). Always S_OK.
  virtual int32 setUsageFlags(uint8 flags) = 0;

  MALVOR_DECLARE_IID("{1A3A4656-B0DF-4C36-8C12-87FF8BC4F726}");
};

}  // namespace Graphics
}  // namespace Malvor
