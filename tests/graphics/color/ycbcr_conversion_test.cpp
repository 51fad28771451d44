/*
 * Draws small single-colour Y'CbCr images through YCbCrConversion on a Direct2D context and checks
 * the pixels that arrive. planes() builds a two-plane source, convert() turns it into an image
 * with a source rectangle, draw() places that in the target, and readTarget() brings the result
 * back to memory. A source holds plain pointers, so the fixture's vectors own the textures and
 * bitmaps until the test ends. Where Wine can't create the custom effects, the tests expect a
 * plain bitmap instead. The last tests cover refused requests and a region with nothing to draw.
 */
#include "graphics/color/ycbcr_conversion.h"

#include "graphics/color/ycbcr_effect.h"
#include "tests/graphics/color/effect_context_fixture.h"
#include "tests/support/gpu_planes.h"
#include "tests/support/wine_detect.h"

#include <gtest/gtest.h>

#include <d2d1_1helper.h>

#include <cmath>

using namespace Malvor;
using namespace Malvor::Graphics;
using namespace Malvor::TestSupport;
using Microsoft::WRL::ComPtr;

namespace {

constexpr ColorSpaceDescriptor kBt709Limited = 0x01010101;

// A Direct2D context on a Direct3D device, drawing into a 32 x 16 bitmap,
// with the YCbCr effects registered on its factory.
class YCbCrConversionTest : public EffectContextTest {
 protected:
  // A failed ASSERT in the base SetUp returns from that function alone, so the failure has to be
  // tested here before context is used.
  void SetUp() override {
    EffectContextTest::SetUp();
    if (HasFatalFailure()) return;
    D2D1_BITMAP_PROPERTIES1 properties = D2D1::BitmapProperties1(
        D2D1_BITMAP_OPTIONS_TARGET, D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED));
    ASSERT_EQ(S_OK, context->CreateBitmap(D2D1::SizeU(32, 16), nullptr, 0, &properties, &target));
    context->SetTarget(target.Get());
  }
  // Luma and chroma planes of one Y'CbCr value, with Direct2D bitmaps where
  // the platform makes them from such planes.
  YCbCrSource planes(uint8_t y, uint8_t cb, uint8_t cr) {
    // A 16 x 16 luma plane with an 8 x 8 chroma plane is 4:2:0 sampling: one Cb, Cr pair covers a
    // 2 x 2 block of luma. A later call may make the vectors move their ComPtrs, but the textures
    // stay put, so sources made earlier remain valid.
    luma.push_back(makePlane(device.Get(), DXGI_FORMAT_R8_UNORM, 16, 16, &y, 1));
    const uint8_t chromaTexel[2] = {cb, cr};
    chroma.push_back(makePlane(device.Get(), DXGI_FORMAT_R8G8_UNORM, 8, 8, chromaTexel, 2));
    YCbCrSource source;
    source.planeCount = 2;
    source.planeTextures[0] = luma.back().Get();
    source.planeTextures[1] = chroma.back().Get();
    for (int i = 0; i < 2; ++i) {
      ComPtr<IDXGISurface> surface;
      ComPtr<ID2D1Bitmap1> bitmap;
      D2D1_BITMAP_PROPERTIES1 properties = D2D1::BitmapProperties1(
          D2D1_BITMAP_OPTIONS_NONE, D2D1::PixelFormat(i ? DXGI_FORMAT_R8G8_UNORM : DXGI_FORMAT_R8_UNORM,
                                                      D2D1_ALPHA_MODE_IGNORE));
      ID3D11Texture2D* texture = source.planeTextures[i];
      // A failure here doesn't fail the test. The plane is left without a bitmap and the source
      // still carries its texture.
      if (SUCCEEDED(texture->QueryInterface(__uuidof(IDXGISurface), reinterpret_cast<void**>(surface.GetAddressOf()))) &&
          SUCCEEDED(context->CreateBitmapFromDxgiSurface(surface.Get(), &properties, &bitmap))) {
        bitmaps.push_back(bitmap);
        source.planeBitmaps[i] = bitmap.Get();
      }
    }
    // Bitmaps are offered as a pair or not at all: if plane 0 got one and plane 1 did not, both
    // pointers are cleared.
    if (!source.planeBitmaps[0] || !source.planeBitmaps[1])
      source.planeBitmaps[0] = source.planeBitmaps[1] = nullptr;
    source.sourceRect = {0.0f, 0.0f, 16.0f, 16.0f};
    source.sourceColorspace = kBt709Limited;
    return source;
  }

  void draw(const YCbCrImage& image, float x) {
    context->DrawImage(image.image.Get(), D2D1::Point2F(x, 0.0f), image.sourceRect, D2D1_INTERPOLATION_MODE_LINEAR,
                       D2D1_COMPOSITE_MODE_SOURCE_OVER);
  }

  std::vector<uint32_t> readTarget() {
    D2D1_BITMAP_PROPERTIES1 properties =
        D2D1::BitmapProperties1(D2D1_BITMAP_OPTIONS_CPU_READ | D2D1_BITMAP_OPTIONS_CANNOT_DRAW,
                                D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED));
    ComPtr<ID2D1Bitmap1> readable;
    // The drawing target can't be mapped, so its pixels pass through a second bitmap made for CPU
    // reading. A failure gives an empty vector, which the tests catch by expecting 512 pixels, 32
    // x 16.
    if (FAILED(context->CreateBitmap(D2D1::SizeU(32, 16), nullptr, 0, &properties, &readable)))
      return {};
    readable->CopyFromBitmap(nullptr, target.Get(), nullptr);
    D2D1_MAPPED_RECT mapped = {};
    if (FAILED(readable->Map(D2D1_MAP_OPTIONS_READ, &mapped)))
      return {};
    std::vector<uint32_t> pixels(32 * 16);
    // Rows are copied one by one because the mapped pitch may exceed the 128 bytes of a row. Read
    // as a little-endian integer, a BGRA texel becomes 0xAARRGGBB, so opaque red is 0xFFFF0000.
    for (int y = 0; y < 16; ++y)
      std::memcpy(&pixels[y * 32], mapped.bits + y * mapped.pitch, 32 * 4);
    readable->Unmap();
    return pixels;
  }

  ComPtr<ID2D1Bitmap1> target;
  std::vector<ComPtr<ID3D11Texture2D>> luma;
  std::vector<ComPtr<ID3D11Texture2D>> chroma;
  std::vector<ComPtr<ID2D1Bitmap1>> bitmaps;
  YCbCrConversion conversion;
};

TEST_F(YCbCrConversionTest, LimitedRangeWhitePlanesDrawWhite) {
  // Limited-range luma runs from 16 to 235 and chroma is neutral at 128, so these values are full
  // white.
  YCbCrSource source = planes(235, 128, 128);
  YCbCrImage image;
  ASSERT_EQ(S_OK, conversion.convert(context.Get(), device.Get(), source, image));
  ASSERT_TRUE(image.image);
  context->BeginDraw();
  context->Clear(D2D1::ColorF(0, 0.0f));
  draw(image, 0.0f);
  ASSERT_EQ(S_OK, context->EndDraw());
  std::vector<uint32_t> pixels = readTarget();
  ASSERT_EQ(512u, pixels.size());
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x)
      ASSERT_LE(channelDistance(0xFFFFFFFF, pixels[y * 32 + x]), 2) << x << "," << y << " " << std::hex
                                                                    << pixels[y * 32 + x];
    // Column 20 lies to the right of the 16 pixel wide image and must keep the transparent clear
    // colour.
    EXPECT_EQ(0u, pixels[y * 32 + 20]);
  }
}

TEST_F(YCbCrConversionTest, TheRegisteredEffectIsCreatedWhereThePlatformOffersCustomEffects) {
  for (const CLSID& id : {YCbCrEffect::planarClassId, YCbCrEffect::packedClassId}) {
    ComPtr<ID2D1Effect> effect;
    HRESULT result = context->CreateEffect(id, &effect);
    if (runningUnderWine()) {
      // Wine's transform graph has no single-node form, so Initialize fails.
      EXPECT_EQ(E_NOTIMPL, result);
      continue;
    }
    ASSERT_EQ(S_OK, result);
    EXPECT_EQ(id == YCbCrEffect::planarClassId ? 2u : 1u, effect->GetInputCount());
    EXPECT_EQ(4u, effect->GetPropertyCount());
    // Properties are read by index here: 3 is the source bits and 2 the target alpha, both still
    // at their defaults.
    EXPECT_EQ(8u, effect->GetValue<UINT32>(3));
    EXPECT_EQ(1.0f, effect->GetValue<FLOAT>(2));
  }
}

TEST_F(YCbCrConversionTest, WithoutCustomEffectsTheStandInsBitmapIsDrawn) {
  if (!runningUnderWine())
    GTEST_SKIP() << "the platform creates custom effects";
  YCbCrSource source = planes(235, 128, 128);
  YCbCrImage image;
  ASSERT_EQ(S_OK, conversion.convert(context.Get(), device.Get(), source, image));
  ComPtr<ID2D1Bitmap1> bitmap;
  // The image has to be a bitmap itself for this query to succeed; the output of an effect would
  // not answer it.
  ASSERT_EQ(S_OK, image.image.As(&bitmap));
  EXPECT_EQ(DXGI_FORMAT_B8G8R8A8_UNORM, bitmap->GetPixelFormat().format);
  EXPECT_EQ(D2D1_ALPHA_MODE_PREMULTIPLIED, bitmap->GetPixelFormat().alphaMode);
}

TEST_F(YCbCrConversionTest, ConversionsOfOnePassKeepTheirOwnPixels) {
  YCbCrSource white = planes(235, 128, 128);
  // Red in BT.709: luma is 16 + 219 x 0.2126 = 62.6, rounded to 63; Cb is 128 - 224 x 0.1146 =
  // 102.3, rounded to 102; Cr is at its upper end, 240.
  YCbCrSource red = planes(63, 102, 240);
  YCbCrImage whiteImage;
  YCbCrImage redImage;
  ASSERT_EQ(S_OK, conversion.convert(context.Get(), device.Get(), white, whiteImage));
  context->BeginDraw();
  context->Clear(D2D1::ColorF(0, 0.0f));
  draw(whiteImage, 0.0f);
  // This conversion runs while the first draw may still be waiting in Direct2D's batch. If both
  // results shared one bitmap, the white half could come out red.
  ASSERT_EQ(S_OK, conversion.convert(context.Get(), device.Get(), red, redImage));
  draw(redImage, 16.0f);
  ASSERT_EQ(S_OK, context->EndDraw());
  std::vector<uint32_t> pixels = readTarget();
  ASSERT_EQ(512u, pixels.size());
  EXPECT_LE(channelDistance(0xFFFFFFFF, pixels[8 * 32 + 8]), 2) << std::hex << pixels[8 * 32 + 8];
  EXPECT_LE(channelDistance(0xFFFF0000, pixels[8 * 32 + 24]), 3) << std::hex << pixels[8 * 32 + 24];
}

TEST_F(YCbCrConversionTest, FractionalSourceRectanglesKeepTheirPlaceInTheImage) {
  YCbCrSource source = planes(235, 128, 128);
  source.sourceRect = {2.5f, 3.25f, 10.5f, 9.75f};
  YCbCrImage image;
  ASSERT_EQ(S_OK, conversion.convert(context.Get(), device.Get(), source, image));
  const D2D1_RECT_F& r = image.sourceRect;
  EXPECT_FLOAT_EQ(8.0f, r.right - r.left);
  EXPECT_FLOAT_EQ(6.5f, r.bottom - r.top);
  // The image may have its own origin, so whole-pixel offsets are free to differ. The fraction
  // must survive, or sampling would shift by part of a pixel: 2.5 keeps 0.5 and 3.25 keeps 0.25.
  EXPECT_FLOAT_EQ(0.5f, r.left - std::floor(r.left));
  EXPECT_FLOAT_EQ(0.25f, r.top - std::floor(r.top));
}

TEST_F(YCbCrConversionTest, RefusesIncompleteRequests) {
  YCbCrSource good = planes(235, 128, 128);
  YCbCrImage image;
  EXPECT_EQ(E_INVALIDARG, conversion.convert(nullptr, device.Get(), good, image));
  YCbCrSource bad = good;
  bad.planeCount = 3;
  EXPECT_EQ(E_INVALIDARG, conversion.convert(context.Get(), device.Get(), bad, image));
  bad = good;
  bad.planeCount = 0;
  EXPECT_EQ(E_INVALIDARG, conversion.convert(context.Get(), device.Get(), bad, image));
  // In order: zero width, a right edge left of the left edge, a NaN edge and an infinite edge.
  for (D2D1_RECT_F rect : {D2D1_RECT_F{4.0f, 4.0f, 4.0f, 8.0f}, D2D1_RECT_F{8.0f, 4.0f, 4.0f, 8.0f},
                           D2D1_RECT_F{0.0f, 0.0f, NAN, 8.0f}, D2D1_RECT_F{0.0f, 0.0f, INFINITY, 8.0f}}) {
    bad = good;
    bad.sourceRect = rect;
    EXPECT_EQ(E_INVALIDARG, conversion.convert(context.Get(), device.Get(), bad, image));
  }
  bad = good;
  // With the bitmaps cleared as well, plane 1 exists in neither form.
  bad.planeTextures[1] = nullptr;
  bad.planeBitmaps[0] = bad.planeBitmaps[1] = nullptr;
  EXPECT_EQ(E_INVALIDARG, conversion.convert(context.Get(), device.Get(), bad, image));
  EXPECT_FALSE(image.image);
}

TEST_F(YCbCrConversionTest, ARegionBesideTheTextureGivesNothingToDraw) {
  YCbCrSource source = planes(235, 128, 128);
  source.planeBitmaps[0] = source.planeBitmaps[1] = nullptr;  // the stand-in's own answer
  // The rectangle is well formed but starts at x = 20, past the 16 pixel wide texture. S_FALSE
  // counts as success, so a caller has to look for it, or for the empty image, before drawing.
  source.sourceRect = {20.0f, 0.0f, 30.0f, 8.0f};
  YCbCrImage image;
  EXPECT_EQ(S_FALSE, conversion.convert(context.Get(), device.Get(), source, image));
  EXPECT_FALSE(image.image);
}

}  // namespace
