// Pixels GDI+ itself draws on a white bitmap, as the reference for what
// the device draws through it.
#pragma once

#include "foundation/ftypes.h"

#include <gdiplus.h>

#include <vector>

namespace Malvor {
namespace TestSupport {

// draw is called with the bitmap's graphics cleared to white; the pixels,
// row by row, or none when GDI+ could not make the bitmap.
template <class Draw>
std::vector<uint32> pixelsGdiPlusDraws(int width, int height, Draw&& draw) {
  using namespace Gdiplus;
  using namespace Gdiplus::DllExports;
  std::vector<uint32> pixels;
  GpBitmap* bitmap = nullptr;
  if (GdipCreateBitmapFromScan0(width, height, 0, PixelFormat32bppARGB, nullptr, &bitmap) != Ok) return pixels;
  GpGraphics* graphics = nullptr;
  if (GdipGetImageGraphicsContext(bitmap, &graphics) == Ok) {
    GdipGraphicsClear(graphics, 0xFFFFFFFF);
    draw(graphics);
    GdipFlush(graphics, FlushIntentionSync);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        ARGB colour = 0;
        GdipBitmapGetPixel(bitmap, x, y, &colour);
        pixels.push_back(colour);
      }
    GdipDeleteGraphics(graphics);
  }
  GdipDisposeImage(bitmap);
  return pixels;
}

}  // namespace TestSupport
}  // namespace Malvor
