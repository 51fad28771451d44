// The WIC bitmap factory: bitmaps from memory, packed DIBs, GDI handles,
// resources and rectangles of other bitmaps, and conversions between them.
#include "graphics/d2d/wic_bitmap.h"
#include "tests/graphics/d2d/refusing_wic_factory.h"
#include "tests/graphics/d2d/wic_fixture.h"

#include <cmath>
#include <cstring>
#include <limits>

using namespace Malvor;
using namespace Malvor::Graphics;
using namespace Malvor::TestSupport;

namespace {

using WICBitmapFactoryTest = WICTest;

// What logRelease has seen. calls at 0 means the callback has not run, and pixels and size hold
// the arguments of its latest run.
struct ReleaseLog {
  int calls = 0;
  uint8* pixels = nullptr;
  int64 size = 0;
};

// Passed to createBitmapFromMemory together with a ReleaseLog as context, which must live until
// the bitmap is gone. It only takes notes and does not free the pixels, so the buffer stays with
// the test.
void logRelease(uint8* pixels, int64 size, void* context) {
  auto* log = static_cast<ReleaseLog*>(context);
  ++log->calls;
  log->pixels = pixels;
  log->size = size;
}

// Gives a borrowed pointer: the reference that queryInterface added is dropped at once, so callers
// must not release it. The answer is null when the interface is not supported.
IBitmapFactory3* memoryFactory(IBitmapFactory* factory) {
  void* part = nullptr;
  if (factory->queryInterface(fuidData(IBitmapFactory3::iid), &part) != S_OK) return nullptr;
  static_cast<FUnknown*>(part)->release();  // the factory outlives every use in a test
  return static_cast<IBitmapFactory3*>(part);
}

TEST_F(WICBitmapFactoryTest, AnswersItsInterfacesInOrder) {
  QueryPtr<IBitmapFactoryWin2> main(factory);
  ASSERT_TRUE(main);
  // The main interface has the same address as the fixture's factory pointer. Other tests here
  // reach it with a plain static_cast.
  EXPECT_EQ(static_cast<void*>(main.get()), static_cast<void*>(factory));
  void* part = nullptr;
  ASSERT_EQ(factory->queryInterface(fuidData(FUnknown::iid), &part), S_OK);
  // Asking for FUnknown must lead to the same address, since that is how two pointers are known to
  // belong to one object.
  EXPECT_EQ(part, static_cast<void*>(main.get()));
  // part is a raw pointer, so the reference from queryInterface is given back by hand; the
  // QueryPtr objects do this themselves.
  static_cast<FUnknown*>(part)->release();
  EXPECT_TRUE(QueryPtr<IBitmapFactory2>(factory));
  EXPECT_TRUE(QueryPtr<IBitmapFactory3>(factory));
  EXPECT_TRUE(QueryPtr<IBitmapFactory4>(factory));
  EXPECT_TRUE(QueryPtr<IBitmapFactoryWin>(factory));
  EXPECT_FALSE(QueryPtr<IBitmap>(factory));
  EXPECT_EQ(memoryFactory(factory)->getPreferredPixelFormat(), kPixelFormatBGRA);
}

TEST_F(WICBitmapFactoryTest, CreateBitmapRefusesSizesWICCannotTake) {
  // Fractions are cut off and not rounded: 7.9 becomes 7, not 8, and 3.2 becomes 3.
  IPtr<IBitmap> good(factory->createBitmap({7.9, 3.2}));
  ASSERT_TRUE(good);
  Geometry::VSize<double> size = good->getSize();
  EXPECT_EQ(size.width, 7);
  EXPECT_EQ(size.height, 3);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // A negative width, a negative height, a width that is no number and a height beyond any 32-bit
  // integer. NaN needs its own case because every ordered comparison with it is false, so a check
  // for sizes below zero lets it through.
  const Geometry::VSize<double> refused[] = {{-1, 4}, {4, -1}, {nan, 4}, {4, 1e300}};
  for (const auto& s : refused) EXPECT_EQ(factory->createBitmap(s), nullptr) << s.width << " x " << s.height;
  // The rectangle itself is a proper one; taking a bitmap from the screen gives null all the same.
  EXPECT_EQ(QueryPtr<IBitmapFactoryWin>(factory)->createBitmapFromScreen({0, 0, 10, 10}), nullptr);
}

TEST_F(WICBitmapFactoryTest, MemoryPixelsAreReorderedInPlaceAndReleasedWithTheBitmap) {
  // Each case stores the same colour in a different byte order, so one expected result serves them
  // all.
  struct Case {
    uint32 format;
    uint8 caller[4];  // one pixel B=0x11 G=0x22 R=0x33 A=0xFF in the caller's order
  };
  const Case cases[] = {
      {0, {0xFF, 0x33, 0x22, 0x11}},
      {1, {0x33, 0x22, 0x11, 0xFF}},
      {2, {0xFF, 0x11, 0x22, 0x33}},
      {3, {0x11, 0x22, 0x33, 0xFF}},
  };
  for (const Case& c : cases) {
    auto* pixels = static_cast<uint8*>(malloc(8));
    std::memcpy(pixels, c.caller, 4);
    // The second pixel repeats the first, so the check on pixel 1 below shows that the conversion
    // goes on past the first one.
    std::memcpy(pixels + 4, c.caller, 4);
    PixelDescription desc;
    desc.width = 2;
    desc.height = 1;
    desc.rowBytes = 8;
    desc.pixelFormat = c.format;
    ReleaseLog log;
    IBitmap* bitmap = memoryFactory(factory)->createBitmapFromMemory(&desc, pixels, 8, logRelease, &log);
    ASSERT_NE(bitmap, nullptr) << "format " << c.format;
    const uint8 bgra[4] = {0x11, 0x22, 0x33, 0xFF};
    // Looks at the caller's own buffer, which must have been rewritten to B, G, R, A. The next
    // check reads through the bitmap: the bytes 11 22 33 FF form 0xFF332211 as a little-endian
    // number.
    EXPECT_EQ(std::memcmp(pixels, bgra, 4), 0) << "format " << c.format;
    EXPECT_EQ(readPixels(bitmap, 0)[1], 0xFF332211u) << "format " << c.format;
    EXPECT_EQ(log.calls, 0);
    // A result of 0 means this was the last reference. The callback must run then, once, with the
    // pointer and size that were passed in, and not before.
    EXPECT_EQ(bitmap->release(), 0u);
    EXPECT_EQ(log.calls, 1);
    EXPECT_EQ(log.pixels, pixels);
    EXPECT_EQ(log.size, 8);
    // The callback only logs, so the test frees what it allocated, after the bitmap has stopped
    // using it.
    free(pixels);
  }
}

TEST_F(WICBitmapFactoryTest, MemoryAlphaFlagChoosesPremultipliedPixels) {
  uint32 pixel = 0x80800000;  // premultiplied half-transparent red
  PixelDescription desc;
  desc.width = desc.height = 1;
  desc.rowBytes = 4;
  desc.pixelFormat = kPixelFormatBGRA;
  desc.alphaFlag = 1;
  ReleaseLog log;
  // bitmap is declared after pixel and log and is therefore destroyed before them, so the release
  // callback still finds both.
  IPtr<IBitmap> bitmap(
      memoryFactory(factory)->createBitmapFromMemory(&desc, reinterpret_cast<uint8*>(&pixel), 4, logRelease, &log));
  ASSERT_TRUE(bitmap);
  // Reading with no flags gives pixels that are not premultiplied: red 0x80 divided by alpha 0x80
  // gives the full 0xFF, while alpha stays 0x80.
  EXPECT_EQ(readPixels(bitmap, 0)[0], 0x80FF0000u);
}

TEST_F(WICBitmapFactoryTest, MemoryDescriptionsThatDoNotFitAreRefusedAndNothingIsReleased) {
  struct Case {
    const char* what;
    uint32 width, height, rowBytes;
    int64 size;
  };
  // Four pixels take 16 bytes, more than a row of 12. Three rows of 16 need 48 bytes, not 47. With
  // rows of 20 the last one ends at 2 * 20 + 16 = 56, and 55 are given. Row 0x10000 starts at
  // 0x10000 * 0x10000, which is 0 in 32 bits and would seem to fit. The size of 2^32 would hold
  // its single pixel but does not fit in 32 bits itself.
  const Case cases[] = {
      {"rows shorter than the pixels", 4, 2, 12, 64},
      {"one row too many", 4, 3, 16, 47},
      {"the last row one byte short", 4, 3, 20, 40 + 15},
      {"rows whose offsets wrap in 32 bits", 1, 0x10001, 0x10000, 64},
      {"a size beyond 32 bits", 1, 1, 4, int64(1) << 32},
      {"a negative size", 1, 1, 4, -4},
      {"an empty buffer", 1, 1, 4, 0},
  };
  // Some cases claim more than these 64 bytes, so the refusal has to come from the description
  // alone, before the pixels are used.
  uint8 buffer[64] = {};
  for (const Case& c : cases) {
    PixelDescription desc;
    desc.width = c.width;
    desc.height = c.height;
    desc.rowBytes = c.rowBytes;
    desc.pixelFormat = kPixelFormatARGB;
    ReleaseLog log;
    EXPECT_EQ(memoryFactory(factory)->createBitmapFromMemory(&desc, buffer, c.size, logRelease, &log), nullptr)
        << c.what;
    // After a refusal the pixels still belong to the caller. Running the callback would make a
    // caller that frees its buffer on failure free it twice.
    EXPECT_EQ(log.calls, 0) << c.what;
  }
  ReleaseLog log;
  EXPECT_EQ(memoryFactory(factory)->createBitmapFromMemory(nullptr, buffer, 64, logRelease, &log), nullptr);
  EXPECT_EQ(log.calls, 0);
}

// WIC refusing the copy, after the description was accepted: the answer is
// null and the caller's pixels are as they came, in every byte order.
TEST_F(WICBitmapFactoryTest, MemoryRefusedByWICLeavesTheBufferUntouched) {
  RefusingWICFactory refusing;
  // The new factory takes references to refusing, which is declared first and so outlives it.
  IBitmapFactory* starved = WICBitmapFactory::create(&refusing);
  ASSERT_NE(starved, nullptr);
  // Eight different values, so that any exchange of bytes shows up in the comparison.
  const uint8 caller[8] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};
  for (uint32 format : {0u, 1u, 2u, 3u}) {
    uint8 pixels[8];
    std::memcpy(pixels, caller, 8);
    PixelDescription desc;
    desc.width = 2;
    desc.height = 1;
    desc.rowBytes = 8;
    desc.pixelFormat = format;
    ReleaseLog log;
    EXPECT_EQ(memoryFactory(starved)->createBitmapFromMemory(&desc, pixels, 8, logRelease, &log), nullptr);
    EXPECT_EQ(std::memcmp(pixels, caller, 8), 0) << "format " << format;
    EXPECT_EQ(log.calls, 0) << "format " << format;
  }
  // One call for each of the four formats proves that WIC made the refusal and not the check of
  // the description.
  EXPECT_EQ(refusing.memoryCopiesRefused, 4);
  EXPECT_EQ(starved->release(), 0u);
  // Only the owner's reference is left, so neither the failed creations nor the factory kept one.
  EXPECT_EQ(refusing.referenceCount(), 1u);
}

// The buffer ends right before a page that may not be touched: a
// description that reaches past the buffer must be refused before any byte
// past it is reordered or read.
TEST_F(WICBitmapFactoryTest, MemoryDescriptionThatDoesNotFitNeverTouchesMemoryPastTheBuffer) {
  SYSTEM_INFO system;
  GetSystemInfo(&system);
  // Protection applies to whole pages, so the page size has to be asked for before the block can
  // be laid out.
  const uint32 page = system.dwPageSize;
  auto* block = static_cast<uint8*>(VirtualAlloc(nullptr, 2 * page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
  ASSERT_NE(block, nullptr);
  DWORD old;
  // Any read or write in the second page now faults, which turns a single byte too far into a
  // crash of the test.
  ASSERT_TRUE(VirtualProtect(block + page, page, PAGE_NOACCESS, &old));
  const uint32 width = 8, height = 4, rowBytes = width * 4;
  const int64 size = int64(rowBytes) * height;
  // 4 rows of 32 bytes are 128 bytes, placed so that the last of them is the last byte of the
  // first page.
  uint8* pixels = block + page - size;
  std::memset(pixels, 0x7F, size_t(size));

  PixelDescription desc;
  desc.width = width;
  // Five rows need 160 bytes where 128 exist, so the whole fifth row would lie in the protected
  // page.
  desc.height = height + 1;
  desc.rowBytes = rowBytes;
  desc.pixelFormat = kPixelFormatARGB;
  ReleaseLog log;
  EXPECT_EQ(memoryFactory(factory)->createBitmapFromMemory(&desc, pixels, size, logRelease, &log), nullptr);
  desc.height = height;
  // Four rows again, but 36 bytes apart: the last one starts at 108 and ends at 140, which is 12
  // bytes too far.
  desc.rowBytes = rowBytes + 4;
  EXPECT_EQ(memoryFactory(factory)->createBitmapFromMemory(&desc, pixels, size, logRelease, &log), nullptr);
  EXPECT_EQ(log.calls, 0);

  // The same buffer described as it is works up to its last byte.
  desc.rowBytes = rowBytes;
  IBitmap* fits = memoryFactory(factory)->createBitmapFromMemory(&desc, pixels, size, logRelease, &log);
  ASSERT_NE(fits, nullptr);
  // With all bytes alike the value is the same in every byte order. The last pixel shows that the
  // end of the buffer was reached.
  EXPECT_EQ(readPixels(fits, 0).back(), 0x7F7F7F7Fu);
  EXPECT_EQ(fits->release(), 0u);
  EXPECT_EQ(log.calls, 1);
  // MEM_RELEASE requires a size of 0 and frees both pages. It comes after the bitmap's release
  // because the bitmap may use the pixels until then.
  VirtualFree(block, 0, MEM_RELEASE);
}

// A packed DIB: a header of its own size, then 32-bit pixels.
std::vector<uint8> packedDib(uint32 headerSize, int32 width, int32 height, const std::vector<uint32>& pixels) {
  // The filler marks header bytes that are never set. With a BITMAPV5HEADER of 124 bytes only the
  // first 40 are written, and pixels read from too early an offset would show up as 0xEE.
  std::vector<uint8> dib(headerSize + pixels.size() * 4, 0xEE);
  BITMAPINFOHEADER header = {};
  header.biSize = headerSize;
  header.biWidth = width;
  header.biHeight = height;
  header.biPlanes = 1;
  header.biBitCount = 32;
  header.biCompression = BI_RGB;
  std::memcpy(dib.data(), &header, sizeof header);
  std::memcpy(dib.data() + headerSize, pixels.data(), pixels.size() * 4);
  return dib;
}

TEST_F(WICBitmapFactoryTest, PackedDIBsComeOutUprightAndOpaque) {
  auto* win = static_cast<IBitmapFactoryWin2*>(factory);
  // Rows as stored: for a bottom-up DIB the first stored row is the bottom one.
  const std::vector<uint32> stored = {0x00000001, 0x00000002, 0x12000003, 0x00000004};
  // Two header sizes show that the start of the pixels is found from biSize and not from a fixed
  // 40 bytes.
  for (uint32 headerSize : {uint32(sizeof(BITMAPINFOHEADER)), uint32(sizeof(BITMAPV5HEADER))}) {
    std::vector<uint8> bottomUp = packedDib(headerSize, 2, 2, stored);
    IPtr<IBitmap> upright(win->createBitmapFromDIB(reinterpret_cast<BITMAPINFOHEADER*>(bottomUp.data())));
    ASSERT_TRUE(upright) << headerSize;
    // The second stored row comes out on top, so 3 and 4 precede 1 and 2. The high byte becomes
    // 0xFF throughout, even where 0x12 was stored, since BI_RGB gives that byte no meaning.
    EXPECT_EQ(readPixels(upright, 0), (std::vector<uint32>{0xFF000003, 0xFF000004, 0xFF000001, 0xFF000002}))
        << headerSize;
    // A negative height marks a top-down DIB, whose stored order is already the upright one.
    std::vector<uint8> topDown = packedDib(headerSize, 2, -2, stored);
    IPtr<IBitmap> same(win->createBitmapFromDIB(reinterpret_cast<BITMAPINFOHEADER*>(topDown.data())));
    ASSERT_TRUE(same) << headerSize;
    EXPECT_EQ(readPixels(same, 0), (std::vector<uint32>{0xFF000001, 0xFF000002, 0xFF000003, 0xFF000004})) << headerSize;
  }
}

TEST_F(WICBitmapFactoryTest, PackedDIBsOtherThan32BitRGBAreRefused) {
  auto* win = static_cast<IBitmapFactoryWin2*>(factory);
  std::vector<uint8> dib = packedDib(sizeof(BITMAPINFOHEADER), 2, 2, {1, 2, 3, 4});
  auto* header = reinterpret_cast<BITMAPINFOHEADER*>(dib.data());
  header->biBitCount = 24;
  EXPECT_EQ(win->createBitmapFromDIB(header), nullptr);
  // Each field is put back before the next is changed, so every refusal has a single cause.
  header->biBitCount = 32;
  header->biCompression = BI_BITFIELDS;
  EXPECT_EQ(win->createBitmapFromDIB(header), nullptr);
  header->biCompression = BI_RGB;
  // A header of this older kind has a different layout, so its fields must not be read as those of
  // a BITMAPINFOHEADER.
  header->biSize = sizeof(BITMAPCOREHEADER);
  EXPECT_EQ(win->createBitmapFromDIB(header), nullptr);
  EXPECT_EQ(win->createBitmapFromDIB(nullptr), nullptr);
}

TEST_F(WICBitmapFactoryTest, GDIHandlesStayTheCallers) {
  auto* win = static_cast<IBitmapFactoryWin2*>(factory);
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = 3;
  // Negative for a top-down section, so that index 5 is the last pixel in the bits as well as in
  // the bitmap.
  info.bmiHeader.biHeight = -2;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP section = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(section, nullptr);
  for (int i = 0; i < 6; ++i) static_cast<uint32*>(bits)[i] = 0x00102030u + i;
  {
    // The inner block destroys the bitmap before the handle is looked at again.
    IPtr<IBitmap> bitmap(win->createBitmapFromHBITMAP(section));
    ASSERT_TRUE(bitmap);
    std::vector<uint32> pixels = readPixels(bitmap, 0);
    ASSERT_EQ(pixels.size(), 6u);
    // The high byte is masked out, so the test says nothing about alpha. Pixel 5 was written as
    // 0x00102030 + 5.
    EXPECT_EQ(pixels[5] & 0x00FFFFFFu, 0x00102035u);
  }
  // GetObjectType gives 0 for a handle that is no longer valid, so any other answer means that the
  // bitmap did not delete the section.
  EXPECT_NE(GetObjectType(section), 0u);
  DeleteObject(section);
  EXPECT_EQ(win->createBitmapFromHBITMAP(nullptr), nullptr);

  // A system icon loaded this way is shared and must not be destroyed, which is why no DestroyIcon
  // follows.
  HICON icon = LoadIconW(nullptr, MAKEINTRESOURCEW(32512));  // IDI_APPLICATION
  ASSERT_NE(icon, nullptr);
  IPtr<IBitmap> fromIcon(win->createBitmapFromHICON(icon));
  ASSERT_TRUE(fromIcon);
  EXPECT_GT(fromIcon->getSize().width, 0);
}

TEST_F(WICBitmapFactoryTest, ResourcesLoadOrGiveNull) {
  auto* win = static_cast<IBitmapFactoryWin2*>(factory);
  // OBM_CLOSE, a colour bitmap: Wine's CreateBitmapFromHBITMAP crashes on
  // the monochrome system bitmaps when no palette is given.
  IPtr<IBitmap> close(win->createBitmapFromResource(nullptr, MAKEINTRESOURCEW(32754)));
  ASSERT_TRUE(close);
  // Only checked to be above 0, as the size of a system bitmap is up to the system.
  EXPECT_GT(close->getSize().width, 0);
  EXPECT_GT(close->getSize().height, 0);
  EXPECT_EQ(win->createBitmapFromResource(GetModuleHandleW(nullptr), L"NoSuchBitmap"), nullptr);
}

TEST_F(WICBitmapFactoryTest, CreateHBITMAPHandsOutTheBitmapsOwnSnapshot) {
  auto* win = static_cast<IBitmapFactoryWin2*>(factory);
  IPtr<IBitmap> bitmap(makeFilledBitmap(2, 2, 0xFF0000FF));
  // Starts as true, so that the false expected below must have been written by createHBITMAP.
  bool callerOwns = true;
  HBITMAP handle = win->createHBITMAP(bitmap, &callerOwns);
  ASSERT_NE(handle, nullptr);
  EXPECT_FALSE(callerOwns);
  // The very handle the bitmap holds itself. The caller must not delete it, and that is what
  // callerOwns being false says.
  EXPECT_EQ(handle, QueryPtr<IWinBitmap>(bitmap)->getHBITMAP());
  callerOwns = true;
  EXPECT_EQ(win->createHBITMAP(nullptr, &callerOwns), nullptr);
  // With no bitmap there is no handle, and the flag keeps the value it had before the call.
  EXPECT_TRUE(callerOwns);
}

TEST_F(WICBitmapFactoryTest, ConvertBitmapCopiesEveryPixelIntoAnEqualSize) {
  QueryPtr<IBitmapFactory4> converter(factory);
  IPtr<IBitmap> source(makeFilledBitmap(3, 3, 0xFF123456));
  IPtr<IBitmap> destination(makeFilledBitmap(3, 3, 0));
  // One row taller than the source, which is enough for a refusal: the sizes must be equal, and
  // nothing is scaled or cropped.
  IPtr<IBitmap> other(makeFilledBitmap(3, 4, 0));
  EXPECT_EQ(converter->convertBitmap(source, other), E_INVALIDARG);
  EXPECT_EQ(converter->convertBitmap(source, nullptr), E_INVALIDARG);
  EXPECT_EQ(converter->convertBitmap(source, destination), S_OK);
  for (uint32 pixel : readPixels(destination, 0)) EXPECT_EQ(pixel, 0xFF123456u);
}

TEST_F(WICBitmapFactoryTest, RectanglesAreCopiedInWholePixels) {
  // Every pixel of the source tells where it is: 0xFF00yyxx.
  IPtr<IBitmap> source(factory->createBitmap({20, 20}));
  {
    // The accessor lives only in this block, so the pixels are unlocked before the bitmap is
    // copied from.
    IPtr<IBitmapPixelAccessor> pixels(source->lockPixels(kLockWrite));
    for (uint32 y = 0; y < 20; ++y)
      for (uint32 x = 0; x < 20; ++x) {
        // Shifts bind tighter than the | operator, so x = 11, y = 10 gives 0xFF000A0B.
        uint32 v = 0xFF000000u | y << 8 | x;
        std::memcpy(pixels->getRow(y) + x * 4, &v, 4);
      }
  }
  QueryPtr<IBitmapFactory2> rects(factory);
  IPtr<IBitmap> copy(rects->createBitmapFromRect(source, {10.5, 10.5, 5, 5}));
  ASSERT_TRUE(copy);
  // From 10.5 to 15.5 the rectangle touches pixels 10 to 15. The start goes down to 10 and the end
  // up to 16, which makes 6 and not 5.
  EXPECT_EQ(copy->getSize().width, 6);
  EXPECT_EQ(copy->getSize().height, 6);
  std::vector<uint32> pixels = readPixels(copy, 0);
  EXPECT_EQ(pixels[0], 0xFF000A0Au);
  // Index 35 is 5 * 6 + 5, the last pixel of the copy, and comes from (15, 15) of the source.
  EXPECT_EQ(pixels[35], 0xFF000F0Fu);
}

TEST_F(WICBitmapFactoryTest, RectanglesReachingOutsideCopyOnlyWhatOverlaps) {
  IPtr<IBitmap> source(makeFilledBitmap(4, 4, 0xFF00FF00));
  QueryPtr<IBitmapFactory2> rects(factory);
  // Left of and above the source: the overlap lands at (2, 3) of the copy,
  // which keeps the full size asked for.
  IPtr<IBitmap> copy(rects->createBitmapFromRect(source, {-2, -3, 5, 5}));
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->getSize().width, 5);
  EXPECT_EQ(copy->getSize().height, 5);
  std::vector<uint32> pixels = readPixels(copy, kLockPremultiplied);
  // Indices are row * 5 + column. The overlap covers columns 2 to 4 of rows 3 and 4, so these two
  // checks are its first and last pixel.
  EXPECT_EQ(pixels[3 * 5 + 2], 0xFF00FF00u);
  EXPECT_EQ(pixels[4 * 5 + 4], 0xFF00FF00u);
  // Row 2 lies above the overlap, and column 1 in the next check lies left of it. Both must be
  // transparent.
  EXPECT_EQ(pixels[2 * 5 + 4], 0u);
  EXPECT_EQ(pixels[4 * 5 + 1], 0u);
  // Past the right and bottom edges.
  IPtr<IBitmap> corner(rects->createBitmapFromRect(source, {3, 3, 4, 4}));
  ASSERT_TRUE(corner);
  pixels = readPixels(corner, kLockPremultiplied);
  // Only pixel (3, 3) of the 4 x 4 source lies in this rectangle, so its neighbour is already
  // empty.
  EXPECT_EQ(pixels[0], 0xFF00FF00u);
  EXPECT_EQ(pixels[1], 0u);

  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The first begins right at the source's edge at 4, and the second ends at 0, so neither
  // overlaps it. Then follow an empty width, a NaN, a width too large for a bitmap and a position
  // outside the 32-bit range.
  const Geometry::VRect<double> refused[] = {{4, 0, 2, 2},   {-5, 0, 5, 4},    {0, 0, 0, 3},
                                             {nan, 0, 2, 2}, {0, 0, 1e300, 2}, {-1e12, 0, 2, 2}};
  for (const auto& r : refused) EXPECT_EQ(rects->createBitmapFromRect(source, r), nullptr) << r.x << "," << r.width;
  EXPECT_EQ(rects->createBitmapFromRect(nullptr, {0, 0, 2, 2}), nullptr);
}

}  // namespace
