/*
 * Steps a raw pointer through a locked bitmap, four bytes a pixel, asking the accessor for each
 * new row. A null pointer ends the walk, whether after the last row, on a failed lock or at a row
 * not given.
 */
#include "graphics/filters/pixel_iterator.h"

namespace Malvor {
namespace Graphics {
namespace BitmapFilterImplementation {

int32 pixelExtent(double side) {
  // The negated test catches NaN as well; 0.7 gives 0 and 3.9 gives 3.
  if (!(side >= 1.0)) return 0;
  if (side >= 2147483647.0) return INT32_MAX;
  return int32(side);
}

PixelIterator::PixelIterator(IBitmap* b, uint32 mode) : bitmap(b) {
  if (!bitmap) return;
  bitmap->addRef();
  const Geometry::VSize<double> size = bitmap->getSize();
  width = pixelExtent(size.width);
  height = pixelExtent(size.height);
  accessor = bitmap->lockPixels(mode);
  if (!accessor) return;
  offsets = offsetsForPixelFormat(accessor->getPixelFormat());
  // A walk never leaves a row, whatever size the bitmap reports.
  const uint32 rowPixels = accessor->getRowBytes() / 4;
  if (uint32(width) > rowPixels) width = int32(rowPixels);
  if (width > 0 && height > 0) current = rowStart(0);
}

PixelIterator::~PixelIterator() {
  // The lock ends while the bitmap is still referenced.
  if (accessor) accessor->release();
  if (bitmap) bitmap->release();
}

uint8* PixelIterator::rowStart(int32 index) const {
  if (!accessor || index < 0 || index >= height) return nullptr;
  return accessor->getRow(uint32(index));
}

void PixelIterator::advance() {
  if (!current) return;
  if (++x < width) {
    current += 4;
    return;
  }
  // A null row here ends the walk even when later rows exist.
  x = 0;
  ++y;
  current = rowStart(y);
}

uint8* PixelIterator::Rows::row(int32 index) { return iterator.rowStart(index); }

}  // namespace BitmapFilterImplementation
}  // namespace Graphics
}  // namespace Malvor
