// Software bitmap devices over bitmaps whose pixels are not yet premultiplied
// BGRA: the device converts them first and must then draw into the converted
// pixels, not into the WIC bitmap the conversion replaced.
#include "graphics/d2d/d2d_draw_device.h"
#include "graphics/d2d/wic_bitmap.h"
#include "graphics/interfaces/drawdevice.h"
#include "tests/graphics/d2d/wic_fixture.h"

using namespace Malvor;
using namespace Malvor::Graphics;
using namespace Malvor::TestSupport;

namespace {

constexpr uint32 kRed = 0xffff0000;

class D2DSoftwareBitmapDeviceTest : public WICTest {};

}  // namespace

TEST_F(D2DSoftwareBitmapDeviceTest, DrawsIntoTheConvertedPixelsOfAStraightAlphaBitmap) {
  for (int32 mode : {int32(D2DDrawDevice::kBitmapSoftware), int32(D2DDrawDevice::kBitmapGdiCompatible)}) {
    ComPtr<IWICBitmap> straight;
    ASSERT_EQ(S_OK, wic->CreateBitmap(8, 8, GUID_WICPixelFormat32bppBGRA, WICBitmapCacheOnLoad, &straight));
    IPtr<IBitmap> bitmap(WICBitmap::create(wic.Get(), straight.Get()));
    ASSERT_TRUE(bitmap);
    IPtr<IDrawDevice> device(D2DDrawDevice::createForBitmap(d2dFactory.Get(), nullptr, bitmap.get(), mode));
    ASSERT_TRUE(device) << mode;
    EXPECT_EQ(S_OK, device->setBrushColor(kRed));
    EXPECT_EQ(S_OK, device->drawRect(Geometry::VRect<double>{0, 0, 4, 8}, kDrawFill));
    device.reset();
    const std::vector<uint32> pixels = readPixels(bitmap.get(), 0);
    ASSERT_EQ(64u, pixels.size());
    EXPECT_EQ(kRed, pixels[0]) << mode;
    EXPECT_EQ(kRed, pixels[8 * 7 + 3]) << mode;
    EXPECT_EQ(0u, pixels[8 * 7 + 4]) << mode;
  }
}
