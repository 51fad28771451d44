// The size an image's own header names, read before any decoder is made:
// every format the back ends decode, at the bound and past it, truncated
// headers and other data, in memory and from a stream.
#include "graphics/common/bitmap_size_limits.h"

#include "foundation/memorystream.h"
#include "foundation/streamwrapper.h"
#include "tests/support/image_headers.h"

#include <gtest/gtest.h>

#include <string>

using namespace Malvor;
using namespace Malvor::Graphics;
using namespace Malvor::TestSupport;

namespace {

// 23170 x 23170 = 536848900 pixels, within 2^29 - 1; 23171 x 23171 is not.
constexpr uint32 kSquareWithin = 23170, kSquarePast = 23171;

// One image file and the expected answer. The bytes are a std::string with its own length because
// headers contain zero bytes. A false covers both a size within the bound and data from which no
// size can be read.
struct Case {
  const char* name;
  std::string bytes;
  bool tooMany;
};

// A count larger than the string wraps the subtraction to a huge length, and substr then returns
// the string whole.
std::string withoutLast(const std::string& bytes, size_t count) { return bytes.substr(0, bytes.size() - count); }

// Products worth knowing: 30000 x 20000 is 600000000 and past 536870911, while 20000 x 20000 is
// 400000000 and within. A side is also bounded by itself, so 4294967295 x 0 is too many although
// its product is zero. A negative BMP size counts by its magnitude, and a GIF is judged by its
// frame as well as its canvas.
const Case kCases[] = {
    {"PNG of 100000 x 100000", pngFile(100000, 100000), true},
    {"PNG at the bound", pngFile(kSquareWithin, kSquareWithin), false},
    {"PNG one pixel row past the bound", pngFile(kSquarePast, kSquarePast), true},
    {"PNG of 2^29 - 1 x 1", pngFile(0x1FFFFFFF, 1), false},
    {"PNG of 2^29 x 1", pngFile(0x20000000, 1), true},
    {"PNG of 4294967295 x 0", pngFile(0xFFFFFFFFu, 0), true},
    {"PNG header cut short", pngFile(100000, 100000).substr(0, 20), false},
    {"BMP of 100000 x 100000", bmpFile(100000, 100000, 16), true},
    {"BMP of 100000 x -100000 (top-down)", bmpFile(100000, -100000, 16), true},
    {"BMP of -2^31 wide", bmpFile(INT32_MIN, 1, 16), true},
    {"BMP at the bound", bmpFile(kSquareWithin, -int32(kSquareWithin), 16), false},
    {"BMP past the bound", bmpFile(kSquarePast, kSquarePast, 16), true},
    {"BMP of 64 x 64", bmpFile(64, 64, 64 * 64 * 4), false},
    {"BMP core header of 65535 x 65535", bmpCoreFile(65535, 65535), true},
    {"BMP core header of 16000 x 16000", bmpCoreFile(16000, 16000), false},
    {"BMP header cut short", bmpFile(100000, 100000, 0).substr(0, 24), false},
    {"GIF canvas of 65535 x 65535", gifFile(65535, 65535, 1, 1), true},
    {"GIF frame of 65535 x 65535 on a small canvas", gifFile(16, 16, 65535, 65535), true},
    {"GIF of 16 x 16", gifFile(16, 16, 16, 16), false},
    {"GIF of 20000 x 20000", gifFile(20000, 20000, 20000, 20000), false},
    {"JPEG of 65535 x 65535", jpegFile(65535, 65535), true},
    {"JPEG of 30000 x 20000", jpegFile(30000, 20000), true},
    {"JPEG of 20000 x 20000", jpegFile(20000, 20000), false},
    {"JPEG without frame header", withoutLast(jpegFile(65535, 65535), 15), false},
    {"TIFF (little-endian) of 100000 x 60000", tiffFile(100000, 60000, false), true},
    {"TIFF (big-endian) of 100000 x 60000", tiffFile(100000, 60000, true), true},
    {"TIFF of 8000 x 60000", tiffFile(8000, 60000, false), false},
    {"DDS of 100000 x 100000", ddsFile(100000, 100000), true},
    {"DDS of 4096 x 4096", ddsFile(4096, 4096), false},
    {"icon holding a PNG of 100000 x 100000", iconFile(100000, 100000, true), true},
    {"icon holding a bitmap of 100000 x 100000", iconFile(100000, 100000, false), true},
    {"icon of 256 x 256", iconFile(256, 256, true), false},
    {"no image", "neither signature nor header, just text", false},
    {"nothing", "", false},
};

}  // namespace

// The limit is 536870911, and zero sizes are within it. Both orders of the long, thin shape are
// tried, so neither side may be treated differently.
TEST(BitmapSizeLimits, TheBoundIsTwoToTheTwentyNinthPixelsLessOne) {
  EXPECT_TRUE(isBitmapSizeWithinBound(0x1FFFFFFF, 1));
  EXPECT_TRUE(isBitmapSizeWithinBound(1, 0x1FFFFFFF));
  EXPECT_TRUE(isBitmapSizeWithinBound(kSquareWithin, kSquareWithin));
  EXPECT_TRUE(isBitmapSizeWithinBound(0, 0));
  EXPECT_FALSE(isBitmapSizeWithinBound(0x20000000, 1));
  EXPECT_FALSE(isBitmapSizeWithinBound(kSquarePast, kSquarePast));
  // A product that wraps around 2^64 is still refused.
  EXPECT_FALSE(isBitmapSizeWithinBound(uint64(1) << 32, uint64(1) << 32));
  // The product is zero here, so a test of the product alone would accept it.
  EXPECT_FALSE(isBitmapSizeWithinBound(~uint64(0), 0));
}

// The length is passed beside the pointer, so the cut-short and empty cases check that reading
// stops at the end of the data.
TEST(BitmapSizeLimits, HeadersNamingTooManyPixelsAreFoundInEveryFormat) {
  for (const Case& c : kCases)
    EXPECT_EQ(namesTooManyPixels(reinterpret_cast<const uint8*>(c.bytes.data()), c.bytes.size()), c.tooMany)
        << c.name;
}

// The stream is read from where it stands and put back there.
TEST(BitmapSizeLimits, AStreamIsReadFromItsPositionAndPutBack) {
  for (const Case& c : kCases) {
    IPtr<Core::MemoryStreamBase<>> bytes(new Core::MemoryStreamBase<>());
    // These 12 bytes are no image signature. A reader that went back to the start of the stream
    // would find them instead of the header and miss the large sizes.
    const std::string before = "earlier data";
    const std::string all = before + c.bytes;
    ASSERT_EQ(bytes->write(const_cast<char*>(all.data()), int32(all.size()), nullptr), S_OK);
    // Writing leaves the position at the end, so it is moved back to 12, where the image begins.
    ASSERT_EQ(bytes->seek(int64(before.size()), IBStream::kSeekSet, nullptr), S_OK);
    auto* wrapper = new IStreamWrapper(bytes.get());
    EXPECT_EQ(namesTooManyPixels(wrapper), c.tooMany) << c.name;
    int64 position = -1;
    EXPECT_EQ(bytes->tell(&position), S_OK);
    // Checked for refused, accepted and unreadable data alike: a decoder given the stream next
    // must find the image from its first byte.
    EXPECT_EQ(position, int64(before.size())) << c.name;
    // The wrapper is reference counted and goes by Release. The memory stream is declared before
    // it and is still there at that point.
    wrapper->Release();
  }
  // The cast picks the stream overload for a null pointer, which names no size and gives false.
  EXPECT_FALSE(namesTooManyPixels(static_cast<IStream*>(nullptr)));
}
