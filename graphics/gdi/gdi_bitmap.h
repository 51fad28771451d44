// The bitmap of the GDI back end: a top-down 32-bit BGRA DIB section, and
// its pixel accessor.
#pragma once

#include "graphics/gdi/igdi_bitmap.h"

#include <gdiplus.h>

namespace Malvor {
namespace Graphics {

class GdiBitmap
    : public FUnknownImpl::ImplementsImpl<QueryInterfaceEnd<RefCounted>, Directly<IGdiBitmap, IBitmapUsageInfo>,
                                          Indirectly<IWinBitmap, IBitmap>> {
 public:
  enum Flags : uint16 { alphaValid = 1 };

  // A new all-transparent bitmap (one reference) whose alpha is meaningful;
  // it has no DIB when the DIB section could not be made.
  static IGdiBitmap* create(int32 width, int32 height);
  // Draws a freshly decoded GDI+ bitmap into a new GDI bitmap and deletes the
  // GDI+ bitmap. Null when the image is null, carries a failure status or no
  // DIB can be made.
  static IGdiBitmap* createFromGdiPlusImage(Gdiplus::GpBitmap* image, Gdiplus::GpStatus madeStatus);

  Geometry::VSize<double>* getSize(Geometry::VSize<double>* result) override;
  using IBitmap::getSize;
  IBitmapPixelAccessor* lockPixels(uint32 mode) override;
  HBITMAP getHBITMAP() override { return hbitmap; }
  void setAlphaValid(bool valid) override;
  bool isAlphaValid() override { return (flags & alphaValid) != 0; }
  void fixAlphaInRect(const Geometry::VRect<int32>& rect) override;
  void validateAlpha() override;
  void fill(uint32 color) override;
  int32 setUsageFlags(uint8 usage) override;

  uint8* pixels() const { return bits; }
  int32 pixelWidth() const { return width; }
  int32 pixelHeight() const { return height; }

 private:
  GdiBitmap(int32 width, int32 height);
  ~GdiBitmap() override;

  HBITMAP hbitmap = nullptr;
  uint8* bits = nullptr;
  int32 width = 0;
  int32 height = 0;
  uint16 flags = alphaValid;
};

// The pixels of a GDI bitmap, converted in place to straight alpha for the
// lock's lifetime unless the lock asks for premultiplied pixels. Holds a
// reference to the bitmap, so a host may release the bitmap first.
class GdiBitmapAccessor
    : public FUnknownImpl::ImplementsImpl<QueryInterfaceEnd<RefCounted>, Directly<IBitmapPixelAccessor>> {
 public:
  GdiBitmapAccessor(GdiBitmap* bitmap, uint32 mode);
  ~GdiBitmapAccessor() override;

  int32 getPixelFormat() override { return 3; }
  uint32 getRowBytes() override { return uint32(width) * 4; }
  uint8* getRow(uint32 y) override;

  static void convertPremultiplied(uint8* pixels, int64 count);
  static void convertStraight(uint8* pixels, int64 count);

 private:
  IPtr<GdiBitmap> bitmap;
  uint32 mode;
  uint8* bits;
  int32 width;
  int32 height;
};

}  // namespace Graphics
}  // namespace Malvor
