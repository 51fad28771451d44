#include "graphics/gdi/gdi_back_buffer.h"

#include "graphics/common/bitmap_size_limits.h"
#include "graphics/gdi/gdi_bitmap.h"

#include <algorithm>

namespace Malvor {
namespace Graphics {

namespace {

// Written by one thread at a time: window devices are made so. Always a
// GdiBitmap, so that its reference count tells whether a device holds it.
IPtr<IGdiBitmap> gdiBackBuffer;

bool sharedIsFree() { return gdiBackBuffer && static_cast<GdiBitmap*>(gdiBackBuffer.get())->referenceCount() == 1; }

bool covers(IGdiBitmap* buffer, uint32 width, uint32 height) {
  Geometry::VSize<double> size = buffer->getSize();
  return size.width >= width && size.height >= height;
}

}  // namespace

IPtr<IGdiBitmap> acquireGdiBackBuffer(int32 right, int32 bottom) {
  const uint32 width = std::max(uint32(std::max(right, 0)), uint32(std::max(GetSystemMetrics(SM_CXVIRTUALSCREEN), 0)));
  const uint32 height =
      std::max(uint32(std::max(bottom, 0)), uint32(std::max(GetSystemMetrics(SM_CYVIRTUALSCREEN), 0)));
  const bool free = sharedIsFree();
  if (free && covers(gdiBackBuffer, width, height)) return gdiBackBuffer;
  // A DIB whose byte count overflows a signed 32-bit size is not asked for.
  if (width == 0 || height == 0 || !isBitmapSizeWithinBound(width, height)) return {};
  IPtr<IGdiBitmap> buffer(GdiBitmap::create(int32(width), int32(height)));
  if (!buffer || !buffer->getHBITMAP()) return {};
  if (!gdiBackBuffer || free) gdiBackBuffer = buffer;
  return buffer;
}

void releaseSharedGdiBackBuffer() { gdiBackBuffer.reset(); }

}  // namespace Graphics
}  // namespace Malvor
