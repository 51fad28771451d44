/*
 * Tests the bitmap side of the GDI+ factory: creating, locking, encoding and decoding bitmaps, and
 * converting them to and from HBITMAP. Most tests write a fixed 3 by 2 image, send it through a
 * codec into a memory stream and read the decoded pixels back. One translucent pixel in that image
 * tells straight from premultiplied alpha, as opaque pixels are the same in both forms. Bitmap
 * classes defined further down stand for other back ends and show how the encoder treats frames
 * that are not GDI+ bitmaps.
 */
#include "foundation/memorystream.h"
#include "foundation/streamwrapper.h"
#include "graphics/gdiplus/gdiplus_factory.h"
#include "graphics/gdiplus/gdiplus_image_encoder.h"
#include "graphics/gdiplus/gdiplus_native_bitmap.h"
#include "graphics/gdiplus/igdiplus_bitmap.h"
#include "graphics/interfaces/bitmap.h"
#include "graphics/interfaces/codec.h"
#include "graphics/interfaces/graphicstypes.h"
#include "tests/support/host_objects.h"
#include "tests/support/process_memory.h"

#include <gdiplus.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace Malvor;
using namespace Malvor::Graphics;
using Stream = Core::MemoryStreamBase<>;

namespace {

// Straight-alpha BGRA test pixels: opaque colours and one half-transparent.
const uint32 kPixels[2][3] = {{0xFFFF0000, 0xFF00FF00, 0xFF0000FF}, {0x80FF8040, 0xFFFFFFFF, 0xFF000000}};

// Scales each colour channel by alpha, rounded to nearest, and keeps alpha. For 0x80FF8040 alpha
// is 128: red (255 * 128 + 127) / 255 = 128, green 64 and blue 32, which gives 0x80804020. With
// alpha 255 the pixel is unchanged.
uint32 premultiply(uint32 p) {
  uint32 a = p >> 24;
  auto ch = [&](int shift) { return (((p >> shift) & 0xFF) * a + 127) / 255; };
  return a << 24 | ch(16) << 16 | ch(8) << 8 | ch(0);
}

class GdiPlusBitmaps : public ::testing::Test {
 protected:
  void SetUp() override {
    factory = GdiPlusFactoryImpl::create();
    ASSERT_TRUE(factory);
    bitmaps = factory->getBitmapFactory();
    ASSERT_NE(nullptr, bitmaps);
  }

  // Returns null if the bitmap cannot be created. EXPECT is used because the ASSERT macros need a
  // function that returns void. The write lock ends when rows goes out of scope, so callers
  // receive an unlocked bitmap.
  IPtr<IBitmap> makeTestBitmap() {
    IPtr<IBitmap> bitmap(bitmaps->createBitmap({3, 2}));
    EXPECT_TRUE(bitmap);
    if (!bitmap) return bitmap;
    IPtr<IBitmapPixelAccessor> rows(bitmap->lockPixels(kLockWrite));
    EXPECT_TRUE(rows);
    // Copied row by row, because rows may lie further apart than their 12 bytes of pixels.
    for (uint32 y = 0; y < 2; ++y) std::memcpy(rows->getRow(y), kPixels[y], sizeof(kPixels[y]));
    return bitmap;
  }

  // Collects the pixels row by row in the form that mode asks for: 0 gives straight alpha,
  // kLockPremultiplied premultiplied. A failed lock gives an empty vector, so callers check the
  // size before they index it.
  static std::vector<uint32> readPixels(IBitmap* bitmap, uint32 mode) {
    std::vector<uint32> out;
    IPtr<IBitmapPixelAccessor> rows(bitmap->lockPixels(mode));
    if (!rows) return out;
    EXPECT_EQ(kPixelFormatBGRA, rows->getPixelFormat());
    Geometry::VSize<double> size = bitmap->getSize();
    for (uint32 y = 0; y < uint32(size.height); ++y) {
      const uint8* row = rows->getRow(y);
      for (uint32 x = 0; x < uint32(size.width); ++x) {
        uint32 v;
        std::memcpy(&v, row + x * 4, 4);
        out.push_back(v);
      }
    }
    // One row past the end must give null, not a pointer beyond the pixels.
    EXPECT_EQ(nullptr, rows->getRow(uint32(size.height)));
    return out;
  }

  // Returns the first codec that lists the extension, compared exactly and without a dot, or null
  // if there is none. Listed objects that are not bitmap codecs are skipped.
  IPtr<IBitmapCodec> codecFor(const wchar_t* extension) {
    IPtr<TestSupport::ObjectList> list(new TestSupport::ObjectList);
    EXPECT_EQ(S_OK, bitmaps->getCodecs(list));
    for (FUnknown* o : list->objects) {
      QueryPtr<IBitmapCodec> codec(o);
      for (int32 i = 0; codec && i < codec->getExtensionCount(); ++i)
        if (std::wcscmp(codec->getExtension(i), extension) == 0) return codec;
    }
    return {};
  }

  // Finds a codec by extension, adds the frames in order and commits them to a new stream. Without
  // an encoder the stream comes back empty rather than null. The frames are plain pointers, so the
  // caller must hold them during the call.
  IPtr<Stream> encode(const wchar_t* extension, std::vector<IBitmap*> frames) {
    IPtr<IBitmapCodec> codec = codecFor(extension);
    EXPECT_TRUE(codec);
    IPtr<IBitmapEncoder> encoder(codec ? codec->createEncoder() : nullptr);
    EXPECT_TRUE(encoder);
    IPtr<Stream> stream(new Stream);
    if (!encoder) return stream;
    for (IBitmap* frame : frames) EXPECT_EQ(S_OK, encoder->addFrame(frame, nullptr));
    EXPECT_EQ(S_OK, encoder->commit(stream));
    // Writing leaves the position at the end; a decoder has to start at the first byte.
    stream->seek(0, IBStream::kSeekSet, nullptr);
    return stream;
  }

  IPtr<IFactory2> factory;
  IBitmapFactory* bitmaps = nullptr;
};

// Lists the test image row by row, so index 3 is the translucent pixel, the first of the second
// row.
std::vector<uint32> expectedStraight() {
  return {kPixels[0][0], kPixels[0][1], kPixels[0][2], kPixels[1][0], kPixels[1][1], kPixels[1][2]};
}

}  // namespace

TEST_F(GdiPlusBitmaps, LocksHandOutStraightOrPremultipliedPixels) {
  IPtr<IBitmap> bitmap = makeTestBitmap();
  ASSERT_TRUE(bitmap);
  Geometry::VSize<double> size = bitmap->getSize();
  EXPECT_EQ(3, size.width);
  EXPECT_EQ(2, size.height);
  EXPECT_EQ(expectedStraight(), readPixels(bitmap, 0));
  std::vector<uint32> premultiplied = readPixels(bitmap, kLockPremultiplied);
  ASSERT_EQ(6u, premultiplied.size());
  EXPECT_EQ(kPixels[0][0], premultiplied[0]);
  // Blue 0x40 at alpha 0x80 becomes 32. A difference of 1 is allowed, since rounding may go either
  // way.
  EXPECT_NEAR(double(premultiply(kPixels[1][0]) & 0xFF), double(premultiplied[3] & 0xFF), 1);
  EXPECT_EQ(0x80u, premultiplied[3] >> 24);
}

TEST_F(GdiPlusBitmaps, TheAccessorKeepsItsBitmapAlive) {
  IPtr<IBitmap> bitmap = makeTestBitmap();
  IPtr<IBitmapPixelAccessor> rows(bitmap->lockPixels(0));
  ASSERT_TRUE(rows);
  // The accessor is now the only holder, so the row read below is valid only if it keeps a
  // reference to the bitmap.
  bitmap.reset();
  uint32 first;
  std::memcpy(&first, rows->getRow(0), 4);
  EXPECT_EQ(kPixels[0][0], first);
}

TEST_F(GdiPlusBitmaps, CodecListHasOneCodecPerFormat) {
  EXPECT_EQ(E_INVALIDARG, bitmaps->getCodecs(nullptr));
  IPtr<IBitmapCodec> png = codecFor(L"png");
  ASSERT_TRUE(png);
  EXPECT_TRUE(png->isDecoder());
  EXPECT_TRUE(png->isEncoder());
  EXPECT_EQ(nullptr, png->getExtension(png->getExtensionCount()));
  EXPECT_EQ(nullptr, png->getExtension(-1));
  IPtr<IBitmapCodec> jpeg = codecFor(L"jpeg");
  ASSERT_TRUE(jpeg);
  EXPECT_NE(static_cast<IBitmapCodec*>(png.get()), jpeg.get());
  bool hasJpg = false;
  // Extensions of one format belong to one codec: the codec found as "jpeg" must list "jpg" too.
  for (int32 i = 0; i < jpeg->getExtensionCount(); ++i) hasJpg |= std::wcscmp(jpeg->getExtension(i), L"jpg") == 0;
  EXPECT_TRUE(hasJpg);

  IPtr<TestSupport::ObjectList> list(new TestSupport::ObjectList);
  ASSERT_EQ(S_OK, bitmaps->getCodecs(list));
  int pngCodecs = 0;
  for (FUnknown* o : list->objects) {
    QueryPtr<IBitmapCodec> codec(o);
    ASSERT_TRUE(codec);
    // Counts over the whole list, because codecFor stops at the first match and would not notice a
    // second PNG codec.
    for (int32 i = 0; i < codec->getExtensionCount(); ++i) pngCodecs += std::wcscmp(codec->getExtension(i), L"png") == 0;
    if (!codec->isEncoder()) EXPECT_EQ(nullptr, codec->createEncoder());
  }
  EXPECT_EQ(1, pngCodecs);
}

TEST_F(GdiPlusBitmaps, PngRoundTripKeepsStraightPixels) {
  IPtr<IBitmap> bitmap = makeTestBitmap();
  IPtr<Stream> png = encode(L"png", {bitmap.get()});
  // Must stop the test on failure, as the comparison below reads the first four bytes of the
  // stream.
  ASSERT_GT(png->size(), 8u);
  EXPECT_EQ(0, std::memcmp(png->data(), "\x89PNG", 4));
  IPtr<IBitmap> decoded(bitmaps->createBitmapFromStream(png));
  ASSERT_TRUE(decoded);
  std::vector<uint32> pixels = readPixels(decoded, 0);
  ASSERT_EQ(6u, pixels.size());
  for (size_t i = 0; i < 6; ++i) {
    if (i == 3) {  // half transparent: channels may round through premultiplication
      EXPECT_EQ(expectedStraight()[i] >> 24, pixels[i] >> 24);
      for (int shift : {0, 8, 16})
        EXPECT_NEAR(double((expectedStraight()[i] >> shift) & 0xFF), double((pixels[i] >> shift) & 0xFF), 2);
    } else {
      EXPECT_EQ(expectedStraight()[i], pixels[i]) << i;
    }
  }
}

TEST_F(GdiPlusBitmaps, AFileLoadsPremultipliedAndAStreamKeepsStraightAlpha) {
  IPtr<IBitmap> bitmap = makeTestBitmap();
  IPtr<Stream> png = encode(L"png", {bitmap.get()});
  wchar_t dir[MAX_PATH], file[MAX_PATH];
  ASSERT_NE(0u, GetTempPathW(MAX_PATH, dir));
  // With 0 as its number GetTempFileNameW picks a unique name and creates the file, so
  // CREATE_ALWAYS below opens an existing one.
  ASSERT_NE(0u, GetTempFileNameW(dir, L"dlp", 0, file));
  HANDLE h = CreateFileW(file, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, h);
  DWORD written = 0;
  WriteFile(h, png->data(), DWORD(png->size()), &written, nullptr);
  CloseHandle(h);

  IPtr<TestSupport::FilePath> path(new TestSupport::FilePath(file));
  IPtr<IBitmap> fromFile(bitmaps->createBitmapFromFile(path));
  IPtr<IBitmap> fromStream(bitmaps->createBitmapFromStream(png));
  // Deleted ahead of the assertions, which leave the test on failure and would otherwise skip this
  // step.
  DeleteFileW(file);
  ASSERT_TRUE(fromFile);
  ASSERT_TRUE(fromStream);
  // How each one keeps its pixels.
  auto storedFormat = [](IBitmap* b) {
    // Stays 0 if the bitmap has no GDI+ interface, which matches neither of the expected formats.
    Gdiplus::PixelFormat format = 0;
    QueryPtr<IGdiPlusBitmap> native(b);
    if (native) Gdiplus::DllExports::GdipGetImagePixelFormat(native->getGdiplusBitmap()->get(), &format);
    return format;
  };
  EXPECT_EQ(PixelFormat32bppPARGB, storedFormat(fromFile));
  EXPECT_EQ(PixelFormat32bppARGB, storedFormat(fromStream));
  // Either way a lock hands out the pixels in the form asked for, the
  // translucent one included (within the rounding of premultiplication).
  for (uint32 mode : {0u, uint32(kLockPremultiplied)}) {
    SCOPED_TRACE(mode);
    std::vector<uint32> a = readPixels(fromFile, mode), b = readPixels(fromStream, mode);
    ASSERT_EQ(6u, a.size());
    ASSERT_EQ(6u, b.size());
    // The opaque pixels are the same in both modes, so the straight values serve for each. Index 3
    // is compared separately with a tolerance.
    for (size_t i : {0, 1, 2, 4, 5}) {
      EXPECT_EQ(expectedStraight()[i], a[i]) << i;
      EXPECT_EQ(expectedStraight()[i], b[i]) << i;
    }
    const uint32 translucent = mode ? premultiply(kPixels[1][0]) : kPixels[1][0];
    for (uint32 p : {a[3], b[3]}) {
      EXPECT_EQ(translucent >> 24, p >> 24);
      for (int shift : {0, 8, 16})
        EXPECT_NEAR(double((translucent >> shift) & 0xFF), double((p >> shift) & 0xFF), 2) << shift;
    }
  }

  IPtr<TestSupport::FilePath> missing(new TestSupport::FilePath(std::wstring(file) + L".missing"));
  EXPECT_EQ(nullptr, bitmaps->createBitmapFromFile(missing));
  EXPECT_EQ(nullptr, bitmaps->createBitmapFromFile(nullptr));
}

TEST_F(GdiPlusBitmaps, CorruptStreamGivesNull) {
  IPtr<Stream> junk(new Stream);
  // The PNG signature is correct, so the data has to be refused for what follows it. The rest of
  // the array is zero.
  char bytes[64] = "\x89PNG\r\n\x1a\n garbage that is no image";
  junk->write(bytes, sizeof(bytes), nullptr);
  junk->seek(0, IBStream::kSeekSet, nullptr);
  EXPECT_EQ(nullptr, bitmaps->createBitmapFromStream(junk));
  EXPECT_EQ(nullptr, bitmaps->createBitmapFromStream(nullptr));
}

TEST_F(GdiPlusBitmaps, TwoFramesMakeATwoPageTiff) {
  IPtr<IBitmap> a = makeTestBitmap(), b = makeTestBitmap();
  IPtr<Stream> tiff = encode(L"tiff", {a.get(), b.get()});
  ASSERT_GT(tiff->size(), 8u);
  // GDI+ may read from the stream as long as the image exists, so the wrapper is released only
  // after the image is disposed.
  IStream* wrapper = new IStreamWrapper(tiff);
  Gdiplus::GpImage* image = nullptr;
  ASSERT_EQ(Gdiplus::Ok, Gdiplus::DllExports::GdipLoadImageFromStream(wrapper, &image));
  // GDI+ counts the pages of a TIFF under the page dimension.
  GUID page = Gdiplus::FrameDimensionPage;
  UINT frames = 0;
  EXPECT_EQ(Gdiplus::Ok, Gdiplus::DllExports::GdipImageGetFrameCount(image, &page, &frames));
  EXPECT_EQ(2u, frames);
  Gdiplus::DllExports::GdipDisposeImage(image);
  wrapper->Release();
}

TEST_F(GdiPlusBitmaps, CommitWithoutFramesWritesNothing) {
  IPtr<IBitmapCodec> png = codecFor(L"png");
  ASSERT_TRUE(png);
  IPtr<IBitmapEncoder> encoder(png->createEncoder());
  IPtr<Stream> stream(new Stream);
  EXPECT_EQ(E_FAIL, encoder->commit(stream));
  EXPECT_EQ(0u, stream->size());
  EXPECT_EQ(E_NOTIMPL, encoder->reservedSlot3());
  EXPECT_EQ(E_INVALIDARG, encoder->addFrame(nullptr, nullptr));
}

namespace {
// A bitmap of another back end: BGRA rows in memory, handed out
// premultiplied or straight as the lock asks, with one translucent pixel.
class ForeignBitmap : public FUnknownImpl::ImplementsImpl<QueryInterfaceEnd<RefCounted>, Directly<IBitmap>> {
 public:
  // Holds its own copy of the pixels, so it stays usable without the bitmap, and writes to it do
  // not reach the bitmap.
  class Rows : public FUnknownImpl::ImplementsImpl<QueryInterfaceEnd<RefCounted>, Directly<IBitmapPixelAccessor>> {
   public:
    explicit Rows(const uint32* p) { std::memcpy(pixels, p, sizeof pixels); }
    int32 getPixelFormat() override { return kPixelFormatBGRA; }
    uint32 getRowBytes() override { return 12; }
    // The image has rows 0 and 1 of three pixels each; a higher y gives null.
    uint8* getRow(uint32 y) override { return y < 2 ? reinterpret_cast<uint8*>(pixels + y * 3) : nullptr; }
    uint32 pixels[6];
  };
  Geometry::VSize<double>* getSize(Geometry::VSize<double>* r) override {
    *r = {3, 2};
    return r;
  }
  IBitmapPixelAccessor* lockPixels(uint32 mode) override {
    modes.push_back(mode);
    uint32 out[6];
    for (int i = 0; i < 6; ++i) out[i] = (mode & kLockPremultiplied) ? premultiply(straight[i]) : straight[i];
    return new Rows(out);
  }
  const uint32 straight[6] = {0xFFFF0000, 0xFF00FF00, 0x80FF8040, 0xFF102030, 0xFFFFFFFF, 0xFF000000};
  // The mode of every lock in call order, so a test can see both how often and in what form the
  // pixels were taken.
  std::vector<uint32> modes;
};
}  // namespace

TEST_F(GdiPlusBitmaps, ForeignFramesAreCopied) {
  IPtr<ForeignBitmap> foreign(new ForeignBitmap);
  IPtr<Stream> png = encode(L"png", {foreign.get()});
  // The frame's pixels were taken premultiplied, read only.
  EXPECT_EQ(std::vector<uint32>{uint32(kLockPremultiplied)}, foreign->modes);
  IPtr<IBitmap> decoded(bitmaps->createBitmapFromStream(png));
  ASSERT_TRUE(decoded);
  std::vector<uint32> pixels = readPixels(decoded, 0);
  ASSERT_EQ(6u, pixels.size());
  for (size_t i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    const uint32 want = foreign->straight[i];
    EXPECT_EQ(want >> 24, pixels[i] >> 24);
    // Premultiplying in 8 bits loses precision. Blue 64 at alpha 128 is stored as 32, and 32 * 255
    // / 128 is 63.75, so the result may be off by one or so.
    for (int shift : {0, 8, 16})
      EXPECT_NEAR(double((want >> shift) & 0xFF), double((pixels[i] >> shift) & 0xFF), 2) << shift;
  }
}

namespace {
// A bitmap of another back end that claims a size no bitmap holds, every
// row the same buffer.
class ClaimedHugeBitmap : public FUnknownImpl::ImplementsImpl<QueryInterfaceEnd<RefCounted>, Directly<IBitmap>> {
 public:
  // The smallest such square: 23171 squared is 536895241, above 536870911, while 23170 squared is
  // 536848900. At 4 bytes a pixel it is also just over 2 GiB.
  static constexpr uint32 kSide = 23171;  // 23171 x 23171 is past 2^29 - 1 pixels
  class Rows : public FUnknownImpl::ImplementsImpl<QueryInterfaceEnd<RefCounted>, Directly<IBitmapPixelAccessor>> {
   public:
    int32 getPixelFormat() override { return kPixelFormatBGRA; }
    uint32 getRowBytes() override { return kSide * 4; }
    uint8* getRow(uint32 y) override { return y < kSide ? row.data() : nullptr; }
    // One buffer of 92684 bytes serves for every row, so the claimed size costs next to no memory.
    std::vector<uint8> row = std::vector<uint8>(kSide * 4, 0x7F);
  };
  Geometry::VSize<double>* getSize(Geometry::VSize<double>* r) override {
    *r = {double(kSide), double(kSide)};
    return r;
  }
  IBitmapPixelAccessor* lockPixels(uint32) override { return new Rows; }
};
}  // namespace

// The copy of a foreign frame is made only for a size a bitmap holds.
TEST_F(GdiPlusBitmaps, AForeignFrameOfTooManyPixelsIsRefusedBeforeItIsCopied) {
  IPtr<IBitmapCodec> png = codecFor(L"png");
  ASSERT_TRUE(png);
  IPtr<IBitmapEncoder> encoder(png->createEncoder());
  ASSERT_TRUE(encoder);
  IPtr<ClaimedHugeBitmap> huge(new ClaimedHugeBitmap);
  // Taken after the bitmap is built, so that only addFrame is measured. A full copy would need
  // about 2 GiB, far over the 512 MiB allowed below.
  const uint64_t peak = TestSupport::peakAddressSpaceBytes();
  ASSERT_GT(peak, 0u);
  EXPECT_EQ(E_INVALIDARG, encoder->addFrame(huge, nullptr));
  EXPECT_LT(TestSupport::peakAddressSpaceBytes(), peak + (512ull << 20));
  IPtr<ForeignBitmap> sound(new ForeignBitmap);
  // A refused frame leaves the encoder usable: the same one still accepts a valid frame.
  EXPECT_EQ(S_OK, encoder->addFrame(sound, nullptr));
}

TEST_F(GdiPlusBitmaps, HandlesAndSizes) {
  EXPECT_EQ(nullptr, bitmaps->createBitmap({0, 5}));
  // A width under one pixel is refused just like zero and negative ones.
  EXPECT_EQ(nullptr, bitmaps->createBitmap({0.5, 5}));
  EXPECT_EQ(nullptr, bitmaps->createBitmap({-1, 5}));
  IPtr<IBitmap> bitmap = makeTestBitmap();
  QueryPtr<IBitmapFactoryWin> win(bitmaps);
  ASSERT_TRUE(win);
  bool owns = false;
  HBITMAP handle = win->createHBITMAP(bitmap, &owns);
  ASSERT_NE(nullptr, handle);
  // A true value means the handle belongs to the caller, which is why the test deletes it below.
  EXPECT_TRUE(owns);
  IPtr<IBitmap> back(win->createBitmapFromHBITMAP(handle));
  ASSERT_TRUE(back);
  EXPECT_EQ(3, back->getSize().width);
  DeleteObject(handle);
  IPtr<ForeignBitmap> foreign(new ForeignBitmap);
  // Set back to false, so that the check below does not see the true left by the first call.
  owns = false;
  EXPECT_EQ(nullptr, win->createHBITMAP(foreign, &owns));
  EXPECT_FALSE(owns);
  // A GDI+ bitmap has no HBITMAP of its own to hand out; createHBITMAP above makes a separate one.
  EXPECT_EQ(nullptr, QueryPtr<IWinBitmap>(bitmap)->getHBITMAP());
}
