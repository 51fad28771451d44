// Where the four channels of a 32-bit pixel lie for each pixel format, and a
// row-by-row view of pixels that the pixel arithmetic works on.
#pragma once

#include "foundation/ftypes.h"

namespace Malvor {
namespace Graphics {
namespace BitmapFilterImplementation {

// Byte offsets of red, green, blue and alpha inside a 4-byte pixel.
struct ChannelOffsets {
  uint8 r = 2;
  uint8 g = 1;
  uint8 b = 0;
  uint8 a = 3;
};

// Offsets for a Graphics::PixelFormat code; BGRA for any unknown code.
inline ChannelOffsets offsetsForPixelFormat(int32 format) {
  switch (format) {
    case 0: return ChannelOffsets{1, 2, 3, 0};  // ARGB
    case 1: return ChannelOffsets{0, 1, 2, 3};  // RGBA
    case 2: return ChannelOffsets{3, 2, 1, 0};  // ABGR
    default: return ChannelOffsets{2, 1, 0, 3};  // BGRA
  }
}

// Rows of 32-bit pixels, asked for one at a time.
class RowAccess {
 public:
  // The first byte of row y, or null when there is no such row.
  virtual uint8* row(int32 y) = 0;

 protected:
  ~RowAccess() = default;
};

}  // namespace BitmapFilterImplementation
}  // namespace Graphics
}  // namespace Malvor
