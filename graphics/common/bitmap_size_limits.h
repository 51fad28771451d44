// The bound on the bitmaps the back ends make and decode. A decoder
// allocates for every pixel its image names, some of them as soon as they
// are made (before any pixel data is read), so a few bytes naming a huge
// image would become gigabytes: each bitmap factory asks here before
// decoding, again for the size its decoder reports before the pixels are
// allocated, and for the size a caller asks a new bitmap of.
#pragma once

#include "foundation/ftypes.h"

#include <cstddef>
#include <objidl.h>

namespace Malvor {
namespace Graphics {

// More pixels than a 32-bit bitmap of any back end holds (its bytes would
// leave the int32 range): such an image can never be drawn.
constexpr uint64 kMostBitmapPixels = 0x1FFFFFFF;

// Whether a bitmap of width x height pixels is within the bound.
inline bool isBitmapSizeWithinBound(uint64 width, uint64 height) {
  return width <= kMostBitmapPixels && height <= kMostBitmapPixels && width * height <= kMostBitmapPixels;
}

// The bytes of an image, read where the caller's data starts.
class ImageBytes {
 public:
  // Copies up to count bytes from offset into to; how many were copied.
  virtual size_t readAt(uint64 offset, uint8* to, size_t count) = 0;

 protected:
  ~ImageBytes() = default;
};

// Whether the image's own header names more pixels than the bound: the
// canvas or any frame of a GIF, the frame of a PNG, BMP, JPEG, DDS or TIFF
// (its first), the first image of an icon or cursor (its entry and the PNG
// or bitmap header it holds). False for sizes within the bound, and for
// other or unreadable data, which the decoder's own size then bounds.
bool namesTooManyPixels(ImageBytes& image);

// The same for bytes in memory.
bool namesTooManyPixels(const uint8* bytes, size_t count);

// The same for a stream, read from its position, which is restored.
bool namesTooManyPixels(IStream* stream);

// The same for the file of that name; false when it cannot be read.
bool fileNamesTooManyPixels(const char16* name);

}  // namespace Graphics
}  // namespace Malvor
