// The GDI+ back end's own bitmap interface: how it recognises its bitmaps.
#pragma once

#include "graphics/interfaces/bitmap.h"

namespace Malvor {
namespace Graphics {

class GdiPlusNativeBitmap;

class IGdiPlusBitmap : public IWinBitmap {
 public:
  // Slot 6: the GDI+ bitmap (lent; lives as long as this object).
  virtual GdiPlusNativeBitmap* getGdiplusBitmap() = 0;

  MALVOR_DECLARE_IID("{C9FC73E6-C8BE-3B41-B3AD-D3902AC292EC}");
};

}  // namespace Graphics
}  // namespace Malvor
