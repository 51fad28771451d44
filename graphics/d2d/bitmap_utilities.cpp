/*
 * Copies a rectangle of one bitmap into a new one and reads an image's size from the first bytes
 * of a stream. The copy rounds the rectangle outward to whole pixels, cuts it to the source and
 * moves the overlap row by row between two locked bitmaps. The size probe recognises PNG and BMP
 * headers and then puts the stream back where it was.
 */
#include "graphics/d2d/bitmap_utilities.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Malvor {
namespace Graphics {

namespace {

// A pixel coordinate that later arithmetic in 64 bits cannot overflow.
bool isPixelCoordinate(double v) { return std::isfinite(v) && std::fabs(v) <= double(0x7FFFFFFF); }

uint32 bigEndian32(const uint8* p) { return uint32(p[0]) << 24 | uint32(p[1]) << 16 | uint32(p[2]) << 8 | p[3]; }

int32 littleEndian32(const uint8* p) {
  return int32(uint32(p[0]) | uint32(p[1]) << 8 | uint32(p[2]) << 16 | uint32(p[3]) << 24);
}

bool probeHeader(const uint8* head, uint32 size[2]) {
  static const uint8 pngSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
  if (std::memcmp(head, pngSignature, 8) == 0 && std::memcmp(head + 12, "IHDR", 4) == 0) {
    size[0] = bigEndian32(head + 16);
    size[1] = bigEndian32(head + 20);
    return true;
  }
  if (head[0] == 'B' && head[1] == 'M' && head[6] == 0 && head[7] == 0) {
    size[0] = uint32(littleEndian32(head + 18));
    // A BMP height is negative for top-down rows. It is widened before the sign is dropped because
    // -2147483648 has no positive int32 counterpart.
    size[1] = uint32(std::llabs(int64(littleEndian32(head + 22))));
    return true;
  }
  return false;
}

}  // namespace

IBitmap* copyBitmapRect(IBitmapFactory* factory, IBitmap* source, const Geometry::VRect<double>& rect) {
  if (!factory) return nullptr;
  // Rounding outward keeps partly covered pixels: x 1.5 with width 2 spans 1 to 4, three pixels.
  double left = std::floor(rect.x), top = std::floor(rect.y);
  double right = std::ceil(rect.x + rect.width), bottom = std::ceil(rect.y + rect.height);
  // Must come before the casts below: converting NaN or a double beyond the int64 range is
  // undefined.
  if (!isPixelCoordinate(left) || !isPixelCoordinate(top) || !isPixelCoordinate(right) || !isPixelCoordinate(bottom))
    return nullptr;
  int64 x = int64(left), y = int64(top), w = int64(right) - x, h = int64(bottom) - y;
  if (w <= 0 || h <= 0) return nullptr;

  IPtr<IBitmap> destination(factory->createBitmap(Geometry::VSize<double>{double(w), double(h)}));
  if (!destination || !source) return nullptr;

  // The part of the rectangle that lies on the source.
  Geometry::VSize<double> sourceSize = source->getSize();
  int64 sourceWidth = int64(std::clamp(sourceSize.width, 0.0, double(0x7FFFFFFF)));
  int64 sourceHeight = int64(std::clamp(sourceSize.height, 0.0, double(0x7FFFFFFF)));
  // Example for one axis: x -2 and w 10 on a source 5 wide give fromX 0, copyWidth min(8, 5) - 0 =
  // 5 and toX 2, so the copy lands in destination columns 2 to 6.
  int64 fromX = std::max<int64>(x, 0), fromY = std::max<int64>(y, 0);
  int64 copyWidth = std::min(x + w, sourceWidth) - fromX, copyHeight = std::min(y + h, sourceHeight) - fromY;
  if (copyWidth <= 0 || copyHeight <= 0) return nullptr;
  int64 toX = fromX - x, toY = fromY - y;

  IPtr<IBitmapPixelAccessor> from(source->lockPixels(kLockPremultiplied));
  IPtr<IBitmapPixelAccessor> to(destination->lockPixels(kLockPremultiplied | kLockWrite));
  if (!from || !to) return nullptr;
  uint64 rowBytes = uint64(copyWidth) * 4;
  // The end of the copied span, at 4 bytes a pixel, must fit in a row of both bitmaps, or the
  // memcpy below would run past it.
  if (uint64(fromX + copyWidth) * 4 > from->getRowBytes() || uint64(toX + copyWidth) * 4 > to->getRowBytes())
    return nullptr;
  for (int64 i = 0; i < copyHeight; ++i) {
    uint8* fromRow = from->getRow(uint32(fromY + i));
    uint8* toRow = to->getRow(uint32(toY + i));
    if (!fromRow || !toRow) return nullptr;
    std::memcpy(toRow + toX * 4, fromRow + fromX * 4, size_t(rowBytes));
  }
  // Both pixel accessors are let go before the caller receives the bitmap.
  from.reset();
  to.reset();
  return destination.detach();
}

bool readPngSize(IBStream* stream, uint32 size[2]) {
  if (!stream || !size) return false;
  int64 position = 0;
  if (stream->tell(&position) != S_OK) return false;
  // 26 bytes reach just past the BMP height at 22 to 25; the PNG height ends earlier, at 23. A
  // stream with fewer bytes left counts as unknown.
  uint8 head[26] = {};
  int32 got = 0;
  bool known = false;
  try {
    stream->read(head, sizeof head, &got);
    known = got == int32(sizeof head) && probeHeader(head, size);
  } catch (...) {
    // A read that throws is treated as an unknown header, so control still reaches the seek that
    // restores the position.
    known = false;
  }
  stream->seek(position, IBStream::kSeekSet, nullptr);
  return known;
}

}  // namespace Graphics
}  // namespace Malvor
