// The copy-back of a GPU bitmap device into bitmaps whose locked rows are
// longer than the GPU's rows: each row takes no more than both sides hold.
#include "graphics/d2d/d2d_draw_device.h"
#include "graphics/interfaces/drawdevice.h"
#include "tests/graphics/d2d/wic_fixture.h"

#include <cstring>
#include <vector>

using namespace Malvor;
using namespace Malvor::Graphics;
using namespace Malvor::TestSupport;

namespace {

constexpr uint32 kGuard = 0x5a5a5a5a;
constexpr uint32 kRed = 0xffff0000;

// Locked rows with a long tail after the pixels, in a buffer the test reads.
class PaddedPixels : public FUnknownImpl::ImplementsImpl<QueryInterfaceEnd<RefCounted>, Directly<IBitmapPixelAccessor>> {
 public:
  PaddedPixels(std::vector<uint32>& buffer, uint32 rowWords, uint32 height)
      : buffer(buffer), rowWords(rowWords), height(height) {}
  int32 getPixelFormat() override { return kPixelFormatBGRA; }
  uint32 getRowBytes() override { return rowWords * 4; }
  uint8* getRow(uint32 y) override {
    return y < height ? reinterpret_cast<uint8*>(buffer.data() + size_t(y) * rowWords) : nullptr;
  }

 private:
  std::vector<uint32>& buffer;
  uint32 rowWords;
  uint32 height;
};

// A Direct2D bitmap over a WIC bitmap whose lock hands out padded rows.
class PaddedBitmap : public FUnknownImpl::ImplementsImpl<QueryInterfaceEnd<RefCounted>, Directly<ID2DBitmap>,
                                                         Indirectly<IWinBitmap, IBitmap>> {
 public:
  PaddedBitmap(IWICBitmap* pixels, uint32 width, uint32 height, uint32 rowWords)
      : pixels(pixels), width(width), height(height), rowWords(rowWords),
        buffer(size_t(rowWords) * height, kGuard) {}

  Geometry::VSize<double>* getSize(Geometry::VSize<double>* result) override {
    *result = Geometry::VSize<double>{double(width), double(height)};
    return result;
  }
  IBitmapPixelAccessor* lockPixels(uint32) override { return new PaddedPixels(buffer, rowWords, height); }
  HBITMAP getHBITMAP() override { return nullptr; }
  IWICBitmap* getWICBitmap() override { return pixels.Get(); }
  ID2D1Bitmap* getD2DBitmap(ID2D1RenderTarget*, ID2D1Device*) override { return nullptr; }
  int32 forgetDevice(ID2D1Device*) override { return 0; }
  int32 unregisterAll() override { return 0; }
  bool convertPixelFormat(const GUID*) override { return true; }

  const ComPtr<IWICBitmap> pixels;
  const uint32 width, height, rowWords;
  std::vector<uint32> buffer;
};

class D2DBitmapCopyBackTest : public WICTest {};

}  // namespace

TEST_F(D2DBitmapCopyBackTest, RowsLongerThanTheGpuPitchTakeOnlyThePitch) {
  D2DDeviceUnderTest gpu;
  ASSERT_TRUE(makeDevice(gpu));
  const uint32 width = 5, height = 4;
  ComPtr<IWICBitmap> pixels;
  ASSERT_EQ(S_OK, wic->CreateBitmap(width, height, GUID_WICPixelFormat32bppPBGRA, WICBitmapCacheOnLoad, &pixels));
  // A megabyte after each row: copying a whole locked row from the GPU's
  // mapping would read far past its end.
  const uint32 rowWords = width + (1u << 18);
  IPtr<PaddedBitmap> bitmap(new PaddedBitmap(pixels.Get(), width, height, rowWords));
  IPtr<IDrawDevice> device(D2DDrawDevice::createForBitmap(d2dFactory.Get(), gpu.device.Get(), bitmap.get(),
                                                          D2DDrawDevice::kBitmapGpu));
  ASSERT_TRUE(device);
  device->setBrushColor(kRed);
  device->drawRect(Geometry::VRect<double>{0, 0, double(width), double(height)}, kDrawFill);
  device.reset();
  for (uint32 y = 0; y < height; ++y) {
    const uint32* row = bitmap->buffer.data() + size_t(y) * rowWords;
    for (uint32 x = 0; x < width; ++x) EXPECT_EQ(kRed, row[x]) << x << ", " << y;
    EXPECT_EQ(kGuard, row[rowWords - 1]) << y;
  }
}
