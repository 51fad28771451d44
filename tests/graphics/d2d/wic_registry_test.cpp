// Direct2D copies of WIC bitmaps: one per device, dropped when the device
// goes away, when the bitmap is locked or when it is destroyed.
#include "graphics/d2d/d2d_device_bitmap_registry.h"
#include "graphics/d2d/wic_bitmap.h"
#include "graphics/interfaces/bitmapfactory.h"
#include "tests/graphics/d2d/wic_fixture.h"

#include <cstring>

using namespace Malvor;
using namespace Malvor::Graphics;
using namespace Malvor::TestSupport;

namespace {

class WICRegistryTest : public WICTest {
 protected:
  void SetUp() override {
    WICTest::SetUp();
    ASSERT_TRUE(makeDevice(first));
    ASSERT_TRUE(makeDevice(second));
    bitmap = QueryPtr<ID2DBitmap>(IPtr<IBitmap>(makeFilledBitmap(8, 8, 0xFF2040C0)));
    ASSERT_TRUE(bitmap);
  }
  void TearDown() override {
    bitmap.reset();
    WICTest::TearDown();
  }

  // The copy for a device, with a reference of the test's own so that a
  // dropped copy cannot be mistaken for a new one at the same address.
  ComPtr<ID2D1Bitmap> copyFor(D2DDeviceUnderTest& d) {
    return ComPtr<ID2D1Bitmap>(bitmap->getD2DBitmap(d.context.Get(), d.device.Get()));
  }

  D2DDeviceUnderTest first, second;
  IPtr<ID2DBitmap> bitmap;
};

TEST_F(WICRegistryTest, EachDeviceGetsItsOwnCopyAndKeepsIt) {
  ComPtr<ID2D1Bitmap> a = copyFor(first), b = copyFor(second);
  ASSERT_TRUE(a && b);
  EXPECT_NE(a.Get(), b.Get());
  EXPECT_EQ(copyFor(first).Get(), a.Get());
  EXPECT_EQ(copyFor(second).Get(), b.Get());
  D2D1_SIZE_U size = a->GetPixelSize();
  EXPECT_EQ(size.width, 8u);
  EXPECT_EQ(size.height, 8u);
}

TEST_F(WICRegistryTest, ADestroyedDeviceDropsOnlyItsOwnCopy) {
  ComPtr<ID2D1Bitmap> a = copyFor(first), b = copyFor(second);
  ASSERT_TRUE(a && b);
  D2DDeviceBitmapRegistry::deviceDestroyed(second.device.Get());
  EXPECT_EQ(copyFor(first).Get(), a.Get());
  ComPtr<ID2D1Bitmap> renewed = copyFor(second);
  ASSERT_TRUE(renewed);
  EXPECT_NE(renewed.Get(), b.Get());
  // The bitmap let go of the dropped copy: the test holds the last reference.
  EXPECT_EQ(b.Reset(), 0u);
}

TEST_F(WICRegistryTest, ADeviceWithoutCopiesChangesNothing) {
  ComPtr<ID2D1Bitmap> a = copyFor(first);
  D2DDeviceBitmapRegistry::deviceDestroyed(second.device.Get());
  EXPECT_EQ(copyFor(first).Get(), a.Get());
}

TEST_F(WICRegistryTest, ALockDropsEveryCopy) {
  for (uint32 mode : {0u, 1u, 2u, 3u}) {
    ComPtr<ID2D1Bitmap> a = copyFor(first), b = copyFor(second);
    ASSERT_TRUE(a && b);
    IPtr<IBitmapPixelAccessor>(bitmap->lockPixels(mode));
    EXPECT_NE(copyFor(first).Get(), a.Get()) << "mode " << mode;
    EXPECT_NE(copyFor(second).Get(), b.Get()) << "mode " << mode;
  }
}

TEST_F(WICRegistryTest, ADestroyedBitmapLeavesTheRegistry) {
  ComPtr<ID2D1Bitmap> a = copyFor(first), b = copyFor(second);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(bitmap->release(), 0u);
  bitmap.detach();
  // Would reach the destroyed bitmap if it were still listed.
  D2DDeviceBitmapRegistry::deviceDestroyed(first.device.Get());
  D2DDeviceBitmapRegistry::deviceDestroyed(second.device.Get());
  EXPECT_EQ(a.Reset(), 0u);
  EXPECT_EQ(b.Reset(), 0u);
}

// The new pixels reach the next draw: no copy of the old ones survives.
TEST_F(WICRegistryTest, ConvertingIntoABitmapDropsItsCopies) {
  ComPtr<ID2D1Bitmap> a = copyFor(first);
  ASSERT_TRUE(a);
  IPtr<IBitmap> source(makeFilledBitmap(8, 8, 0xFF000000));
  ASSERT_EQ(QueryPtr<IBitmapFactory4>(factory)->convertBitmap(source, bitmap), S_OK);
  EXPECT_NE(copyFor(first).Get(), a.Get());
}

TEST_F(WICRegistryTest, TheCopyShowsTheBitmapsPixels) {
  ComPtr<ID2D1Bitmap> a = copyFor(first);
  ASSERT_TRUE(a);
  first.context->BeginDraw();
  first.context->Clear(D2D1::ColorF(0, 0, 0, 0));
  first.context->DrawBitmap(a.Get(), D2D1::RectF(0, 0, 8, 8), 1.0f, D2D1_BITMAP_INTERPOLATION_MODE_NEAREST_NEIGHBOR,
                            nullptr);
  ASSERT_HRESULT_SUCCEEDED(first.context->EndDraw());
  D2D1_BITMAP_PROPERTIES1 readable =
      D2D1::BitmapProperties1(D2D1_BITMAP_OPTIONS_CPU_READ | D2D1_BITMAP_OPTIONS_CANNOT_DRAW,
                              D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED));
  ComPtr<ID2D1Bitmap1> readBack;
  ASSERT_HRESULT_SUCCEEDED(first.context->CreateBitmap(D2D1::SizeU(16, 16), nullptr, 0, &readable, &readBack));
  ASSERT_HRESULT_SUCCEEDED(readBack->CopyFromBitmap(nullptr, first.target.Get(), nullptr));
  D2D1_MAPPED_RECT mapped;
  ASSERT_HRESULT_SUCCEEDED(readBack->Map(D2D1_MAP_OPTIONS_READ, &mapped));
  uint32 inside, outside;
  std::memcpy(&inside, mapped.bits + 3 * mapped.pitch + 3 * 4, 4);
  std::memcpy(&outside, mapped.bits + 12 * mapped.pitch + 12 * 4, 4);
  readBack->Unmap();
  EXPECT_EQ(inside, 0xFF2040C0u);
  EXPECT_EQ(outside, 0u);
}

}  // namespace
