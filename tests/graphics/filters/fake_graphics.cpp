/*
 * Keeps pixels in plain byte vectors and hands out locks that point straight into them, so
 * whatever is written through a lock is at once visible to pixel() and pixels(). Packed 0xAARRGGBB
 * values are converted to and from the bitmap's byte order on each access. Constructors and
 * destructors keep the shared live count in step, and a lock also holds a reference to its bitmap.
 */
#include "fake_graphics.h"

#include "graphics/filters/pixel_layout.h"

#include <cmath>

namespace Malvor {
namespace TestSupport {

using Graphics::BitmapFilterImplementation::ChannelOffsets;
using Graphics::BitmapFilterImplementation::offsetsForPixelFormat;

int liveFakeObjects = 0;

namespace {

class FakeAccessor
    : public FUnknownImpl::ImplementsImpl<QueryInterfaceEnd<RefCounted>, Directly<Graphics::IBitmapPixelAccessor>> {
 public:
  // The reference keeps the bitmap alive for as long as the lock exists, even if the test lets go
  // of it first.
  explicit FakeAccessor(FakeBitmap* b) : bitmap(b) {
    bitmap->addRef();
    ++bitmap->openLocks;
    ++liveFakeObjects;
  }
  ~FakeAccessor() override {
    // The count must drop before release(), which may destroy the bitmap.
    --bitmap->openLocks;
    bitmap->release();
    --liveFakeObjects;
  }
  int32 getPixelFormat() override { return bitmap->format; }
  uint32 getRowBytes() override { return uint32(bitmap->rowPixels) * 4; }
  uint8* getRow(uint32 y) override {
    // A row past the end gives null, which tells a caller that trusts a larger reported size where
    // to stop.
    if (y >= uint32(bitmap->height)) return nullptr;
    return bitmap->bytes.data() + size_t(y) * size_t(bitmap->rowPixels) * 4;
  }

 private:
  FakeBitmap* bitmap;
};

}  // namespace

// A row length below the width, the default 0 included, becomes the width.
FakeBitmap::FakeBitmap(int32 w, int32 h, Graphics::PixelFormat pixelFormat, int32 rp)
    : width(w), height(h), format(pixelFormat), rowPixels(rp > w ? rp : w) {
  reportedSize = Geometry::VSize<double>{double(w), double(h)};
  bytes.assign(size_t(rowPixels) * size_t(h) * 4, 0);
  ++liveFakeObjects;
}

// Delegating to the other constructor counts the object once. The list must hold at least w * h
// values.
FakeBitmap::FakeBitmap(int32 w, int32 h, const std::vector<uint32>& argb) : FakeBitmap(w, h) {
  for (int32 y = 0; y < h; ++y)
    for (int32 x = 0; x < w; ++x) setPixel(x, y, argb[size_t(y) * size_t(w) + size_t(x)]);
}

FakeBitmap::~FakeBitmap() { --liveFakeObjects; }

Geometry::VSize<double>* FakeBitmap::getSize(Geometry::VSize<double>* result) {
  *result = reportedSize;
  return result;
}

Graphics::IBitmapPixelAccessor* FakeBitmap::lockPixels(uint32 mode) {
  // The mode is recorded before the refusal, so failed requests appear in the list too.
  lockModes.push_back(mode);
  if (refuseLocks) return nullptr;
  return new FakeAccessor(this);
}

uint32 FakeBitmap::pixel(int32 x, int32 y) const {
  const ChannelOffsets o = offsetsForPixelFormat(format);
  // Rows are rowPixels apart, not width: with rowPixels 5, pixel (1, 2) starts at byte (2 * 5 + 1)
  // * 4 = 44. Coordinates are not checked.
  const uint8* p = bytes.data() + (size_t(y) * size_t(rowPixels) + size_t(x)) * 4;
  return uint32(p[o.a]) << 24 | uint32(p[o.r]) << 16 | uint32(p[o.g]) << 8 | p[o.b];
}

void FakeBitmap::setPixel(int32 x, int32 y, uint32 argb) {
  const ChannelOffsets o = offsetsForPixelFormat(format);
  uint8* p = bytes.data() + (size_t(y) * size_t(rowPixels) + size_t(x)) * 4;
  p[o.a] = uint8(argb >> 24);
  p[o.r] = uint8(argb >> 16);
  p[o.g] = uint8(argb >> 8);
  p[o.b] = uint8(argb);
}

std::vector<uint32> FakeBitmap::pixels() const {
  std::vector<uint32> all;
  for (int32 y = 0; y < height; ++y)
    for (int32 x = 0; x < width; ++x) all.push_back(pixel(x, y));
  return all;
}

FakeBitmapFactory::FakeBitmapFactory() { ++liveFakeObjects; }
FakeBitmapFactory::~FakeBitmapFactory() { --liveFakeObjects; }

Graphics::IBitmap* FakeBitmapFactory::createBitmap(const Geometry::VSize<double>& size) {
  // Writing the size test as a negation refuses NaN as well. The area limit comes before the
  // conversion to int32 and the allocation.
  if (refuse || !(size.width >= 1 && size.height >= 1) || size.width * size.height > 1e8) return nullptr;
  ++created;
  last = new FakeBitmap(int32(size.width), int32(size.height), Graphics::PixelFormat(pixelFormat));
  for (int32 y = 0; y < last->height; ++y)
    for (int32 x = 0; x < last->width; ++x) last->setPixel(x, y, initialPixel);
  return last;
}

FakeGraphicsFactory::FakeGraphicsFactory() : bitmaps(new FakeBitmapFactory) { ++liveFakeObjects; }

FakeGraphicsFactory::~FakeGraphicsFactory() {
  // A test may have released the bitmap factory already and set the pointer to null.
  if (bitmaps) bitmaps->release();
  --liveFakeObjects;
}

}  // namespace TestSupport
}  // namespace Malvor
