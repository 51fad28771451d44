// Plain pixel rows for the filters' row-based arithmetic: 0xAARRGGBB values
// kept in BGRA byte order.
#pragma once

#include "graphics/filters/pixel_layout.h"

#include <vector>

namespace Malvor {
namespace TestSupport {

class PixelRows : public Graphics::BitmapFilterImplementation::RowAccess {
 public:
  PixelRows(int32 w, int32 h) : width(w), height(h), bytes(size_t(w) * size_t(h) * 4, 0) {}
  // Values go in row by row, left to right; a list shorter than w * h leaves the remaining pixels
  // at zero. It must not be longer, because set does no bounds check.
  PixelRows(int32 w, int32 h, const std::vector<uint32>& argb) : PixelRows(w, h) {
    for (size_t i = 0; i < argb.size(); ++i) set(int32(i % size_t(w)), int32(i / size_t(w)), argb[i]);
  }
  // Gives null outside the height, whereas at and set work out their address from bytes. They
  // bypass any override of row and need x and y in range.
  uint8* row(int32 y) override { return y >= 0 && y < height ? bytes.data() + size_t(y) * size_t(width) * 4 : nullptr; }
  uint32 at(int32 x, int32 y) const {
    const uint8* p = bytes.data() + (size_t(y) * size_t(width) + size_t(x)) * 4;
    return uint32(p[3]) << 24 | uint32(p[2]) << 16 | uint32(p[1]) << 8 | p[0];
  }
  void set(int32 x, int32 y, uint32 argb) {
    uint8* p = bytes.data() + (size_t(y) * size_t(width) + size_t(x)) * 4;
    // 0x80402010 is stored as the bytes 10 20 40 80.
    p[0] = uint8(argb);
    p[1] = uint8(argb >> 8);
    p[2] = uint8(argb >> 16);
    p[3] = uint8(argb >> 24);
  }
  std::vector<uint32> all() const {
    std::vector<uint32> v;
    for (int32 y = 0; y < height; ++y)
      for (int32 x = 0; x < width; ++x) v.push_back(at(x, y));
    return v;
  }

  int32 width, height;
  std::vector<uint8> bytes;
};

}  // namespace TestSupport
}  // namespace Malvor
