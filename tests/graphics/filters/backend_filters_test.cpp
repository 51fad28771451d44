// Every back end's factory hands out one filter factory, and the built-in
// filters compute into bitmaps of that back end.
#include "graphics/interfaces/bitmap.h"
#include "graphics/interfaces/bitmapfactory.h"
#include "graphics/interfaces/drawlith.h"
#include "graphics/interfaces/factory.h"
#include "graphics/interfaces/filter.h"

#include "foundation/fvariant.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

using namespace Malvor;
using namespace Malvor::Graphics;

namespace {

// Checks two things through real factories: that concurrent callers get the same filter factory,
// and that Desaturate and Mirror produce exact pixels in real bitmaps. Pixels go in through
// writePixels, the filter takes the bitmap as a parameter, and reading parameter "Bitmap" with
// index 1 fetches the result for readPixels. The tests hold the factory as a raw pointer and
// release it by hand, so that they can demand a final count of 0.
IFactory2* makeFactory(const char* name) {
  return static_cast<IFactory2*>(createGraphicsFactory2(fuidData(IFactory2::iid), name));
}

// Straight-alpha 0xAARRGGBB pixels, read or written through a lock of mode.
std::vector<uint32> readPixels(IBitmap* bitmap, uint32 mode) {
  std::vector<uint32> pixels;
  IPtr<IBitmapPixelAccessor> access(bitmap->lockPixels(mode));
  // A refused lock gives an empty vector, which no expected pixel list here equals, so the
  // comparison fails instead of the test crashing.
  if (!access) return pixels;
  const Geometry::VSize<double> size = bitmap->getSize();
  for (uint32 y = 0; y < uint32(size.height); ++y) {
    // The row address is asked for each time, so the distance between rows need not be the width
    // times 4.
    const uint8* row = access->getRow(y);
    for (uint32 x = 0; x < uint32(size.width); ++x) {
      uint32 p;
      std::memcpy(&p, row + x * 4, 4);  // BGRA in memory: 0xAARRGGBB on little-endian
      pixels.push_back(p);
    }
  }
  return pixels;
}

// The vector must hold width times height pixels, since its length is not checked: a 3 by 1 bitmap
// takes 12 bytes from it. The lock ends on return, before a filter reads the bitmap.
bool writePixels(IBitmap* bitmap, const std::vector<uint32>& pixels) {
  IPtr<IBitmapPixelAccessor> access(bitmap->lockPixels(kLockWrite));
  // The values are copied byte for byte, which is right only for BGRA, so a different layout is
  // turned down.
  if (!access || access->getPixelFormat() != kPixelFormatBGRA) return false;
  const Geometry::VSize<double> size = bitmap->getSize();
  for (uint32 y = 0; y < uint32(size.height); ++y)
    std::memcpy(access->getRow(y), pixels.data() + y * uint32(size.width), uint32(size.width) * 4);
  return true;
}

TEST(BackendFilters, EveryFactoryKeepsOneFilterFactory) {
  for (const char* name : {"DComp", "D2D", "GDI", "GDI+"}) {
    IFactory2* factory = makeFactory(name);
    ASSERT_NE(factory, nullptr) << name;
    IBitmapFilterFactory* other = nullptr;
    std::thread racer([&] { other = factory->getBitmapFilterFactory(); });
    IBitmapFilterFactory* filters = factory->getBitmapFilterFactory();
    // Joining comes before the assertions for two reasons: it makes the racer's write to other
    // visible here, and an early return with the thread still joinable would terminate the
    // program.
    racer.join();
    ASSERT_NE(filters, nullptr) << name;
    EXPECT_EQ(filters, other) << name;
    EXPECT_EQ(filters->getFilterCount(), 8) << name;
    EXPECT_EQ(factory->release(), 0u) << name;
  }
}

TEST(BackendFilters, FiltersComputeIntoTheBackEndsBitmaps) {
  for (const char* name : {"D2D", "GDI", "GDI+"}) {
    IFactory2* factory = makeFactory(name);
    ASSERT_NE(factory, nullptr) << name;
    IBitmapFactory* bitmaps = factory->getBitmapFactory();
    ASSERT_NE(bitmaps, nullptr) << name;
    IPtr<IBitmap> input(bitmaps->createBitmap({3, 1}));
    ASSERT_TRUE(input) << name;
    ASSERT_TRUE(writePixels(input, {0xFF1E3C5Au, 0xFF000000u, 0xFFFFFFFFu})) << name;
    {
      IPtr<IBitmapFilter> desaturate(factory->getBitmapFilterFactory()->createFilter("Desaturate"));
      ASSERT_TRUE(desaturate) << name;
      ASSERT_EQ(desaturate->setParameter("Bitmap", FVariant(static_cast<FUnknown*>(input.get()))), S_OK);
      FVariant out;
      ASSERT_EQ(desaturate->getParameter("Bitmap", out, 1), S_OK) << name;
      QueryPtr<IBitmap> result(out.getObject());
      ASSERT_TRUE(result) << name;
      // Channels 30, 60 and 90 all become 60 (0x3C), while alpha, black and white keep their
      // values.
      EXPECT_EQ(readPixels(result, 0), (std::vector<uint32>{0xFF3C3C3Cu, 0xFF000000u, 0xFFFFFFFFu})) << name;

      IPtr<IBitmapFilter> mirror(factory->getBitmapFilterFactory()->createFilter("Mirror"));
      ASSERT_EQ(mirror->setParameter("Bitmap", FVariant(static_cast<FUnknown*>(input.get()))), S_OK);
      ASSERT_EQ(mirror->getParameter("Bitmap", out, 1), S_OK) << name;
      QueryPtr<IBitmap> mirrored(out.getObject());
      ASSERT_TRUE(mirrored) << name;
      EXPECT_EQ(readPixels(mirrored, 0), (std::vector<uint32>{0xFFFFFFFFu, 0xFF000000u, 0xFF1E3C5Au})) << name;
    }
    // The filters, results and variant ended with the inner scope. Letting the input go as well
    // means that no bitmap or filter held by the test outlives the factory.
    input.reset();
    EXPECT_EQ(factory->release(), 0u) << name;
  }
}

}  // namespace
