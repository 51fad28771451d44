// WIC bitmaps drawn by Direct2D draw devices: opacity, one copy per device,
// and bitmaps too large for the target.
#include "graphics/d2d/d2d_device_bitmap_registry.h"
#include "graphics/d2d/d2d_draw_device.h"
#include "graphics/interfaces/drawdevice.h"
#include "tests/graphics/d2d/wic_fixture.h"
#include "tests/support/wine_detect.h"

#include <cstring>

using namespace Malvor;
using namespace Malvor::Graphics;
using namespace Malvor::TestSupport;

namespace {

class WICDrawTest : public WICTest {
 protected:
  void SetUp() override {
    WICTest::SetUp();
    ASSERT_TRUE(makeDevice(first));
    ASSERT_TRUE(makeDevice(second));
  }

  // An owner-driven draw device on the device's context, in a pass over a
  // cleared target.
  IPtr<IPermanentDrawDevice> beginOn(D2DDeviceUnderTest& d) {
    IPtr<IPermanentDrawDevice> device(
        QueryPtr<IPermanentDrawDevice>(IPtr<IDrawDevice>(D2DDrawDevice::createForRenderTarget(d.context.Get()))));
    if (!device) return device;
    device->beginDraw();
    d.context->Clear(D2D1::ColorF(0, 0, 0, 0));
    return device;
  }
  // The 16 x 16 target of the device context, as 0xAARRGGBB words.
  std::vector<uint32> targetPixels(D2DDeviceUnderTest& d) {
    std::vector<uint32> result;
    D2D1_BITMAP_PROPERTIES1 readable = D2D1::BitmapProperties1(
        D2D1_BITMAP_OPTIONS_CPU_READ | D2D1_BITMAP_OPTIONS_CANNOT_DRAW,
        D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED));
    ComPtr<ID2D1Bitmap1> readBack;
    if (FAILED(d.context->CreateBitmap(D2D1::SizeU(16, 16), nullptr, 0, &readable, &readBack))) return result;
    if (FAILED(readBack->CopyFromBitmap(nullptr, d.target.Get(), nullptr))) return result;
    D2D1_MAPPED_RECT mapped;
    if (FAILED(readBack->Map(D2D1_MAP_OPTIONS_READ, &mapped))) return result;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) {
        uint32 v;
        std::memcpy(&v, mapped.bits + y * mapped.pitch + x * 4, 4);
        result.push_back(v);
      }
    readBack->Unmap();
    return result;
  }
  // A 4 x 4 bitmap: the left half red, the right half blue.
  IPtr<IBitmap> halves() {
    IPtr<IBitmap> bitmap(factory->createBitmap({4, 4}));
    IPtr<IBitmapPixelAccessor> pixels(bitmap->lockPixels(kLockWrite));
    for (uint32 y = 0; y < 4; ++y)
      for (uint32 x = 0; x < 4; ++x) {
        uint32 v = x < 2 ? 0xFFFF0000u : 0xFF0000FFu;
        std::memcpy(pixels->getRow(y) + x * 4, &v, 4);
      }
    return bitmap;
  }

  D2DDeviceUnderTest first, second;
};

TEST_F(WICDrawTest, HalfOpacityIsAppliedOnce) {
  IPtr<IBitmap> bitmap = halves();
  IPtr<IPermanentDrawDevice> device = beginOn(first);
  ASSERT_TRUE(device);
  EXPECT_EQ(device->drawBitmap(bitmap, {0, 0, 4, 4}, {0, 0}, 0.5), S_OK);
  ASSERT_EQ(device->endDraw(), S_OK);
  uint32 pixel = targetPixels(first)[0];
  EXPECT_NEAR(int(pixel >> 24), 0x80, 1);
  EXPECT_NEAR(int((pixel >> 16) & 0xFF), 0x80, 1);
}

TEST_F(WICDrawTest, TwoDevicesHoldTwoCopiesAndADestroyedDeviceDropsOnlyItsOwn) {
  IPtr<IBitmap> bitmap = halves();
  QueryPtr<ID2DBitmap> native(bitmap);
  for (D2DDeviceUnderTest* d : {&first, &second}) {
    IPtr<IPermanentDrawDevice> device = beginOn(*d);
    ASSERT_TRUE(device);
    EXPECT_EQ(device->drawBitmap(bitmap, {0, 0, 4, 4}, {0, 0}, 1.0), S_OK);
    ASSERT_EQ(device->endDraw(), S_OK);
  }
  // The copies the draws made, with references of the test's own.
  ComPtr<ID2D1Bitmap> a(native->getD2DBitmap(first.context.Get(), first.device.Get()));
  ComPtr<ID2D1Bitmap> b(native->getD2DBitmap(second.context.Get(), second.device.Get()));
  ASSERT_TRUE(a && b);
  EXPECT_NE(a.Get(), b.Get());
  D2DDeviceBitmapRegistry::deviceDestroyed(first.device.Get());
  EXPECT_EQ(a.Reset(), 0u);  // dropped
  EXPECT_EQ(native->getD2DBitmap(second.context.Get(), second.device.Get()), b.Get());
  // The second device still draws the bitmap.
  IPtr<IPermanentDrawDevice> device = beginOn(second);
  EXPECT_EQ(device->drawBitmap(bitmap, {0, 0, 4, 4}, {0, 0}, 1.0), S_OK);
  ASSERT_EQ(device->endDraw(), S_OK);
  EXPECT_EQ(targetPixels(second)[0], 0xFFFF0000u);
}

// Larger than the target's maximum bitmap size, onto destinations smaller
// and far larger than that maximum: every draw returns.
TEST_F(WICDrawTest, OversizeBitmapDrawsReturn) {
  const uint32 maxSize = first.context->GetMaximumBitmapSize();
  IPtr<IBitmap> bitmap(makeFilledBitmap(maxSize + 1, 2, 0xFFFF0000));
  ASSERT_TRUE(bitmap);
  IPtr<IPermanentDrawDevice> device = beginOn(first);
  ASSERT_TRUE(device);
  const double wide = maxSize + 1;
  EXPECT_EQ(device->drawBitmap(bitmap, {0, 0, wide, 2}, {0, 0}, 1.0), S_OK);
  EXPECT_EQ(device->drawBitmapStretched(bitmap, {0, 0, 16, 16}, 1.0), S_OK);
  EXPECT_EQ(device->drawBitmapStretched(bitmap, {-1.0 * maxSize, 0, 3.0 * maxSize, 2.0 * maxSize}, 1.0), S_OK);
  device->endDraw();
  DRAWLITH_SKIP_UNDER_WINE("CreateSharedBitmap of a WIC bitmap lock answers E_INVALIDARG");
  device->beginDraw();
  first.context->Clear(D2D1::ColorF(0, 0, 0, 0));
  EXPECT_EQ(device->drawBitmap(bitmap, {0, 0, 16, 2}, {0, 0}, 1.0), S_OK);
  ASSERT_EQ(device->endDraw(), S_OK);
  EXPECT_EQ(targetPixels(first)[16], 0xFFFF0000u);
}

}  // namespace
