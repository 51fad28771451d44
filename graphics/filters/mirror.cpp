/*
 * Fills a new bitmap with the input's pixels reversed within rows, its rows reversed, or both.
 * With neither asked for, the input itself becomes the result. A horizontal flip writes reversed
 * rows, and a vertical one then swaps rows inside the output; a vertical flip alone copies whole
 * rows straight to their mirrored places.
 */
#include "graphics/filters/geometric_filters.h"
#include "graphics/filters/pixel_iterator.h"

#include <algorithm>
#include <cstring>

namespace Malvor {
namespace Graphics {
namespace BitmapFilterImplementation {

void Mirror::declareParameters() {
  addFloatParameter("horizontal", 1.0);
  addFloatParameter("vertical", 0.0);
}

void Mirror::computeResult() {
  IBitmap* input = getInputBitmap();
  if (!input) return;
  const bool horizontal = floatValue("horizontal") >= 0.5;
  const bool vertical = floatValue("vertical") >= 0.5;
  if (!horizontal && !vertical) {
    // setResult adopts a reference, so the borrowed input needs one more.
    input->addRef();
    setResult(input);
    return;
  }
  setResult(createResultBitmap(nullptr));
  IBitmap* output = currentResult();
  if (!output) return;
  IPtr<IBitmapPixelAccessor> from(input->lockPixels(kLockPremultiplied));
  IPtr<IBitmapPixelAccessor> to(output->lockPixels(kLockPremultiplied | kLockWrite));
  if (!from || !to) return;
  const Geometry::VSize<double> size = input->getSize();
  const int32 height = pixelExtent(size.height);
  const uint32 fromBytes = from->getRowBytes();
  const uint32 toBytes = to->getRowBytes();

  if (horizontal) {
    // Never more pixels than either row holds.
    const uint32 n = std::min({uint32(pixelExtent(size.width)), fromBytes / 4, toBytes / 4});
    for (int32 y = 0; y < height; ++y) {
      const uint8* s = from->getRow(uint32(y));
      uint8* d = to->getRow(uint32(y));
      if (!s || !d) continue;
      // Four bytes move as a unit, so channel order is kept. With n = 4, source pixel 0 lands at
      // byte 12.
      for (uint32 i = 0; i < n; ++i) std::memcpy(d + size_t(n - 1 - i) * 4, s + size_t(i) * 4, 4);
    }
    if (vertical) {
      // Half the height is enough: of 5 rows, 0 and 4 swap, then 1 and 3, and row 2 stays. Going
      // further would swap them back.
      for (int32 y = 0; y < height / 2; ++y) {
        uint8* top = to->getRow(uint32(y));
        uint8* bottom = to->getRow(uint32(height - 1 - y));
        if (top && bottom) std::swap_ranges(top, top + toBytes, bottom);
      }
    }
  } else {
    const uint32 n = std::min(fromBytes, toBytes);
    for (int32 y = 0; y < height; ++y) {
      const uint8* s = from->getRow(uint32(y));
      uint8* d = to->getRow(uint32(height - 1 - y));
      if (s && d) std::memcpy(d, s, n);
    }
  }
}

}  // namespace BitmapFilterImplementation
}  // namespace Graphics
}  // namespace Malvor
