/*
 * Keeps one GDI+ bitmap for the process and hands out shared ownership of it. A request takes that
 * bitmap when nobody else holds it and it is large enough; otherwise a new one is made from the
 * target, and it becomes the shared one unless the present one is in use.
 */
#include "graphics/gdiplus/gdiplus_back_buffer.h"

#include <algorithm>
#include <new>

namespace Malvor {
namespace Graphics {

using namespace Gdiplus;
using namespace Gdiplus::DllExports;

namespace {

// Written by one thread at a time: window devices are made so.
GdiPlusBackBufferHolder gdiPlusBackBuffer;

bool covers(const GdiPlusNativeBitmap& buffer, UINT width, UINT height) {
  UINT w = 0, h = 0;
  GdipGetImageWidth(buffer.image(), &w);
  GdipGetImageHeight(buffer.image(), &h);
  return w >= width && h >= height;
}

}  // namespace

GdiPlusBackBufferHolder acquireGdiPlusBackBuffer(int32 right, int32 bottom, GpGraphics* target) {
  // Negative values become 0 before the cast; an edge of -5 would otherwise turn into 4294967291.
  const UINT width = std::max(UINT(std::max(right, 0)), UINT(std::max(GetSystemMetrics(SM_CXVIRTUALSCREEN), 0)));
  const UINT height = std::max(UINT(std::max(bottom, 0)), UINT(std::max(GetSystemMetrics(SM_CYVIRTUALSCREEN), 0)));
  // A count of 1 is the static holder alone.
  const bool sharedIsFree = gdiPlusBackBuffer && gdiPlusBackBuffer.use_count() == 1;
  if (sharedIsFree && covers(*gdiPlusBackBuffer, width, height)) return gdiPlusBackBuffer;

  GpBitmap* made = nullptr;
  if (!target || width == 0 || height == 0 || width > UINT(INT_MAX) || height > UINT(INT_MAX) ||
      GdipCreateBitmapFromGraphics(INT(width), INT(height), target, &made) != Ok || !made)
    return {};
  GdiPlusBackBufferHolder buffer;
  try {
    buffer = std::make_shared<GdiPlusNativeBitmap>(made);
  } catch (const std::bad_alloc&) {
    // The holder was never built, so the bitmap still belongs to this function.
    GdipDisposeImage(made);
    return {};
  }
  if (!gdiPlusBackBuffer || sharedIsFree) gdiPlusBackBuffer = buffer;
  return buffer;
}

void releaseSharedGdiPlusBackBuffer() { gdiPlusBackBuffer.reset(); }

}  // namespace Graphics
}  // namespace Malvor
