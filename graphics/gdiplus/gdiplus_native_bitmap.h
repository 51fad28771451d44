// A GDI+ bitmap handle with the last failure status of the calls made on it.
#pragma once

#include "foundation/ftypes.h"

#include <gdiplus.h>

namespace Malvor {
namespace Graphics {

class GdiPlusNativeBitmap {
 public:
  explicit GdiPlusNativeBitmap(Gdiplus::GpBitmap* adopted) : bitmap(adopted) {}
  // Deletes the GDI+ bitmap while GDI+ runs; after shut-down it is left alone.
  ~GdiPlusNativeBitmap();
  GdiPlusNativeBitmap(const GdiPlusNativeBitmap&) = delete;
  GdiPlusNativeBitmap& operator=(const GdiPlusNativeBitmap&) = delete;

  Gdiplus::GpBitmap* get() const { return bitmap; }
  Gdiplus::GpImage* image() const { return bitmap; }

  // Keeps a failure as the last status and hands the status back.
  Gdiplus::GpStatus track(Gdiplus::GpStatus status) {
    if (status != Gdiplus::Ok) lastStatus = status;
    return status;
  }
  // The last failure, cleared by reading it.
  Gdiplus::GpStatus takeLastStatus() {
    Gdiplus::GpStatus s = lastStatus;
    lastStatus = Gdiplus::Ok;
    return s;
  }

 private:
  Gdiplus::GpBitmap* bitmap;
  Gdiplus::GpStatus lastStatus = Gdiplus::Ok;
};

}  // namespace Graphics
}  // namespace Malvor
