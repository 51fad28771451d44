/*
 * Draws Y'CbCr textures on a real device and compares the pixels that come back with known
 * colours. A test fills the two planes under a lock, and drawAndRead then paints the texture over
 * a blue target, has endDraw deliver the result to a CPU-readable texture and copies it into
 * pixels, where pixelsOff counts the misses. The last test draws nothing itself but compares the
 * list of formats that probing the device yields.
 */
#include "graphics/color/adapter_format_cache.h"
#include "graphics/color/texture_dxgi_bitmap_impl.h"
#include "graphics/d2d/d2d_texture_draw_device.h"
#include "graphics/interfaces/drawdevice.h"
#include "graphics/interfaces/graphicstypes.h"

#include "tests/graphics/color/texture_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

using namespace Malvor;
using namespace Malvor::Graphics;
using namespace Malvor::TestSupport;
using ITexture = IDrawDeviceTextureV2::ITexture;
using ITexture2 = IDrawDeviceTextureV2::ITexture2;

namespace {

// One side of the square target, of the textures and of the pixel copy, which thus takes 16 * 16 *
// 4 = 1024 bytes.
constexpr int32 kSize = 16;

class YCbCrTextureTest : public TextureTest {
 protected:
  void SetUp() override {
    TextureTest::SetUp();
    // A failed ASSERT in the base SetUp returns only from that function, so without this check the
    // code below would run with null devices.
    if (HasFatalFailure()) return;
    Geometry::VSize<int32> size{kSize, kSize};
    drawDevice =
        IPtr<ID2DTextureDrawDevice>(D2DTextureDrawDevice::create(d2dDevice.Get(), device.Get(), &size, 3, false));
    ASSERT_TRUE(drawDevice);
    readable = IPtr<ITexture>(drawDevice->createTexture(&size, kTextureCpuRead));
    ASSERT_TRUE(readable);
  }

  // Draws the texture over the whole target, on opaque blue, and reads the
  // result back into pixels (B, G, R, A bytes).
  void drawAndRead(ITexture* texture) {
    ASSERT_EQ(S_OK, drawDevice->beginDraw(nullptr));
    IDrawDevice* drawing = drawDevice->getDrawDevice();
    // Blue reads back as FF 00 00 FF, far from both white and black, so a texture that draws
    // nothing can't pass for either.
    drawing->setBrushColor(0xFF0000FF);
    drawing->drawRect({0, 0, kSize, kSize}, kDrawFill);
    IPtr<IDrawDeviceTextureV2> textures = QueryPtr<IDrawDeviceTextureV2>(drawing);
    // EXPECT lets a failed draw go on to endDraw, so that beginDraw keeps its partner.
    EXPECT_EQ(S_OK, textures->drawTexture(texture, {0, 0, kSize, kSize}, {0, 0, kSize, kSize}, 1.0, nullptr, nullptr));
    ASSERT_EQ(S_OK, drawDevice->endDraw(readable.get()));
    PlaneData plane;
    ASSERT_EQ(S_OK, readable->lock(&plane, 1, false));
    // Copies row by row because rowPitch may be larger than the 64 bytes a row of pixels needs.
    for (int32 y = 0; y < kSize; ++y) std::memcpy(pixels + y * kSize * 4, plane.data + y * plane.rowPitch, kSize * 4);
    readable->unlock();
  }

  // Every pixel within `tolerance` of the B, G, R, A bytes.
  int pixelsOff(const uint8 expected[4], int tolerance) const {
    int off = 0;
    for (int i = 0; i < kSize * kSize; ++i)
      for (int c = 0; c < 4; ++c)
        if (std::abs(int(pixels[i * 4 + c]) - int(expected[c])) > tolerance) {
          // Counts pixels, not channels: the break leaves after the first bad byte. With 255
          // expected and a tolerance of 2, 253 passes and 252 counts.
          ++off;
          break;
        }
    return off;
  }

  IPtr<ID2DTextureDrawDevice> drawDevice;
  IPtr<ITexture> readable;
  uint8 pixels[kSize * kSize * 4] = {};
};

}  // namespace

TEST_F(YCbCrTextureTest, LimitedRangeWhiteInTwoPlanesDrawsWhite) {
  // Code 235 (0xEB) is limited-range white, (235 - 16) / 219 = 1, and 128 (0x80) is neutral
  // chroma. Read as full range, the luma would come out as 235, well outside the tolerance of 2.
  for (uint32 format : {6u, 10u, 11u}) {
    SCOPED_TRACE(format);
    IPtr<ITexture2> texture = makeTexture(format, kSize, kSize, kTextureCpuWrite);
    PlaneData planes[2];
    ASSERT_EQ(S_OK, texture->lock(planes, 2, true));
    for (uint32 y = 0; y < planes[0].height; ++y)
      std::memset(planes[0].data + y * planes[0].rowPitch, 0xEB, planes[0].width);
    // The second plane holds two bytes per sample, Cb and Cr, hence width * 2.
    for (uint32 y = 0; y < planes[1].height; ++y)
      std::memset(planes[1].data + y * planes[1].rowPitch, 0x80, planes[1].width * 2);
    ASSERT_EQ(S_OK, texture->unlock());
    drawAndRead(texture.get());
    const uint8 white[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(0, pixelsOff(white, 2));
  }
}

TEST_F(YCbCrTextureTest, LimitedRangeBlackDrawsOpaqueBlack) {
  IPtr<ITexture2> texture = makeTexture(6, kSize, kSize, kTextureCpuWrite);
  PlaneData planes[2];
  ASSERT_EQ(S_OK, texture->lock(planes, 2, true));
  for (uint32 y = 0; y < planes[0].height; ++y)
    std::memset(planes[0].data + y * planes[0].rowPitch, 0x10, planes[0].width);
  for (uint32 y = 0; y < planes[1].height; ++y)
    std::memset(planes[1].data + y * planes[1].rowPitch, 0x80, planes[1].width * 2);
  ASSERT_EQ(S_OK, texture->unlock());
  drawAndRead(texture.get());
  // Luma 16 gives (16 - 16) / 219 = 0. Alpha must be FF although neither plane carries any.
  const uint8 black[4] = {0x00, 0x00, 0x00, 0xFF};
  EXPECT_EQ(0, pixelsOff(black, 2));
}

TEST_F(YCbCrTextureTest, TheProbeProvesVideoFormatsAsTheirStorageFormats) {
  // Vectors compare by length and order, so the repeated 10 counts too.
  EXPECT_EQ((std::vector<uint32>{3, 6, 10, 11, 10, 14}),
            AdapterFormatCache::probeFormats(d2dDevice.Get(), device.Get(), AdapterFormatCache::candidates()));
}
