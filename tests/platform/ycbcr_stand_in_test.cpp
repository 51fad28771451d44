/*
 * Drives YCbCrStandIn::convert with small planes on a Direct3D 11 device and checks the texels
 * that come back. makeNv12Like fills each plane with one value, so a single texel can stand for
 * the whole picture. The fixture's convert() builds the constants, runs the conversion, checks the
 * output's size and format and reads it back as 0xAARRGGBB words. Colours are compared by their
 * largest channel difference, within 2 or 3 levels.
 */
#include "platform/ycbcr_stand_in.h"

#include "tests/support/gpu_planes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace Malvor;
using namespace Malvor::Graphics;
using namespace Malvor::TestSupport;
using Microsoft::WRL::ComPtr;

namespace {

constexpr ColorSpaceDescriptor kBt709Limited = 0x01010101;
constexpr ColorSpaceDescriptor kUnmanaged = 0x01020202;

// The ComPtrs own the textures; both[] borrows them in the raw-pointer form convert() takes, so it
// is valid only while they live. A plane that is not made stays null.
struct Planes {
  ComPtr<ID3D11Texture2D> luma;
  ComPtr<ID3D11Texture2D> chroma;
  ID3D11Texture2D* both[2] = {nullptr, nullptr};
};

// Each shift step halves the chroma size: the default 1, 1 gives 8x8 chroma for 16x16 luma
// (4:2:0), and 0 keeps the full size.
Planes makeNv12Like(ID3D11Device* device, uint32_t width, uint32_t height, uint8_t y, uint8_t cb, uint8_t cr,
                    uint32_t chromaShiftX = 1, uint32_t chromaShiftY = 1) {
  Planes planes;
  planes.luma = makePlane(device, DXGI_FORMAT_R8_UNORM, width, height, &y, 1);
  const uint8_t chroma[2] = {cb, cr};
  planes.chroma = makePlane(device, DXGI_FORMAT_R8G8_UNORM, width >> chromaShiftX, height >> chromaShiftY, chroma, 2);
  planes.both[0] = planes.luma.Get();
  planes.both[1] = planes.chroma.Get();
  return planes;
}

class YCbCrStandInTest : public ::testing::Test {
 protected:
  // A failed ASSERT here keeps the test body from running, so tests use device and standIn without
  // checking them.
  void SetUp() override {
    device = makeD3DDevice();
    ASSERT_TRUE(device);
    standIn = Platform::YCbCrStandIn::create(device.Get());
    ASSERT_TRUE(standIn);
  }

  // Uses EXPECT because ASSERT needs a function returning void. Without an output the result is an
  // empty vector, so callers must assert the size before they index.
  std::vector<uint32_t> convert(const Planes& planes, uint32_t planeCount, const D3D11_RECT& region,
                                ColorSpaceDescriptor source, ColorSpaceDescriptor target, float alpha = 1.0f) {
    ComPtr<ID3D11Texture2D> out;
    YCbCrConstants::Buffer constants = YCbCrConstants::buildBuffer(source, target, 8, alpha, 96.0f);
    EXPECT_EQ(S_OK, standIn->convert(planes.both, planeCount, region, constants, &out));
    if (!out)
      return {};
    D3D11_TEXTURE2D_DESC desc = {};
    out->GetDesc(&desc);
    EXPECT_EQ(UINT(region.right - region.left), desc.Width);
    EXPECT_EQ(UINT(region.bottom - region.top), desc.Height);
    EXPECT_EQ(DXGI_FORMAT_B8G8R8A8_UNORM, desc.Format);
    return readTexels(device.Get(), out.Get());
  }

  ComPtr<ID3D11Device> device;
  std::unique_ptr<Platform::YCbCrStandIn> standIn;
};

TEST_F(YCbCrStandInTest, TwoPlaneLimitedRangeWhiteBecomesWhite) {
  Planes planes = makeNv12Like(device.Get(), 16, 16, 235, 128, 128);
  std::vector<uint32_t> texels = convert(planes, 2, {0, 0, 16, 16}, kBt709Limited, kUnmanaged);
  ASSERT_EQ(256u, texels.size());
  for (uint32_t texel : texels)
    ASSERT_LE(channelDistance(0xFFFFFFFF, texel), 2) << std::hex << texel;
}

TEST_F(YCbCrStandInTest, ColoursBlackAndAlphaOfTwoPlanes) {
  struct Case {
    uint8_t y, cb, cr;
    float alpha;
    uint32_t expected;
  };
  // For red, Y' is (63 - 16) / 219 = 0.215 and Cr is (240 - 128) / 224 = 0.5, so R' = 0.215 +
  // 1.5748 * 0.5, about 1.
  const Case cases[] = {
      {16, 128, 128, 1.0f, 0xFF000000},  // limited black
      {63, 102, 240, 1.0f, 0xFFFF0000},  // BT.709 red
      {173, 42, 26, 1.0f, 0xFF00FF00},   // BT.709 green
      {235, 128, 128, 0.5f, 0x80808080}, // white at half alpha, premultiplied
  };
  for (const Case& c : cases) {
    Planes planes = makeNv12Like(device.Get(), 16, 16, c.y, c.cb, c.cr);
    // The 8x8 region starts off the origin, so the output size must follow the region and not the
    // plane. Texel 27 is row 3, column 3 of the output.
    std::vector<uint32_t> texels = convert(planes, 2, {4, 2, 12, 10}, kBt709Limited, kUnmanaged, c.alpha);
    ASSERT_EQ(64u, texels.size());
    EXPECT_LE(channelDistance(c.expected, texels[27]), 3) << std::hex << texels[27] << " for " << c.expected;
  }
}

TEST_F(YCbCrStandInTest, FourTwoTwoAndFourFourFourChromaPlanes) {
  // With the vertical shift at 0, shiftX 0 gives 16x16 chroma and 1 gives 8x16. Texels 0 and 255
  // are opposite corners, where sampling meets the chroma plane's edge.
  for (uint32_t shiftX : {0u, 1u}) {
    Planes planes = makeNv12Like(device.Get(), 16, 16, 63, 102, 240, shiftX, 0);
    std::vector<uint32_t> texels = convert(planes, 2, {0, 0, 16, 16}, kBt709Limited, kUnmanaged);
    ASSERT_EQ(256u, texels.size());
    EXPECT_LE(channelDistance(0xFFFF0000, texels[0]), 3) << std::hex << texels[0];
    EXPECT_LE(channelDistance(0xFFFF0000, texels[255]), 3) << std::hex << texels[255];
  }
}

TEST_F(YCbCrStandInTest, SdrColourManagementKeepsWhiteAndGrey) {
  // Same curve and primaries on both sides: decoding and encoding cancel.
  for (uint8_t y : {uint8_t(235), uint8_t(126)}) {
    // 126 is a mid grey: (126 - 16) / 219 = 0.502, level 128. White alone would not show a curve
    // applied on one side only, since 1 maps to 1.
    Planes planes = makeNv12Like(device.Get(), 16, 16, y, 128, 128);
    std::vector<uint32_t> managed = convert(planes, 2, {0, 0, 16, 16}, kBt709Limited, 0x00010101);
    std::vector<uint32_t> plain = convert(planes, 2, {0, 0, 16, 16}, kBt709Limited, kUnmanaged);
    ASSERT_EQ(256u, managed.size());
    ASSERT_EQ(256u, plain.size());
    EXPECT_LE(channelDistance(plain[100], managed[100]), 2) << std::hex << plain[100] << " " << managed[100];
  }
}

// The shaders against the CPU conversion: the Y'CbCr block of the buffer
// gives R'G'B', which the CPU converts from the full-range form of the source.
TEST_F(YCbCrStandInTest, HdrAndWideGamutSourcesMatchTheCpuConversion) {
  constexpr ColorSpaceDescriptor kSrgbFull = 0x00010D01;
  const ColorSpaceDescriptor sources[] = {0x01091209, 0x01091009, 0x01090109, 0x01010101};
  const uint8_t values[][3] = {{64, 128, 128}, {128, 128, 128}, {200, 128, 128}, {100, 150, 90}, {150, 90, 170}};
  for (ColorSpaceDescriptor source : sources) {
    // Same arguments as inside convert(), so the CPU side starts from the same matrix as the
    // shader.
    YCbCrConstants::Buffer buffer = YCbCrConstants::buildBuffer(source, kSrgbFull, 8, 1.0f, 96.0f);
    for (const uint8_t* v : values) {
      Planes planes = makeNv12Like(device.Get(), 16, 16, v[0], v[1], v[2]);
      std::vector<uint32_t> texels = convert(planes, 2, {0, 0, 16, 16}, source, kSrgbFull);
      ASSERT_EQ(256u, texels.size());
      const float* b = buffer.ycbcr;
      // b[12] to b[14] are offsets added before the matrix, whose columns start at b[0], b[4] and
      // b[8].
      float ycc[3] = {v[0] / 255.0f + b[12], v[1] / 255.0f + b[13], v[2] / 255.0f + b[14]};
      float rgb[4] = {0.0f, 0.0f, 0.0f, 1.0f};
      for (int c = 0; c < 3; ++c)
        rgb[c] = ycc[0] * b[c] + ycc[1] * b[4 + c] + ycc[2] * b[8 + c];
      float out[4];
      // The mask clears the top byte, turning 0x01091209 into 0x00091209: rgb has already been
      // through the Y'CbCr step above, which must not be applied twice.
      ColorSpaceManagement::convert(source & 0x00FFFFFF, kSrgbFull, rgb, out);
      uint32_t expected = 0xFF000000;
      for (int c = 0; c < 3; ++c) {
        // Clamping first keeps each level within 0 to 255, so no channel spills into its neighbour
        // when shifted: red to bit 16, green to 8, blue to 0.
        float level = std::round(std::min(std::max(out[c], 0.0f), 1.0f) * 255.0f);
        expected |= uint32_t(level) << (16 - 8 * c);
      }
      EXPECT_LE(channelDistance(expected, texels[136]), 2)
          << std::hex << source << ": " << texels[136] << " for " << expected << " from " << std::dec << int(v[0])
          << "," << int(v[1]) << "," << int(v[2]);
    }
  }
}

TEST_F(YCbCrStandInTest, OnePackedPlane) {
  // R'G'B' pixels with BT.709 matrix code: the packed input is Y', Cb, Cr.
  const uint8_t texel[4] = {235, 128, 128, 255};
  Planes planes;
  planes.luma = makePlane(device.Get(), DXGI_FORMAT_R8G8B8A8_UNORM, 8, 8, texel, 4);
  planes.both[0] = planes.luma.Get();
  std::vector<uint32_t> texels = convert(planes, 1, {0, 0, 8, 8}, kBt709Limited, kUnmanaged);
  ASSERT_EQ(64u, texels.size());
  EXPECT_LE(channelDistance(0xFFFFFFFF, texels[9]), 2) << std::hex << texels[9];
}

TEST_F(YCbCrStandInTest, RefusesMissingPlanesAndRegionsOutsidePlaneZero) {
  Planes planes = makeNv12Like(device.Get(), 16, 16, 235, 128, 128);
  YCbCrConstants::Buffer constants = YCbCrConstants::buildBuffer(kBt709Limited, kUnmanaged, 8, 1.0f, 96.0f);
  ComPtr<ID3D11Texture2D> out;
  ID3D11Texture2D* onlyLuma[2] = {planes.luma.Get(), nullptr};
  EXPECT_EQ(E_INVALIDARG, standIn->convert(onlyLuma, 2, {0, 0, 16, 16}, constants, &out));
  EXPECT_EQ(E_INVALIDARG, standIn->convert(planes.both, 3, {0, 0, 16, 16}, constants, &out));
  // One texel past the right edge, then one before the left, then an empty region whose left
  // equals its right.
  EXPECT_EQ(E_INVALIDARG, standIn->convert(planes.both, 2, {0, 0, 17, 16}, constants, &out));
  EXPECT_EQ(E_INVALIDARG, standIn->convert(planes.both, 2, {-1, 0, 16, 16}, constants, &out));
  EXPECT_EQ(E_INVALIDARG, standIn->convert(planes.both, 2, {4, 4, 4, 8}, constants, &out));
  EXPECT_FALSE(out);
  EXPECT_EQ(E_INVALIDARG, standIn->convert(planes.both, 2, {0, 0, 16, 16}, constants, nullptr));
  EXPECT_EQ(nullptr, Platform::YCbCrStandIn::create(nullptr));
}

}  // namespace
