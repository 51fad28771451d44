// The GDI back end's own bitmap interface: a 32-bit DIB section whose alpha
// channel may or may not be meaningful, with the operations that repair the
// alpha GDI leaves at zero.
#pragma once

#include "graphics/interfaces/bitmap.h"

namespace Malvor {
namespace Graphics {

class IGdiBitmap : public IWinBitmap {
 public:
  // Slot 6: declares the alpha channel meaningful (premultiplied) or not.
  virtual void setAlphaValid(bool valid) = 0;
  // Slot 7: whether the alpha channel is meaningful.
  virtual bool isAlphaValid() = 0;
  // Slot 8: gives alpha 255 to every pixel in rect (x, y, width, height in
  // pixels, clipped to the bitmap) that GDI drew: alpha 0 with some colour.
  // Nothing while the alpha channel is not meaningful.
  virtual void fixAlphaInRect(const Geometry::VRect<int32>& rect) = 0;
  // Slot 9: makes every pixel opaque unless the alpha channel is meaningful,
  // then declares it meaningful.
  virtual void validateAlpha() = 0;
  // Slot 10: sets every pixel to the ARGB colour (premultiplied).
  virtual void fill(uint32 color) = 0;

  MALVOR_DECLARE_IID("{FD758B32-720D-E940-A79A-61855889FD33}");
};

}  // namespace Graphics
}  // namespace Malvor
