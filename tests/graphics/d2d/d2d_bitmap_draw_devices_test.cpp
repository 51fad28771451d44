// Draw devices of the "D2D" factory that draw into its bitmaps: on the GPU
// with the pixels copied back at the release, in software straight into the
// bitmap, and GDI-compatible with a device context onto the pixels.
#include "graphics/d2d/d2d_native_interfaces.h"
#include "graphics/interfaces/bitmapfactory.h"
#include "graphics/interfaces/drawdevice.h"
#include "graphics/interfaces/drawlith.h"
#include "graphics/interfaces/factory.h"

#include "tests/support/wine_detect.h"

#include <gtest/gtest.h>

using namespace Malvor;
using namespace Malvor::Graphics;

namespace {

using Rect = Geometry::VRect<double>;

// Both constants are words with alpha in the top byte, then red, green and blue. One is fully
// opaque and the other is all zero, so each has the same value in straight and in premultiplied
// form and no rounding can disturb the exact comparisons below.
constexpr uint32 kRed = 0xffff0000;
constexpr uint32 kBlank = 0x00000000;

// Each test gets a factory of its own, and TearDown expects its count to end at zero. Whatever a
// test obtains from the factory must therefore be gone when the test body returns, which the smart
// pointers held as locals see to.
class D2DBitmapDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    factory = static_cast<IFactory2*>(createGraphicsFactory2(fuidData(IFactory2::iid), "D2D"));
    ASSERT_NE(nullptr, factory);
  }
  void TearDown() override {
    // TearDown also runs after SetUp has failed its assertion, hence the null check. A count other
    // than zero means that a device, bitmap or queried interface still holds the factory.
    if (factory) EXPECT_EQ(0u, factory->release());
  }

  IPtr<IBitmap> newBitmap(int width, int height) {
    return IPtr<IBitmap>(factory->getBitmapFactory()->createBitmap({double(width), double(height)}));
  }
  // The straight-alpha word of one pixel.
  static uint32 pixel(IBitmap* bitmap, uint32 x, uint32 y) {
    // The lock lasts until the accessor leaves scope at the return, so the bitmap is unlocked
    // again before the next drawing or read.
    IPtr<IBitmapPixelAccessor> pixels(bitmap->lockPixels(0));
    // The marker differs from both kRed and kBlank, so a lock that fails cannot pass for either
    // expected colour. Only the row is checked here: x has to stay below the bitmap's width.
    if (!pixels || !pixels->getRow(y)) return 0xdeadbeef;
    return reinterpret_cast<const uint32*>(pixels->getRow(y))[x];
  }
  // Rectangles are left, top, width and height: Rect{8, 8, 8, 8} covers x and y from 8 to 15.
  static void fillRed(IDrawDevice* device, const Rect& rect) {
    EXPECT_EQ(S_OK, device->setBrushColor(kRed));
    EXPECT_EQ(S_OK, device->drawRect(rect, kDrawFill));
  }

  IFactory2* factory = nullptr;
};

}  // namespace

TEST_F(D2DBitmapDeviceTest, GpuDeviceChangesTheBitmapOnlyAtItsRelease) {
  IPtr<IBitmap> bitmap = newBitmap(16, 16);
  ASSERT_TRUE(bitmap);
  IPtr<IDrawDevice> device(factory->createBitmapDrawDevice(bitmap.get()));
  ASSERT_TRUE(device);
  EXPECT_TRUE(QueryPtr<IPermanentDrawDevice>(device));
  EXPECT_FALSE(QueryPtr<IGDIInterOpDrawDevice>(device));
  fillRed(device.get(), Rect{0, 0, 8, 16});
  EXPECT_EQ(kBlank, pixel(bitmap.get(), 4, 4));
  // The queried pointer is a temporary that dies with this statement. If it were kept, the reset
  // below would not drop the last reference and no copy-back would follow.
  EXPECT_EQ(S_FALSE, QueryPtr<IPermanentDrawDevice>(device)->endDraw());  // the pass goes on
  EXPECT_EQ(kBlank, pixel(bitmap.get(), 4, 4));
  device.reset();
  EXPECT_EQ(kRed, pixel(bitmap.get(), 4, 4));
  // The fill covers x from 0 to 7 and y from 0 to 15, so this is its last pixel, and (8, 4) below
  // is the first one outside it.
  EXPECT_EQ(kRed, pixel(bitmap.get(), 7, 15));
  EXPECT_EQ(kBlank, pixel(bitmap.get(), 8, 4));
}

TEST_F(D2DBitmapDeviceTest, CopyBackFitsRowsOfEveryWidth) {
  // Rows of 3 and 17 pixels are shorter than any aligned pitch of the GPU.
  for (int width : {1, 3, 17, 64}) {
    // At four bytes a pixel the rows take 4, 12, 68 and 256 bytes. A wrong row length shifts each
    // row further than the one before, so both ends of all five rows are read.
    IPtr<IBitmap> bitmap = newBitmap(width, 5);
    IPtr<IDrawDevice> device(factory->createBitmapDrawDevice(bitmap.get()));
    ASSERT_TRUE(device) << width;
    fillRed(device.get(), Rect{0, 0, double(width), 5});
    device.reset();
    for (uint32 y = 0; y < 5; ++y) {
      EXPECT_EQ(kRed, pixel(bitmap.get(), 0, y)) << width;
      EXPECT_EQ(kRed, pixel(bitmap.get(), uint32(width - 1), y)) << width;
    }
  }
}

TEST_F(D2DBitmapDeviceTest, SoftwareDeviceDrawsStraightIntoTheBitmap) {
  IPtr<IBitmap> bitmap = newBitmap(16, 16);
  QueryPtr<IFactoryDirect2DExt> ext(factory);
  ASSERT_TRUE(ext);
  IPtr<IDrawDevice> device(ext->createBitmapDrawDeviceExt(bitmap.get(), true));
  ASSERT_TRUE(device);
  fillRed(device.get(), Rect{0, 0, 8, 16});
  QueryPtr<ID2DDrawDevice> native(device);
  ASSERT_TRUE(native);
  // The flush result and the pixel are taken while the device is alive but checked at the end,
  // after the skip, so that the checks valid on both platforms run first.
  const HRESULT flushed = native->getRenderTarget()->Flush();
  const uint32 drawnBeforeRelease = pixel(bitmap.get(), 4, 4);
  // This pointer holds the same device, so it has to go first for the next reset to be the one
  // that ends the drawing.
  native.reset();
  device.reset();
  EXPECT_EQ(kRed, pixel(bitmap.get(), 4, 4));
  EXPECT_EQ(kBlank, pixel(bitmap.get(), 12, 4));
  // No copy-back is waited for: the platform writes the pixels out when it
  // flushes the software target.
  DRAWLITH_SKIP_UNDER_WINE("Wine's software render targets do not flush (E_NOTIMPL)");
  EXPECT_EQ(S_OK, flushed);
  EXPECT_EQ(kRed, drawnBeforeRelease);
}

TEST_F(D2DBitmapDeviceTest, SoftwareDevicesDrawIntoABitmapLastLockedWithStraightAlpha) {
  QueryPtr<IFactoryDirect2DExt> ext(factory);
  QueryPtr<IFactoryDirect2D> d2d(factory);
  ASSERT_TRUE(ext);
  ASSERT_TRUE(d2d);
  for (bool gdiCompatible : {false, true}) {
    IPtr<IBitmap> bitmap = newBitmap(16, 16);
    ASSERT_TRUE(bitmap);
    // A straight-alpha lock leaves the pixels stored straight: the device
    // converts them back before it draws.
    EXPECT_EQ(kBlank, pixel(bitmap.get(), 0, 0));
    IPtr<IDrawDevice> device(gdiCompatible ? d2d->createGDIInterOpDrawDevice(bitmap.get())
                                           : ext->createBitmapDrawDeviceExt(bitmap.get(), true));
    ASSERT_TRUE(device) << gdiCompatible;
    fillRed(device.get(), Rect{0, 0, 8, 16});
    device.reset();
    EXPECT_EQ(kRed, pixel(bitmap.get(), 4, 4)) << gdiCompatible;
    EXPECT_EQ(kBlank, pixel(bitmap.get(), 12, 4)) << gdiCompatible;
  }
}

TEST_F(D2DBitmapDeviceTest, BitmapsOfAnotherBackEndGetNoDevice) {
  IFactory2* gdi = static_cast<IFactory2*>(createGraphicsFactory2(fuidData(IFactory2::iid), "GDI"));
  ASSERT_NE(nullptr, gdi);
  {
    // The inner block destroys the foreign bitmap before the second factory is released, since
    // that release is expected to return zero.
    IPtr<IBitmap> foreign(gdi->getBitmapFactory()->createBitmap({8, 8}));
    ASSERT_TRUE(foreign);
    // Wrapping the result releases a device that is returned against expectation, so this failure
    // does not bring a leaked factory reference with it.
    EXPECT_EQ(nullptr, IPtr<IDrawDevice>(factory->createBitmapDrawDevice(foreign.get())).get());
    QueryPtr<IFactoryDirect2D> d2d(factory);
    EXPECT_EQ(nullptr, IPtr<IDrawDevice>(d2d->createGDIInterOpDrawDevice(foreign.get())).get());
    EXPECT_EQ(nullptr, IPtr<IDrawDevice>(factory->createBitmapDrawDevice(nullptr)).get());
  }
  EXPECT_EQ(0u, gdi->release());
}

TEST_F(D2DBitmapDeviceTest, GdiDrawingThroughGetDCShowsInTheBitmap) {
  IPtr<IBitmap> bitmap = newBitmap(16, 16);
  QueryPtr<IFactoryDirect2D> d2d(factory);
  ASSERT_TRUE(d2d);
  IPtr<IDrawDevice> device(d2d->createGDIInterOpDrawDevice(bitmap.get()));
  ASSERT_TRUE(device);
  QueryPtr<IGDIInterOpDrawDevice> interop(device);
  ASSERT_TRUE(interop);
  fillRed(device.get(), Rect{8, 0, 8, 8});
  HDC dc = interop->getDC();
  ASSERT_NE(nullptr, dc);
  HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
  // A RECT holds right and bottom edges where Rect holds a width and a height: this one spans x
  // from 0 to 7 over all 16 rows.
  const RECT left{0, 0, 8, 16};
  FillRect(dc, &left, green);
  // The next drawing call takes the context back first; the GDI drawing stays.
  fillRed(device.get(), Rect{8, 8, 8, 8});
  // A second context starts from the pixels drawn so far.
  HDC again = interop->getDC();
  ASSERT_NE(nullptr, again);
  // The mask drops the top byte. A failed GetPixel returns all ones, which still differ from green
  // after masking.
  EXPECT_EQ(RGB(0, 255, 0), GetPixel(again, 2, 2) & 0xffffff);
  const RECT corner{0, 0, 2, 2};
  FillRect(again, &corner, green);
  DeleteObject(green);
  // No call gives the second context back, and this pointer has to go before the device's own for
  // the reset below to be the last release.
  interop.reset();
  device.reset();  // the context still out is given back before the pass ends
  // Only the three colour bytes are compared, because GDI fills do not maintain alpha. Green is
  // the middle byte, so the word reads the same in GDI's colour order and in the bitmap's.
  EXPECT_EQ(0x00ff00u, pixel(bitmap.get(), 4, 4) & 0xffffff);
  EXPECT_EQ(0x00ff00u, pixel(bitmap.get(), 1, 1) & 0xffffff);
  EXPECT_EQ(kRed, pixel(bitmap.get(), 12, 4));
  EXPECT_EQ(kRed, pixel(bitmap.get(), 12, 12));
}

TEST_F(D2DBitmapDeviceTest, GdiInteropDeviceAnswersItsInterfaceFirst) {
  IPtr<IBitmap> bitmap = newBitmap(4, 4);
  QueryPtr<IFactoryDirect2D> d2d(factory);
  IPtr<IDrawDevice> device(d2d->createGDIInterOpDrawDevice(bitmap.get()));
  ASSERT_TRUE(device);
  void* first = nullptr;
  ASSERT_EQ(S_OK, device->queryInterface(fuidData(FUnknown::iid), &first));
  QueryPtr<IGDIInterOpDrawDevice> interop(device);
  // An object with several interfaces can have several FUnknown bases at different addresses, so
  // equal pointers show which one the query chose.
  EXPECT_EQ(static_cast<FUnknown*>(interop.get()), static_cast<FUnknown*>(first));
  // The query added a reference that the raw pointer does not give back by itself.
  static_cast<FUnknown*>(first)->release();
  EXPECT_TRUE(QueryPtr<IDrawDeviceExt1>(device));
  EXPECT_TRUE(QueryPtr<ITextDevice>(device));
  EXPECT_EQ(S_FALSE, QueryPtr<IPermanentDrawDevice>(device)->scroll(Rect{0, 0, 4, 4}, 1, 0));
}
