// WIC bitmaps: locks, queries, DIB snapshots and drawing onto a render
// target, also when the bitmap is larger than the target can take.
#include "graphics/d2d/wic_bitmap.h"
#include "tests/graphics/d2d/wic_fixture.h"
#include "tests/support/vtable_call.h"
#include "tests/support/wine_detect.h"

#include <cstring>

using namespace Malvor;
using namespace Malvor::Graphics;
using namespace Malvor::TestSupport;

namespace {

// Adds what the drawing tests need to the shared fixture: a target drawn in software onto a WIC
// bitmap, and a way to read single pixels of that bitmap back. The target and its pixels are
// separate objects because the checks read the pixels after EndDraw.
class WICBitmapTest : public WICTest {
 protected:
  // A software render target on a new WIC bitmap of the given size.
  ComPtr<ID2D1RenderTarget> makeWicTarget(uint32 w, uint32 h, ComPtr<IWICBitmap>& pixels) {
    // The storage format must match the B8G8R8A8 premultiplied format asked of the target below,
    // or the target cannot be made. Either failure gives null, which callers must check before
    // drawing.
    if (FAILED(wic->CreateBitmap(w, h, GUID_WICPixelFormat32bppPBGRA, WICBitmapCacheOnLoad, &pixels))) return nullptr;
    D2D1_RENDER_TARGET_PROPERTIES properties = D2D1::RenderTargetProperties(
        D2D1_RENDER_TARGET_TYPE_SOFTWARE, D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED));
    ComPtr<ID2D1RenderTarget> target;
    if (FAILED(d2dFactory->CreateWicBitmapRenderTarget(pixels.Get(), &properties, &target))) return nullptr;
    return target;
  }
  // Copies a 1x1 rectangle with a stride and buffer of 4 bytes and returns it as 0xAARRGGBB,
  // colours premultiplied. A failed copy leaves 0, the same value as a transparent pixel.
  uint32 pixelAt(IWICBitmap* pixels, int32 x, int32 y) {
    WICRect one = {x, y, 1, 1};
    uint32 value = 0;
    pixels->CopyPixels(&one, 4, 4, reinterpret_cast<BYTE*>(&value));
    return value;
  }
};

TEST_F(WICBitmapTest, AnswersItsInterfacesInOrder) {
  IPtr<IBitmap> bitmap(makeFilledBitmap(2, 2, 0xFF000000));
  ASSERT_TRUE(bitmap);
  QueryPtr<ID2DBitmap> main(bitmap);
  ASSERT_TRUE(main);
  void* part = nullptr;
  ASSERT_EQ(bitmap->queryInterface(fuidData(FUnknown::iid), &part), S_OK);
  EXPECT_EQ(part, static_cast<void*>(main.get()));
  // The successful query added a reference that no smart pointer owns, so it is given back by
  // hand.
  static_cast<FUnknown*>(part)->release();
  EXPECT_TRUE(QueryPtr<ID2DBitmap2>(bitmap));
  EXPECT_TRUE(QueryPtr<IWinBitmap>(bitmap));
  // Any non-null value will do: the refused query has to clear it.
  part = &part;
  EXPECT_EQ(bitmap->queryInterface(fuidData(IBitmapPixelAccessor::iid), &part), E_NOINTERFACE);
  EXPECT_EQ(part, nullptr);
  EXPECT_EQ(bitmap->queryInterface(fuidData(IBitmap::iid), nullptr), E_INVALIDARG);
}

// As a host built with another compiler calls them: by slot number.
TEST_F(WICBitmapTest, SlotsAsAHostCallsThem) {
  // Slots 0 to 2 belong to FUnknown, so each interface's own methods start at slot 3. Reordering
  // the virtual methods breaks this test even if every C++ caller still compiles.
  Geometry::VSize<double> size{6, 5};
  auto* bitmap = callSlot<IBitmap*>(factory, 5, &size);  // IBitmapFactory::createBitmap
  ASSERT_NE(bitmap, nullptr);
  auto reported = callSlotReturningRecord<Geometry::VSize<double>>(bitmap, 3);  // IBitmap::getSize
  EXPECT_EQ(reported.width, 6);
  EXPECT_EQ(reported.height, 5);
  auto* pixels = callSlot<IBitmapPixelAccessor*>(bitmap, 4, uint32(kLockPremultiplied));  // IBitmap::lockPixels
  ASSERT_NE(pixels, nullptr);
  EXPECT_EQ(callSlot<int32>(pixels, 3), kPixelFormatBGRA);  // getPixelFormat
  // Six pixels of 4 bytes need 24; a longer row is allowed as padding.
  EXPECT_GE(callSlot<uint32>(pixels, 4), 24u);              // getRowBytes
  EXPECT_EQ(callSlot<uint8*>(pixels, 5, uint32(5)), nullptr);  // getRow past the end
  EXPECT_EQ(callSlot<uint32>(pixels, 2), 0u);                  // release
  // Slot 5 follows IBitmap's slots 3 and 4 in the same table, so it is reached from the IBitmap
  // pointer without a query.
  EXPECT_NE(callSlot<HBITMAP>(bitmap, 5), nullptr);            // IWinBitmap::getHBITMAP
  // Zero here also shows that neither the released accessor nor the HBITMAP left a reference on
  // the bitmap.
  EXPECT_EQ(callSlot<uint32>(bitmap, 2), 0u);
}

TEST_F(WICBitmapTest, StraightAndPremultipliedLocks) {
  // With alpha 0x80, a full channel of 0xFF is stored as 255 * 128 / 255 = 0x80, so 0x80FF00FF
  // becomes 0x80800080. Dividing by alpha again gives back 0xFF.
  IPtr<IBitmap> bitmap(makeFilledBitmap(3, 2, 0x80FF00FF));
  ASSERT_TRUE(bitmap);
  // Stored premultiplied, handed out in the form the lock asks for.
  for (uint32 pixel : readPixels(bitmap, kLockPremultiplied)) EXPECT_EQ(pixel, 0x80800080u);
  for (uint32 pixel : readPixels(bitmap, 0)) EXPECT_EQ(pixel, 0x80FF00FFu);
  for (uint32 pixel : readPixels(bitmap, kLockPremultiplied | kLockWrite)) EXPECT_EQ(pixel, 0x80800080u);
  // What a premultiplied writing lock stores reads back straight.
  {
    // The enclosing block releases the accessor before the next read, which would otherwise be
    // refused because a writing lock is still held.
    IPtr<IBitmapPixelAccessor> pixels(bitmap->lockPixels(kLockPremultiplied | kLockWrite));
    ASSERT_TRUE(pixels);
    uint32 half = 0x80800000;
    std::memcpy(pixels->getRow(1) + 4, &half, 4);
  }
  // Row 1, byte 4 is x = 1, so in a bitmap 3 wide the pixel has index 1 * 3 + 1 = 4. Its red of
  // 0x80 at alpha 0x80 comes back as 0xFF.
  EXPECT_EQ(readPixels(bitmap, 0)[4], 0x80FF0000u);
}

TEST_F(WICBitmapTest, ReadingLocksAreNotWrittenBack) {
  IPtr<IBitmap> bitmap(makeFilledBitmap(3, 2, 0xFF102030));
  ASSERT_TRUE(bitmap);
  for (uint32 mode : {0u, uint32(kLockPremultiplied)}) {
    {
      IPtr<IBitmapPixelAccessor> pixels(bitmap->lockPixels(mode));
      ASSERT_TRUE(pixels) << "mode " << mode;
      // The colours exceed the alpha, which no valid premultiplied pixel has. The accessor must
      // still show these bytes unchanged in both modes.
      uint32 scribble = 0x80FFFFFFu;
      std::memcpy(pixels->getRow(1) + 4, &scribble, 4);
      // The rows written to stay as written while the lock lasts.
      uint32 seen = 0;
      std::memcpy(&seen, pixels->getRow(1) + 4, 4);
      EXPECT_EQ(seen, scribble);
    }
    // The fill is opaque, so its straight and premultiplied values are equal and one expected
    // value serves both modes.
    for (uint32 pixel : readPixels(bitmap, kLockPremultiplied)) EXPECT_EQ(pixel, 0xFF102030u) << "mode " << mode;
  }
}

TEST_F(WICBitmapTest, AccessorReportsBGRARowsAndRefusesRowsPastTheEnd) {
  IPtr<IBitmap> bitmap(makeFilledBitmap(5, 4, 0xFF102030));
  ASSERT_TRUE(bitmap);
  for (uint32 mode : {0u, 1u, 2u, 3u}) {
    IPtr<IBitmapPixelAccessor> pixels(bitmap->lockPixels(mode));
    ASSERT_TRUE(pixels) << "mode " << mode;
    EXPECT_EQ(pixels->getPixelFormat(), kPixelFormatBGRA);
    // Five pixels of 4 bytes make at least 20 bytes.
    EXPECT_GE(pixels->getRowBytes(), 20u);
    EXPECT_NE(pixels->getRow(3), nullptr);
    EXPECT_EQ(pixels->getRow(4), nullptr);
    // The largest index would show a bounds check that treats it as -1 or lets the row offset wrap
    // around.
    EXPECT_EQ(pixels->getRow(0xFFFFFFFFu), nullptr);
    EXPECT_EQ(pixels->release(), 0u);
    // The release above already destroyed the accessor, so the smart pointer has to forget it or
    // it would release it a second time.
    pixels.detach();
  }
}

TEST_F(WICBitmapTest, NoLockWhileAWritingLockIsHeld) {
  IPtr<IBitmap> bitmap(makeFilledBitmap(2, 2, 0xFF000000));
  IPtr<IBitmapPixelAccessor> held(bitmap->lockPixels(kLockPremultiplied | kLockWrite));
  ASSERT_TRUE(held);
  EXPECT_EQ(bitmap->lockPixels(kLockPremultiplied), nullptr);
  // Releasing the accessor ends the lock, after which the bitmap can be locked again.
  held.reset();
  EXPECT_TRUE(IPtr<IBitmapPixelAccessor>(bitmap->lockPixels(kLockPremultiplied)));
}

TEST_F(WICBitmapTest, HBITMAPIsKeptUntilTheNextLock) {
  IPtr<IBitmap> bitmap(makeFilledBitmap(4, 3, 0x80FF0000));
  QueryPtr<IWinBitmap> win(bitmap);
  ASSERT_TRUE(win);
  HBITMAP first = win->getHBITMAP();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(win->getHBITMAP(), first);
  DIBSECTION section = {};
  // GetObjectW fills a whole DIBSECTION only for a DIB section; for other bitmaps it returns the
  // smaller size of BITMAP. This also makes bmBits usable below.
  ASSERT_EQ(GetObjectW(first, sizeof section, &section), int(sizeof section));
  EXPECT_EQ(section.dsBm.bmWidth, 4);
  EXPECT_EQ(section.dsBm.bmHeight, 3);
  EXPECT_EQ(section.dsBm.bmBitsPixel, 32);
  uint32 pixel;
  std::memcpy(&pixel, section.dsBm.bmBits, 4);
  EXPECT_EQ(pixel, 0x80800000u);  // premultiplied
  // The temporary accessor is released at the end of this statement. Even a reading lock drops the
  // snapshot, so `first` must not be used as a bitmap afterwards.
  IPtr<IBitmapPixelAccessor>(bitmap->lockPixels(0));
  EXPECT_EQ(GetObjectType(first), 0u);  // the snapshot was deleted
  // Only null is ruled out, since GDI may hand out the old handle value again.
  EXPECT_NE(win->getHBITMAP(), nullptr);
}

TEST_F(WICBitmapTest, DrawsOntoARenderTarget) {
  IPtr<IBitmap> bitmap(makeFilledBitmap(4, 4, 0xFF00FF00));
  QueryPtr<ID2DBitmap2> drawable(bitmap);
  ComPtr<IWICBitmap> pixels;
  ComPtr<ID2D1RenderTarget> target = makeWicTarget(16, 16, pixels);
  ASSERT_TRUE(drawable && target);
  target->BeginDraw();
  target->Clear(D2D1::ColorF(0, 0, 0, 0));
  EXPECT_EQ(drawable->drawToRenderTarget(target.Get(), nullptr, {0, 0, 4, 4}, {2, 2, 8, 8}, 1.0), S_OK);
  ASSERT_HRESULT_SUCCEEDED(target->EndDraw());
  // Both probes keep clear of the destination's edges, where blending could change the value. The
  // second still holds the transparent clear colour.
  EXPECT_EQ(pixelAt(pixels.Get(), 5, 5), 0xFF00FF00u);
  EXPECT_EQ(pixelAt(pixels.Get(), 12, 12), 0u);
}

// A bitmap wider than the target's maximum bitmap size is drawn through
// scaled copies. Every destination must end, however large: one that itself
// exceeds the maximum is covered by copies of what the target shows.
TEST_F(WICBitmapTest, OversizeDrawsReturnWhateverTheDestination) {
  ComPtr<IWICBitmap> pixels;
  ComPtr<ID2D1RenderTarget> target = makeWicTarget(32, 32, pixels);
  ASSERT_TRUE(target);
  uint32 maxSize = target->GetMaximumBitmapSize();
  // One pixel too wide is enough to leave the direct path, and a height of 2 keeps the bitmap
  // small.
  IPtr<IBitmap> bitmap(makeFilledBitmap(maxSize + 1, 2, 0xFFFF0000));
  QueryPtr<ID2DBitmap2> drawable(bitmap);
  ASSERT_TRUE(drawable);
  const double wide = maxSize + 1;
  const Geometry::VRect<double> destinations[] = {
      {0, 0, 32, 32},                        // smaller than the maximum
      {0, 0, 2.5 * maxSize, 2.5 * maxSize},  // larger than the maximum
      {-3.0 * maxSize, -1.0 * maxSize, 4.0 * maxSize, 2.0 * maxSize},
      {100, 100, 50, 50},  // nothing of it shows
      {0, 0, 0, 10},       // empty
  };
  for (const auto& dest : destinations) {
    target->BeginDraw();
    target->Clear(D2D1::ColorF(0, 0, 0, 0));
    ResultCode drawn = drawable->drawToRenderTarget(target.Get(), nullptr, {0, 0, wide, 2}, dest, 1.0);
    // The loop checks that each call returns, not what it paints, so a reported failure is
    // accepted and the result of EndDraw is ignored. The strict check follows the loop.
    EXPECT_TRUE(drawn == S_OK || drawn == E_FAIL) << drawn;
    target->EndDraw();
  }
  // The skip comes after the loop so that the destinations are still tried under Wine.
  DRAWLITH_SKIP_UNDER_WINE("CreateSharedBitmap of a WIC bitmap lock answers E_INVALIDARG");
  target->BeginDraw();
  target->Clear(D2D1::ColorF(0, 0, 0, 0));
  EXPECT_EQ(drawable->drawToRenderTarget(target.Get(), nullptr, {0, 0, wide, 2}, {0, 0, 32, 32}, 1.0), S_OK);
  ASSERT_HRESULT_SUCCEEDED(target->EndDraw());
  // Scaling a bitmap of one colour leaves the colour as it was, so the centre must be exact red.
  EXPECT_EQ(pixelAt(pixels.Get(), 16, 16), 0xFFFF0000u);
}

TEST_F(WICBitmapTest, ReleasingTheLastReferenceDestroysIt) {
  // A raw pointer, because a smart pointer would release the bitmap once more after the count has
  // reached zero.
  IBitmap* bitmap = makeFilledBitmap(2, 2, 0xFF000000);
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(bitmap->addRef(), 2u);
  EXPECT_EQ(bitmap->release(), 1u);
  EXPECT_EQ(bitmap->release(), 0u);
}

}  // namespace
