// The bitmap of the GDI+ back end and its pixel accessor.
#pragma once

#include "graphics/gdiplus/gdiplus_native_bitmap.h"
#include "graphics/gdiplus/gdiplus_runtime.h"
#include "graphics/gdiplus/igdiplus_bitmap.h"

#include <memory>

namespace Malvor {
namespace Graphics {

class GdiPlusBitmap
    : public FUnknownImpl::ImplementsImpl<QueryInterfaceEnd<RefCounted>, Directly<IGdiPlusBitmap>,
                                          Indirectly<IWinBitmap, IBitmap>> {
 public:
  explicit GdiPlusBitmap(Gdiplus::GpBitmap* adopted) : native(adopted) {}

  // Wraps a freshly made GDI+ bitmap, converted to premultiplied 32-bit
  // pixels when it is in another format. Null (and the bitmap deleted) when
  // it is null or carries a failure status.
  static IGdiPlusBitmap* createFromImage(Gdiplus::GpBitmap* made, Gdiplus::GpStatus madeStatus);

  Geometry::VSize<double>* getSize(Geometry::VSize<double>* result) override;
  using IBitmap::getSize;
  IBitmapPixelAccessor* lockPixels(uint32 mode) override;
  HBITMAP getHBITMAP() override { return nullptr; }
  GdiPlusNativeBitmap* getGdiplusBitmap() override { return &native; }

 private:
  GdiPlusHold gdiPlus;
  GdiPlusNativeBitmap native;
};

// Locked rows of a GDI+ bitmap; releasing it unlocks them. Holds a
// reference to the bitmap so that the rows stay valid.
class GdiPlusBitmapAccessor
    : public FUnknownImpl::ImplementsImpl<QueryInterfaceEnd<RefCounted>, Directly<IBitmapPixelAccessor>> {
 public:
  GdiPlusBitmapAccessor(IGdiPlusBitmap* bitmap, std::unique_ptr<Gdiplus::BitmapData> locked);
  ~GdiPlusBitmapAccessor() override;

  int32 getPixelFormat() override { return 3; }
  uint32 getRowBytes() override;
  uint8* getRow(uint32 y) override;

 private:
  IPtr<IGdiPlusBitmap> bitmap;
  std::unique_ptr<Gdiplus::BitmapData> data;
};

}  // namespace Graphics
}  // namespace Malvor
