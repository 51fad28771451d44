// A GDI+ graphics on the screen DC for measuring text and reading fonts,
// released with the DC when it goes out of scope.
#pragma once

#include "graphics/gdiplus/gdiplus_native.h"

namespace Malvor {
namespace Graphics {

class GdiPlusScreenGraphics {
 public:
  GdiPlusScreenGraphics() : dc(GetDC(nullptr)) {
    if (dc) graphics.track(Gdiplus::DllExports::GdipCreateFromHDC(dc, graphics.out()));
  }
  ~GdiPlusScreenGraphics() {
    graphics.reset();
    if (dc) ReleaseDC(nullptr, dc);
  }
  GdiPlusScreenGraphics(const GdiPlusScreenGraphics&) = delete;
  GdiPlusScreenGraphics& operator=(const GdiPlusScreenGraphics&) = delete;

  // Null when the screen gives no DC or GDI+ no graphics on it.
  Gdiplus::GpGraphics* get() const { return graphics.get(); }
  HDC screenDC() const { return dc; }

 private:
  HDC dc;
  GdiPlusNativeGraphics graphics;
};

}  // namespace Graphics
}  // namespace Malvor
