/*
 * Wraps native GDI+ bitmaps and gives access to their pixels. A bitmap object owns its native
 * bitmap from construction on; locking yields an accessor that holds the bitmap and the lock data,
 * and the accessor's end unlocks the rows. Both destructors call GDI+ only while it is still
 * running.
 */
#include "graphics/gdiplus/gdiplus_bitmap.h"

#include "graphics/common/bitmap_size_limits.h"
#include "graphics/gdiplus/gdiplus_runtime.h"
#include "graphics/interfaces/graphicstypes.h"

#include <cstdlib>
#include <new>

namespace Malvor {
namespace Graphics {

using namespace Gdiplus;
using namespace Gdiplus::DllExports;

GdiPlusNativeBitmap::~GdiPlusNativeBitmap() {
  if (bitmap && gdiPlusRunning()) GdipDisposeImage(bitmap);
}

IGdiPlusBitmap* GdiPlusBitmap::createFromImage(GpBitmap* made, GpStatus madeStatus) {
  if (!made) return nullptr;
  UINT width = 0, height = 0;
  // The status is tested before the size is asked for, and the bound is checked before any
  // conversion allocates a second set of pixels.
  if (madeStatus != Ok || GdipGetImageWidth(made, &width) != Ok || GdipGetImageHeight(made, &height) != Ok ||
      !isBitmapSizeWithinBound(width, height)) {
    GdipDisposeImage(made);
    return nullptr;
  }
  auto* bitmap = new (std::nothrow) GdiPlusBitmap(made);
  if (!bitmap) {
    GdipDisposeImage(made);
    return nullptr;
  }
  Gdiplus::PixelFormat format = 0;
  if (GdipGetImagePixelFormat(made, &format) == Ok && format != PixelFormat32bppPARGB) {
    GpBitmap* clone = nullptr;
    GpStatus s = GdipCloneBitmapAreaI(0, 0, INT(width), INT(height), PixelFormat32bppPARGB, made, &clone);
    if (s == Ok && clone) {
      // The source must live until the clone is made; releasing its wrapper here disposes of it.
      bitmap->release();
      bitmap = new (std::nothrow) GdiPlusBitmap(clone);
      if (!bitmap) GdipDisposeImage(clone);
    } else {
      // The unconverted bitmap is still returned, with the failure tracked; an Ok status without a
      // clone counts as GenericError.
      bitmap->native.track(s == Ok ? GenericError : s);
    }
  }
  return bitmap;
}

Geometry::VSize<double>* GdiPlusBitmap::getSize(Geometry::VSize<double>* result) {
  // Without a native bitmap the size stays 0 by 0.
  UINT width = 0, height = 0;
  if (native.get()) {
    native.track(GdipGetImageWidth(native.image(), &width));
    native.track(GdipGetImageHeight(native.image(), &height));
  }
  result->width = width;
  result->height = height;
  return result;
}

IBitmapPixelAccessor* GdiPlusBitmap::lockPixels(uint32 mode) {
  if (!native.get()) return nullptr;
  UINT width = 0, height = 0;
  GdipGetImageWidth(native.image(), &width);
  GdipGetImageHeight(native.image(), &height);
  GpRect rect(0, 0, INT(width), INT(height));
  // Reading is requested in either case, so a write lock also sees the present pixels.
  UINT flags = ImageLockModeRead | ((mode & kLockWrite) ? ImageLockModeWrite : 0);
  Gdiplus::PixelFormat format = (mode & kLockPremultiplied) ? PixelFormat32bppPARGB : PixelFormat32bppARGB;
  std::unique_ptr<BitmapData> data(new (std::nothrow) BitmapData());
  if (!data) return nullptr;
  if (native.track(GdipBitmapLockBits(native.get(), &rect, flags, format, data.get())) != Ok || !data->Scan0)
    return nullptr;
  BitmapData* locked = data.get();
  auto* accessor = new (std::nothrow) GdiPlusBitmapAccessor(this, std::move(data));
  // No accessor exists to unlock the rows later, so it must happen here.
  if (!accessor) GdipBitmapUnlockBits(native.get(), locked);
  return accessor;
}

GdiPlusBitmapAccessor::GdiPlusBitmapAccessor(IGdiPlusBitmap* locked, std::unique_ptr<BitmapData> rows)
    : bitmap(IPtr<IGdiPlusBitmap>::share(locked)), data(std::move(rows)) {}

GdiPlusBitmapAccessor::~GdiPlusBitmapAccessor() {
  // Members are destroyed after this body, so the bitmap and the lock data are both still valid
  // for the unlock.
  GdiPlusNativeBitmap* native = bitmap->getGdiplusBitmap();
  if (gdiPlusRunning()) native->track(GdipBitmapUnlockBits(native->get(), data.get()));
}

// The stride is negative for rows stored bottom-up; the row size is its magnitude.
uint32 GdiPlusBitmapAccessor::getRowBytes() { return uint32(std::abs(data->Stride)); }

uint8* GdiPlusBitmapAccessor::getRow(uint32 y) {
  if (y >= data->Height) return nullptr;
  // The product is signed 64-bit so that a negative stride steps backwards: with stride -400, row
  // 2 lies 800 bytes before Scan0. In 32-bit unsigned arithmetic it would wrap to a huge offset.
  return static_cast<uint8*>(data->Scan0) + int64(y) * data->Stride;
}

}  // namespace Graphics
}  // namespace Malvor
