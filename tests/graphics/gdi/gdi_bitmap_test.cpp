/*
 * Exercises the bitmaps and the bitmap factory of the GDI back end through their interfaces:
 * bitmaps are made from sizes, memory, handles, icons, the screen, rectangles and streams, and
 * their pixels are then compared. The fixture makes a fresh factory for each test, and pixelAt and
 * setPixel open a lock for a single access and end it on return. Two facts run through the cases:
 * pixels are stored premultiplied while a lock without kLockPremultiplied shows straight colours,
 * and a flag on the bitmap says whether its alpha bytes mean anything. Cases that hand over memory
 * pass a ReleaseLog to see when it comes back.
 */
#include "foundation/memorystream.h"
#include "graphics/gdi/gdi_bitmap.h"
#include "graphics/gdi/gdi_factory.h"
#include "graphics/gdiplus/gdiplus_factory.h"
#include "graphics/interfaces/bitmap.h"
#include "graphics/interfaces/bitmapfactory.h"
#include "graphics/interfaces/codec.h"
#include "graphics/interfaces/graphicstypes.h"
#include "tests/support/host_objects.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <vector>

using namespace Malvor;
using namespace Malvor::Graphics;

namespace {

// Pixels as B, G, R, A bytes packed little-endian.
uint32 bgra(uint8 b, uint8 g, uint8 r, uint8 a) { return uint32(a) << 24 | uint32(r) << 16 | uint32(g) << 8 | b; }

// Gives 0xDEADBEEF when the lock or the row is refused, so a failure shows up as a wrong colour in
// the caller's comparison. The mode decides whether the value is straight or as stored. x is not
// checked and must lie inside the row.
uint32 pixelAt(IBitmap* bitmap, uint32 mode, uint32 x, uint32 y) {
  IPtr<IBitmapPixelAccessor> rows(bitmap->lockPixels(mode));
  uint32 v = 0xDEADBEEF;
  if (rows && rows->getRow(y)) std::memcpy(&v, rows->getRow(y) + x * 4, 4);
  return v;
}

// The row must exist, since getRow's result is written to directly. A failed ASSERT_TRUE leaves
// only this helper, not the calling test. The lock ends on return, before the caller reads the
// pixel back.
void setPixel(IBitmap* bitmap, uint32 mode, uint32 x, uint32 y, uint32 v) {
  IPtr<IBitmapPixelAccessor> rows(bitmap->lockPixels(mode));
  ASSERT_TRUE(rows);
  std::memcpy(rows->getRow(y) + x * 4, &v, 4);
}

// Holds one factory per test. bitmaps is a plain pointer to the part that the factory keeps and
// hands out again on each request, so it is valid only as long as factory is.
class GdiBitmaps : public ::testing::Test {
 protected:
  void SetUp() override {
    factory = GdiFactoryImpl::create();
    ASSERT_TRUE(factory);
    bitmaps = factory->getBitmapFactory();
    ASSERT_NE(nullptr, bitmaps);
  }

  // A size that fails is reported here and comes back as null, so callers still assert the pointer
  // before using it. The IBitmap pointer is needed only for the query.
  IPtr<IGdiBitmap> make(double w, double h) {
    IPtr<IGdiBitmap> bitmap = QueryPtr<IGdiBitmap>(IPtr<IBitmap>(bitmaps->createBitmap({w, h})));
    EXPECT_TRUE(bitmap);
    return bitmap;
  }

  QueryPtr<IBitmapFactory3> memory() { return QueryPtr<IBitmapFactory3>(bitmaps); }

  // A red bitmap whose alpha bytes are 0 and mean nothing, as GDI leaves a
  // screen copy.
  IPtr<IGdiBitmap> makeWithoutAlpha(uint32 w, uint32 h) {
    // Red is 0xFFFF0000 here, so after the loop below each pixel holds red 255 with alpha 0, a
    // pair that no valid premultiplied colour has.
    IPtr<IGdiBitmap> bitmap = make(w, h);
    if (!bitmap) return bitmap;
    bitmap->fill(0xFFFF0000);
    {
      // The premultiplied mode shows the stored bytes themselves. Through a straight write lock
      // the red would be multiplied by the new alpha of 0 and be lost.
      IPtr<IBitmapPixelAccessor> rows(bitmap->lockPixels(kLockPremultiplied | kLockWrite));
      EXPECT_TRUE(rows);
      if (!rows) return nullptr;
      // Byte 3 of each four is the alpha in B, G, R, A order.
      for (uint32 y = 0; y < h; ++y)
        for (uint32 x = 0; x < w; ++x) rows->getRow(y)[x * 4 + 3] = 0;
    }
    // Has to come last, after the lock has ended: both fill and a write lock make the alpha count
    // as valid again and would undo an earlier call.
    bitmap->setAlphaValid(false);
    return bitmap;
  }

  IPtr<IFactory2> factory;
  IBitmapFactory* bitmaps = nullptr;
};

// Memory counts as handed over once it is passed in, so the tests expect calls to be exactly 1
// whether or not a bitmap came of it.
struct ReleaseLog {
  int calls = 0;
  uint8* pixels = nullptr;
  int64 size = 0;
};

// Only records and frees nothing, because the buffers it is used with live on the test's stack.
// context is the log pointer given along with the memory.
void logRelease(uint8* pixels, int64 size, void* context) {
  auto* log = static_cast<ReleaseLog*>(context);
  ++log->calls;
  log->pixels = pixels;
  log->size = size;
}

}  // namespace

TEST_F(GdiBitmaps, FactoryIsMadeOnceAndAnswersItsInterfaces) {
  EXPECT_EQ(bitmaps, factory->getBitmapFactory());
  EXPECT_TRUE(QueryPtr<IBitmapFactoryWin>(bitmaps));
  EXPECT_TRUE(QueryPtr<IBitmapFactory2>(bitmaps));
  EXPECT_TRUE(QueryPtr<IBitmapFactory3>(bitmaps));
  EXPECT_TRUE(QueryPtr<IBitmapFactory4>(bitmaps));
  // Format 3 is the order B, G, R, A, as the table in the memory test below spells out, and so
  // matches the stored pixels.
  EXPECT_EQ(3, memory()->getPreferredPixelFormat());
  EXPECT_EQ(E_NOTIMPL, QueryPtr<IBitmapFactory4>(bitmaps)->convertBitmap(nullptr, nullptr));
}

TEST_F(GdiBitmaps, ABitmapAnswersEveryBitmapInterfaceWithOnePart) {
  IPtr<IGdiBitmap> bitmap = make(2, 2);
  ASSERT_TRUE(bitmap);
  // Compares addresses: a query must lead to the same IBitmap part as the cast, or two pointers to
  // one bitmap would compare as different.
  EXPECT_EQ(static_cast<IBitmap*>(bitmap.get()), QueryPtr<IBitmap>(bitmap).get());
  EXPECT_EQ(static_cast<IWinBitmap*>(bitmap.get()), QueryPtr<IWinBitmap>(bitmap).get());
  EXPECT_TRUE(QueryPtr<IBitmapUsageInfo>(bitmap));
  // Starts as a non-null value so that the check after the call proves a refused query clears it.
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(E_NOINTERFACE, bitmap->queryInterface(fuidData(IBitmapFactory::iid), &out));
  EXPECT_EQ(nullptr, out);
  EXPECT_NE(nullptr, bitmap->getHBITMAP());
  Geometry::VSize<double> size = bitmap->getSize();
  EXPECT_EQ(2, size.width);
  EXPECT_EQ(2, size.height);
  // Starts true to show that the call writes it. The handle is the bitmap's own, so the answer is
  // false and the caller must not delete it.
  bool callerOwns = true;
  EXPECT_EQ(bitmap->getHBITMAP(), QueryPtr<IBitmapFactoryWin>(bitmaps)->createHBITMAP(bitmap, &callerOwns));
  EXPECT_FALSE(callerOwns);
}

TEST_F(GdiBitmaps, UnusableSizesGiveNull) {
  // The last size has sides that fit an int, but 70000 x 70000 pixels of 4 bytes make 19.6e9
  // bytes, so the product has to be checked and not just each side.
  for (Geometry::VSize<double> size : {Geometry::VSize<double>{0, 4}, {4, -1}, {1e12, 1}, {70000, 70000}})
    EXPECT_EQ(nullptr, bitmaps->createBitmap(size)) << size.width << " x " << size.height;
}

TEST_F(GdiBitmaps, StraightLocksRoundTripThroughPremultipliedStorage) {
  IPtr<IGdiBitmap> bitmap = make(2, 2);
  ASSERT_TRUE(bitmap);
  EXPECT_EQ(0u, pixelAt(bitmap, 0, 1, 1));
  // Straight blue 255 at alpha 128 is stored as 255 * 128 / 255 = 128, and a straight read divides
  // back to 128 * 255 / 128 = 255.
  setPixel(bitmap, kLockWrite, 0, 0, bgra(255, 0, 0, 128));
  EXPECT_EQ(bgra(128, 0, 0, 128), pixelAt(bitmap, kLockPremultiplied, 0, 0));
  EXPECT_EQ(bgra(255, 0, 0, 128), pixelAt(bitmap, 0, 0, 0));
  // A read-only straight lock gives the stored pixels back exactly.
  EXPECT_EQ(bgra(128, 0, 0, 128), pixelAt(bitmap, kLockPremultiplied, 0, 0));
  IPtr<IBitmapPixelAccessor> rows(bitmap->lockPixels(0));
  EXPECT_EQ(kPixelFormatBGRA, rows->getPixelFormat());
  EXPECT_EQ(8u, rows->getRowBytes());
  // The bitmap has rows 0 and 1; a row past the end gives null, not a pointer beyond the pixels.
  EXPECT_EQ(nullptr, rows->getRow(2));
}

TEST_F(GdiBitmaps, UnpremultiplyingAColourAboveItsAlphaStopsAt255) {
  IPtr<IGdiBitmap> bitmap = make(1, 1);
  ASSERT_TRUE(bitmap);
  // The premultiplied write stores the colour unconverted, though blue 200 exceeds alpha 100. Read
  // straight, 200 * 255 / 100 = 510 stops at 255 and 10 * 255 / 100 = 25.5 comes out as 26.
  setPixel(bitmap, kLockPremultiplied | kLockWrite, 0, 0, bgra(200, 10, 0, 100));
  EXPECT_EQ(bgra(255, 26, 0, 100), pixelAt(bitmap, 0, 0, 0));
}

TEST_F(GdiBitmaps, FillStoresPremultipliedColour) {
  IPtr<IGdiBitmap> bitmap = make(3, 2);
  ASSERT_TRUE(bitmap);
  // Colours are 0xAARRGGBB. Red 255 at alpha 0x80 becomes 128, an opaque colour keeps its
  // channels, and white at alpha 0 becomes all zero.
  struct Case {
    uint32 color, expected;
  } cases[] = {{0x80FF0000, bgra(0, 0, 128, 128)}, {0xFF102030, bgra(0x30, 0x20, 0x10, 255)}, {0x00FFFFFF, 0}};
  for (const Case& c : cases) {
    // Cleared before each fill, so that the flag found below was set by fill itself.
    bitmap->setAlphaValid(false);
    bitmap->fill(c.color);
    EXPECT_TRUE(bitmap->isAlphaValid());
    for (uint32 y = 0; y < 2; ++y)
      for (uint32 x = 0; x < 3; ++x) EXPECT_EQ(c.expected, pixelAt(bitmap, kLockPremultiplied, x, y)) << c.color;
  }
}

TEST_F(GdiBitmaps, FixAlphaRepairsDrawnPixelsInsideTheClippedRectangle) {
  IPtr<IGdiBitmap> bitmap = make(3, 3);
  ASSERT_TRUE(bitmap);
  // A colour with alpha 0, which the repair takes as the mark of a drawn pixel. The loop puts it
  // where x + y is odd and leaves 0 elsewhere.
  const uint32 drawn = bgra(0, 0, 1, 0);
  for (uint32 y = 0; y < 3; ++y)
    for (uint32 x = 0; x < 3; ++x) setPixel(bitmap, kLockPremultiplied | kLockWrite, x, y, (x + y) % 2 ? drawn : 0);
  bitmap->setAlphaValid(false);
  // While the alpha is marked as meaningless the repair changes nothing.
  bitmap->fixAlphaInRect({0, 0, 3, 3});
  EXPECT_EQ(drawn, pixelAt(bitmap, kLockPremultiplied, 1, 0));
  bitmap->setAlphaValid(true);
  // Columns 1 to 10 and rows -5 to 1 are clipped to columns 1 and 2, rows 0 and 1. Hence (0, 1)
  // and (1, 2) keep alpha 0. (1, 1) lies inside but is all zero, which counts as not drawn.
  bitmap->fixAlphaInRect({1, -5, 10, 7});
  EXPECT_EQ(drawn, pixelAt(bitmap, kLockPremultiplied, 0, 1));
  EXPECT_EQ(bgra(0, 0, 1, 255), pixelAt(bitmap, kLockPremultiplied, 1, 0));
  EXPECT_EQ(bgra(0, 0, 1, 255), pixelAt(bitmap, kLockPremultiplied, 2, 1));
  EXPECT_EQ(drawn, pixelAt(bitmap, kLockPremultiplied, 1, 2));
  EXPECT_EQ(0u, pixelAt(bitmap, kLockPremultiplied, 1, 1));
  // Starts outside and has a negative width: the call only has to return.
  bitmap->fixAlphaInRect({5, 5, -20, 2});
}

TEST_F(GdiBitmaps, ValidateAlphaMakesOpaqueOnceAfterUsageFlags) {
  IPtr<IGdiBitmap> bitmap = make(2, 1);
  ASSERT_TRUE(bitmap);
  EXPECT_EQ(0, QueryPtr<IBitmapUsageInfo>(bitmap)->setUsageFlags(IBitmapUsageInfo::kAlphaUnused));
  EXPECT_FALSE(bitmap->isAlphaValid());
  bitmap->validateAlpha();
  EXPECT_TRUE(bitmap->isAlphaValid());
  EXPECT_EQ(bgra(0, 0, 0, 255), pixelAt(bitmap, kLockPremultiplied, 1, 0));
  // Makes one pixel transparent after the alpha became valid. A second validateAlpha that ignored
  // the flag would turn it opaque.
  setPixel(bitmap, kLockPremultiplied | kLockWrite, 0, 0, 0);
  bitmap->validateAlpha();
  EXPECT_EQ(0u, pixelAt(bitmap, kLockPremultiplied, 0, 0));
}

TEST_F(GdiBitmaps, MemoryInEveryByteOrderIsHandedBackOnce) {
  struct Case {
    uint32 format;
    uint8 bytes[4];  // the caller's order for A 0x80, R 0x40, G 0x20, B 0x10
  } cases[] = {{0, {0x80, 0x40, 0x20, 0x10}},
               {1, {0x40, 0x20, 0x10, 0x80}},
               {2, {0x80, 0x10, 0x20, 0x40}},
               {3, {0x10, 0x20, 0x40, 0x80}}};
  for (const Case& c : cases) {
    uint8 pixels[8];
    std::memcpy(pixels, c.bytes, 4);
    std::memcpy(pixels + 4, c.bytes, 4);
    PixelDescription desc;
    desc.width = 2;
    desc.height = 1;
    desc.rowBytes = 8;
    desc.pixelFormat = c.format;
    // With flag 0 the bytes are taken as already premultiplied and keep their values; flag 1, used
    // in the next test, has them multiplied.
    desc.alphaFlag = 0;
    ReleaseLog log;
    IPtr<IBitmap> bitmap(memory()->createBitmapFromMemory(&desc, pixels, 8, logRelease, &log));
    ASSERT_TRUE(bitmap) << c.format;
    // The release has run by the time the call returns, while the bitmap lives on, so the bitmap
    // must not depend on the caller's buffer.
    EXPECT_EQ(1, log.calls);
    EXPECT_EQ(pixels, log.pixels);
    EXPECT_EQ(8, log.size);
    EXPECT_EQ(bgra(0x10, 0x20, 0x40, 0x80), pixelAt(bitmap, kLockPremultiplied, 1, 0)) << c.format;
  }
}

TEST_F(GdiBitmaps, MemoryWithAStraightAlphaFlagIsPremultiplied) {
  uint8 pixels[4] = {0xFF, 0, 0, 0x80};
  PixelDescription desc;
  desc.width = desc.height = 1;
  desc.rowBytes = 4;
  desc.pixelFormat = 3;
  desc.alphaFlag = 1;
  ReleaseLog log;
  IPtr<IBitmap> bitmap(memory()->createBitmapFromMemory(&desc, pixels, 4, logRelease, &log));
  ASSERT_TRUE(bitmap);
  uint32 stored = pixelAt(bitmap, kLockPremultiplied, 0, 0);
  EXPECT_EQ(0x80u, stored >> 24);
  // Blue 0xFF at alpha 0x80 becomes 255 * 128 / 255 = 128; one step either way is left for
  // rounding.
  EXPECT_NEAR(128.0, double(stored & 0xFF), 1);
}

TEST_F(GdiBitmaps, MemoryThatDoesNotFitIsRefusedAndHandedBackOnce) {
  uint8 buffer[64] = {};
  // In order: one byte less than four rows of 16, rows of 12 bytes where 4 pixels need 16, no
  // width, a negative size, and a size of 2^33 that does not fit 32 bits although 16 bytes would
  // do.
  struct Case {
    uint32 width, height, rowBytes;
    int64 size;
  } cases[] = {{4, 4, 16, 63}, {4, 2, 12, 64}, {0, 2, 16, 64}, {2, 2, 8, -1}, {2, 2, 8, int64(1) << 33}};
  for (const Case& c : cases) {
    PixelDescription desc;
    desc.width = c.width;
    desc.height = c.height;
    desc.rowBytes = c.rowBytes;
    desc.pixelFormat = 3;
    ReleaseLog log;
    EXPECT_EQ(nullptr, memory()->createBitmapFromMemory(&desc, buffer, c.size, logRelease, &log)) << c.width;
    EXPECT_EQ(1, log.calls) << c.width;
    EXPECT_EQ(buffer, log.pixels);
    EXPECT_EQ(c.size, log.size);
  }
  ReleaseLog log;
  EXPECT_EQ(nullptr, memory()->createBitmapFromMemory(nullptr, buffer, 64, logRelease, &log));
  EXPECT_EQ(1, log.calls);
  // With null pixels there is nothing to hand back, so the release function must not run.
  ReleaseLog none;
  PixelDescription desc;
  desc.width = desc.height = 1;
  desc.rowBytes = 4;
  EXPECT_EQ(nullptr, memory()->createBitmapFromMemory(&desc, nullptr, 4, logRelease, &none));
  EXPECT_EQ(0, none.calls);
}

TEST_F(GdiBitmaps, RefusedMemoryWithoutReleaseFunctionIsFreed) {
  // The refusal frees the malloc'ed memory; the test owns nothing after it.
  auto* pixels = static_cast<uint8*>(std::malloc(16));
  // Four rows of 16 bytes need 64, but only 16 are given, so the description is refused.
  PixelDescription desc;
  desc.width = 4;
  desc.height = 4;
  desc.rowBytes = 16;
  desc.pixelFormat = 3;
  EXPECT_EQ(nullptr, memory()->createBitmapFromMemory(&desc, pixels, 16, nullptr, nullptr));
}

TEST_F(GdiBitmaps, MemoryWithoutReleaseFunctionIsFreed) {
  // Has to come from malloc, since without a release function the call takes over freeing it.
  auto* pixels = static_cast<uint8*>(std::malloc(4));
  std::memset(pixels, 0xFF, 4);
  PixelDescription desc;
  desc.width = desc.height = 1;
  desc.rowBytes = 4;
  desc.pixelFormat = 3;
  IPtr<IBitmap> bitmap(memory()->createBitmapFromMemory(&desc, pixels, 4, nullptr, nullptr));
  ASSERT_TRUE(bitmap);
  EXPECT_EQ(0xFFFFFFFFu, pixelAt(bitmap, kLockPremultiplied, 0, 0));
}

TEST_F(GdiBitmaps, ForeignBitmapsHaveNoHandleHere) {
  IPtr<IFactory2> gdiPlus(GdiPlusFactoryImpl::create());
  ASSERT_TRUE(gdiPlus);
  IPtr<IBitmap> foreign(gdiPlus->getBitmapFactory()->createBitmap({2, 2}));
  ASSERT_TRUE(foreign);
  // Starts true again: a refusal must also write false, so that no caller tries to delete a null
  // handle.
  bool callerOwns = true;
  EXPECT_EQ(nullptr, QueryPtr<IBitmapFactoryWin>(bitmaps)->createHBITMAP(foreign, &callerOwns));
  EXPECT_FALSE(callerOwns);
  EXPECT_EQ(nullptr, QueryPtr<IBitmapFactoryWin>(bitmaps)->createHBITMAP(nullptr, &callerOwns));
}

TEST_F(GdiBitmaps, HBITMAPsAndIconsKeepTheirPixels) {
  IPtr<IGdiBitmap> source = make(2, 2);
  ASSERT_TRUE(source);
  source->fill(0xFF204060);
  IPtr<IBitmap> copy(QueryPtr<IBitmapFactoryWin>(bitmaps)->createBitmapFromHBITMAP(source->getHBITMAP()));
  ASSERT_TRUE(copy);
  // Only the colours are compared; the alpha byte is masked out on both sides.
  EXPECT_EQ(bgra(0x60, 0x40, 0x20, 0xFF) & 0xFFFFFF, pixelAt(copy, kLockPremultiplied, 1, 1) & 0xFFFFFF);

  // A 32-bit icon: its alpha channel survives.
  source->fill(0x80FF0000);
  HBITMAP mask = CreateBitmap(2, 2, 1, 1, nullptr);
  // CreateIconIndirect copies both bitmaps, so source keeps its handle and the mask is still the
  // test's to delete.
  ICONINFO info = {TRUE, 0, 0, mask, source->getHBITMAP()};
  HICON icon = CreateIconIndirect(&info);
  ASSERT_NE(nullptr, icon);
  IPtr<IBitmap> fromIcon(QueryPtr<IBitmapFactoryWin>(bitmaps)->createBitmapFromHICON(icon));
  // The icon goes before the pixels are read, so the new bitmap must hold its own.
  DestroyIcon(icon);
  DeleteObject(mask);
  ASSERT_TRUE(fromIcon);
  uint32 p = pixelAt(fromIcon, kLockPremultiplied, 0, 0);
  EXPECT_EQ(0x80u, p >> 24);
  EXPECT_EQ(nullptr, QueryPtr<IBitmapFactoryWin>(bitmaps)->createBitmapFromHICON(nullptr));
}

TEST_F(GdiBitmaps, ScreenCopiesAreOpaqueOnceValidated) {
  IPtr<IGdiBitmap> shot = QueryPtr<IGdiBitmap>(
      IPtr<IBitmap>(QueryPtr<IBitmapFactoryWin>(bitmaps)->createBitmapFromScreen({0, 0, 4, 3})));
  ASSERT_TRUE(shot);
  EXPECT_FALSE(shot->isAlphaValid());
  EXPECT_EQ(4, shot->getSize().width);
  EXPECT_EQ(nullptr, QueryPtr<IBitmapFactoryWin>(bitmaps)->createBitmapFromScreen({0, 0, 0, 3}));
}

TEST_F(GdiBitmaps, RectanglesCopyAndBadStreamsFail) {
  IPtr<IGdiBitmap> source = make(4, 4);
  ASSERT_TRUE(source);
  source->fill(0xFF00FF00);
  IPtr<IBitmap> part(QueryPtr<IBitmapFactory2>(bitmaps)->createBitmapFromRect(source, {1, 1, 2, 2}));
  ASSERT_TRUE(part);
  EXPECT_EQ(2, part->getSize().width);
  EXPECT_EQ(bgra(0, 0xFF, 0, 0xFF), pixelAt(part, kLockPremultiplied, 1, 1));
  IPtr<Core::MemoryStreamBase<>> junk(new Core::MemoryStreamBase<>);
  char text[] = "not an image at all, really";
  // The size includes the terminating zero of the text.
  junk->write(text, int32(sizeof(text)), nullptr);
  // Rewinds, so that decoding meets the junk and does not fail merely for standing at the end.
  junk->seek(0, IBStream::kSeekSet, nullptr);
  EXPECT_EQ(nullptr, bitmaps->createBitmapFromStream(junk));
  EXPECT_EQ(nullptr, bitmaps->createBitmapFromStream(nullptr));
  uint32 size[2] = {};
  EXPECT_EQ(E_NOTIMPL, QueryPtr<IBitmapFactory4>(bitmaps)->getImageSize(junk, size));
  IPtr<TestSupport::ObjectList> list(new TestSupport::ObjectList);
  EXPECT_EQ(S_OK, bitmaps->getCodecs(list));
  EXPECT_FALSE(list->objects.empty());
}

// A bitmap whose alpha means nothing (as a screen copy's) keeps its colours
// in a copy of a rectangle: the copy's alpha means nothing either.
TEST_F(GdiBitmaps, RectangleCopiesKeepAMeaninglessAlphaMeaningless) {
  IPtr<IGdiBitmap> source = makeWithoutAlpha(4, 4);
  ASSERT_TRUE(source);
  IPtr<IBitmap> part(QueryPtr<IBitmapFactory2>(bitmaps)->createBitmapFromRect(source, {1, 1, 2, 2}));
  ASSERT_TRUE(part);
  QueryPtr<IGdiBitmap> copy(part);
  ASSERT_TRUE(copy);
  EXPECT_FALSE(copy->isAlphaValid());
  // Even the straight read gives red 255 with alpha 0: while the flag is off the colour is not
  // divided by its alpha.
  EXPECT_EQ(bgra(0, 0, 0xFF, 0), pixelAt(part, 0, 1, 1));
  EXPECT_EQ(bgra(0, 0, 0xFF, 0), pixelAt(part, kLockPremultiplied, 1, 1));
  copy->validateAlpha();
  EXPECT_EQ(bgra(0, 0, 0xFF, 0xFF), pixelAt(part, kLockPremultiplied, 1, 1));
}

// Writing into a bitmap whose alpha means nothing gives it meaningful alpha:
// the pixels the writer leaves alone stay opaque, not transparent.
TEST_F(GdiBitmaps, WritingIntoABitmapWithoutAlphaKeepsUntouchedPixelsOpaque) {
  for (uint32 mode : {uint32(kLockWrite), uint32(kLockWrite | kLockPremultiplied)}) {
    IPtr<IGdiBitmap> bitmap = makeWithoutAlpha(2, 2);
    ASSERT_TRUE(bitmap);
    {
      IPtr<IBitmapPixelAccessor> rows(bitmap->lockPixels(mode));
      ASSERT_TRUE(rows);
      // Reads pixel (1, 1) while the lock is still open: the alpha has to be 255 before the writer
      // sees the rows, not only once the lock ends.
      uint32 seen;
      std::memcpy(&seen, rows->getRow(1) + 4, 4);
      EXPECT_EQ(bgra(0, 0, 0xFF, 0xFF), seen) << mode;
      // The same half-transparent blue in the form each mode expects, so both must store 128.
      const uint32 written = (mode & kLockPremultiplied) ? bgra(128, 0, 0, 128) : bgra(255, 0, 0, 128);
      std::memcpy(rows->getRow(0), &written, 4);
    }
    EXPECT_TRUE(bitmap->isAlphaValid());
    EXPECT_EQ(bgra(128, 0, 0, 128), pixelAt(bitmap, kLockPremultiplied, 0, 0)) << mode;
    EXPECT_EQ(bgra(0, 0, 0xFF, 0xFF), pixelAt(bitmap, kLockPremultiplied, 1, 1)) << mode;
  }
}

TEST_F(GdiBitmaps, DecodedImagesKeepAlphaOnlyWhenTheirFormatHasIt) {
  IPtr<IFactory2> gdiPlus(GdiPlusFactoryImpl::create());
  ASSERT_TRUE(gdiPlus);
  IPtr<IBitmap> source(gdiPlus->getBitmapFactory()->createBitmap({4, 4}));
  ASSERT_TRUE(source);
  {
    IPtr<IBitmapPixelAccessor> rows(source->lockPixels(kLockWrite));
    ASSERT_TRUE(rows);
    // Bytes B 0, G 0, R 255, A 128: straight red at half alpha. memcpy's count carries the zero
    // bytes along.
    for (uint32 y = 0; y < 4; ++y)
      for (uint32 x = 0; x < 4; ++x) std::memcpy(rows->getRow(y) + x * 4, "\x00\x00\xFF\x80", 4);
  }
  IPtr<TestSupport::ObjectList> list(new TestSupport::ObjectList);
  ASSERT_EQ(S_OK, bitmaps->getCodecs(list));
  struct Case {
    const wchar_t* extension;
    bool alpha;
  } cases[] = {{L"png", true}, {L"jpeg", false}};
  for (const Case& c : cases) {
    IPtr<IBitmapCodec> codec;
    // Finds the codec by extension, as the order of the list is not relied on. The search does not
    // stop at a hit, so the last match is kept.
    for (FUnknown* o : list->objects) {
      QueryPtr<IBitmapCodec> candidate(o);
      for (int32 i = 0; candidate && i < candidate->getExtensionCount(); ++i)
        if (std::wcscmp(candidate->getExtension(i), c.extension) == 0) codec = candidate;
    }
    ASSERT_TRUE(codec);
    IPtr<IBitmapEncoder> encoder(codec->createEncoder());
    ASSERT_TRUE(encoder);
    IPtr<Core::MemoryStreamBase<>> stream(new Core::MemoryStreamBase<>);
    ASSERT_EQ(S_OK, encoder->addFrame(source, nullptr));
    ASSERT_EQ(S_OK, encoder->commit(stream));
    // The encoder has just written the stream; decoding has to start at its beginning.
    stream->seek(0, IBStream::kSeekSet, nullptr);
    IPtr<IGdiBitmap> decoded = QueryPtr<IGdiBitmap>(IPtr<IBitmap>(bitmaps->createBitmapFromStream(stream)));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(c.alpha, decoded->isAlphaValid());
    EXPECT_EQ(4, decoded->getSize().width);
  }
}
