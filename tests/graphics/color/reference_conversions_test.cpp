// The colour conversions against values worked out here from the standards
// themselves (ITU-R BT.601, BT.709, BT.2020 and BT.2100 levels and matrices,
// the primaries' chromaticities, SMPTE ST 2084, ARIB STD-B67), never from the
// library's tables; and the GPU conversion (the custom effect where the
// platform offers it, else the Direct3D stand-in) against the CPU one.
#include "graphics/color/color_space_management.h"
#include "graphics/color/ycbcr_conversion.h"
#include "graphics/color/ycbcr_effect.h"
#include "tests/graphics/color/effect_context_fixture.h"
#include "tests/support/gpu_planes.h"

#include <gtest/gtest.h>

#include <d2d1_1helper.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

using namespace Malvor;
using namespace Malvor::Graphics;
using namespace Malvor::TestSupport;
using Microsoft::WRL::ComPtr;

namespace {

// ---- Reference arithmetic, in double precision ----

struct Chromaticity {
  double x, y;
};
struct Primaries {
  Chromaticity red, green, blue, white;
};
constexpr Chromaticity kD65 = {0.3127, 0.3290};
constexpr Primaries kBt709 = {{0.640, 0.330}, {0.300, 0.600}, {0.150, 0.060}, kD65};
constexpr Primaries kBt2020 = {{0.708, 0.292}, {0.170, 0.797}, {0.131, 0.046}, kD65};
constexpr Primaries kBt470bg = {{0.64, 0.33}, {0.29, 0.60}, {0.15, 0.06}, kD65};
constexpr Primaries kSmpteC = {{0.630, 0.340}, {0.310, 0.595}, {0.155, 0.070}, kD65};  // SMPTE 170M, 240M
constexpr Primaries kDisplayP3 = {{0.680, 0.320}, {0.265, 0.690}, {0.150, 0.060}, kD65};

using Matrix = std::array<std::array<double, 3>, 3>;

Matrix inverse(const Matrix& m) {
  double a = m[0][0], b = m[0][1], c = m[0][2], d = m[1][0], e = m[1][1], f = m[1][2], g = m[2][0], h = m[2][1],
         i = m[2][2];
  double det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
  return {{{(e * i - f * h) / det, (c * h - b * i) / det, (b * f - c * e) / det},
           {(f * g - d * i) / det, (a * i - c * g) / det, (c * d - a * f) / det},
           {(d * h - e * g) / det, (b * g - a * h) / det, (a * e - b * d) / det}}};
}

Matrix product(const Matrix& a, const Matrix& b) {
  Matrix r = {};
  for (int row = 0; row < 3; ++row)
    for (int column = 0; column < 3; ++column)
      for (int k = 0; k < 3; ++k) r[row][column] += a[row][k] * b[k][column];
  return r;
}

std::array<double, 3> xyz(Chromaticity c) { return {c.x / c.y, 1.0, (1.0 - c.x - c.y) / c.y}; }

// Linear RGB to CIE XYZ, scaled so that RGB white gives the white point at Y = 1.
Matrix rgbToXyz(const Primaries& p) {
  std::array<double, 3> columns[3] = {xyz(p.red), xyz(p.green), xyz(p.blue)};
  Matrix m = {};
  for (int row = 0; row < 3; ++row)
    for (int column = 0; column < 3; ++column) m[row][column] = columns[column][row];
  std::array<double, 3> white = xyz(p.white);
  Matrix inv = inverse(m);
  for (int column = 0; column < 3; ++column) {
    double scale = inv[column][0] * white[0] + inv[column][1] * white[1] + inv[column][2] * white[2];
    for (int row = 0; row < 3; ++row) m[row][column] *= scale;
  }
  return m;
}

Matrix between(const Primaries& from, const Primaries& to) { return product(inverse(rgbToXyz(to)), rgbToXyz(from)); }

// SMPTE ST 2084 inverse EOTF: display light in cd/m2 to the signal.
double pqSignal(double candelas) {
  const double m1 = 2610.0 / 16384.0, m2 = 2523.0 / 4096.0 * 128.0;
  const double c1 = 3424.0 / 4096.0, c2 = 2413.0 / 4096.0 * 32.0, c3 = 2392.0 / 4096.0 * 32.0;
  double p = std::pow(candelas / 10000.0, m1);
  return std::pow((c1 + c2 * p) / (1.0 + c3 * p), m2);
}

// Luma weights of a matrix code.
struct LumaWeights {
  uint8 code;
  double kr, kb;
};
constexpr LumaWeights kBt709Weights = {1, 0.2126, 0.0722};
constexpr LumaWeights kBt601Weights = {6, 0.299, 0.114};
constexpr LumaWeights kBt2020Weights = {9, 0.2627, 0.0593};

struct Codes {
  uint32 y, cb, cr;
};

uint32 quantise(double value, int bits) {
  double top = std::ldexp(1.0, bits) - 1.0;
  return uint32(std::clamp(std::round(value), 0.0, top));
}

// R'G'B' to Y'CbCr codes: limited range by BT.601/709/2020
// ((219 Y' + 16) 2^(N-8), (224 C + 128) 2^(N-8)), full range by BT.2100
// ((2^N - 1) Y', (2^N - 1) C + 2^(N-1)).
Codes encode(const LumaWeights& w, const double rgb[3], int bits, bool limited) {
  double y = w.kr * rgb[0] + (1.0 - w.kr - w.kb) * rgb[1] + w.kb * rgb[2];
  double cb = (rgb[2] - y) / (2.0 * (1.0 - w.kb));
  double cr = (rgb[0] - y) / (2.0 * (1.0 - w.kr));
  double step = std::ldexp(1.0, bits - 8);
  if (limited)
    return {quantise((219.0 * y + 16.0) * step, bits), quantise((224.0 * cb + 128.0) * step, bits),
            quantise((224.0 * cr + 128.0) * step, bits)};
  double top = std::ldexp(1.0, bits) - 1.0;
  double zero = std::ldexp(1.0, bits - 1);
  return {quantise(top * y, bits), quantise(top * cb + zero, bits), quantise(top * cr + zero, bits)};
}

// The inverse: codes (chroma codes may be fractional, as a filter blends
// them) back to R'G'B'.
void decode(const LumaWeights& w, double yCode, double cbCode, double crCode, int bits, bool limited,
            double rgb[3]) {
  double y, cb, cr;
  if (limited) {
    double step = std::ldexp(1.0, bits - 8);
    y = (yCode / step - 16.0) / 219.0;
    cb = (cbCode / step - 128.0) / 224.0;
    cr = (crCode / step - 128.0) / 224.0;
  } else {
    double top = std::ldexp(1.0, bits) - 1.0;
    double zero = std::ldexp(1.0, bits - 1);
    y = yCode / top;
    cb = (cbCode - zero) / top;
    cr = (crCode - zero) / top;
  }
  rgb[0] = y + 2.0 * (1.0 - w.kr) * cr;
  rgb[2] = y + 2.0 * (1.0 - w.kb) * cb;
  rgb[1] = (y - w.kr * rgb[0] - w.kb * rgb[2]) / (1.0 - w.kr - w.kb);
}

int code8(double value) { return int(std::round(std::clamp(value, 0.0, 1.0) * 255.0)); }

// R'G'B' through the CPU conversion, as 8-bit codes packed 0xFFRRGGBB.
uint32 throughCpu(ColorSpaceDescriptor from, ColorSpaceDescriptor to, const double rgb[3]) {
  const float in[4] = {float(rgb[0]), float(rgb[1]), float(rgb[2]), 1.0f};
  float out[4] = {};
  ColorSpaceManagement::convert(from, to, in, out);
  return 0xFF000000u | uint32(code8(out[0])) << 16 | uint32(code8(out[1])) << 8 | uint32(code8(out[2]));
}

// The eight bars at 75 %: white, yellow, cyan, green, magenta, red, blue, black.
constexpr double kBars[8][3] = {{0.75, 0.75, 0.75}, {0.75, 0.75, 0.0}, {0.0, 0.75, 0.75}, {0.0, 0.75, 0.0},
                                {0.75, 0.0, 0.75},  {0.75, 0.0, 0.0},  {0.0, 0.0, 0.75},  {0.0, 0.0, 0.0}};

constexpr uint32 kLinear = 8;  // a transfer code without curve: linear light

// ---- The CPU conversion ----

TEST(ReferenceConversions, PrimariesMatricesFollowFromTheChromaticities) {
  struct Case {
    uint8 from, to;
    const Primaries& source;
    const Primaries& target;
  };
  const Case cases[] = {
      {9, 1, kBt2020, kBt709},    {12, 1, kDisplayP3, kBt709}, {5, 1, kBt470bg, kBt709},  {6, 1, kSmpteC, kBt709},
      {1, 9, kBt709, kBt2020},    {12, 9, kDisplayP3, kBt2020}, {5, 9, kBt470bg, kBt2020}, {6, 9, kSmpteC, kBt2020},
      {1, 12, kBt709, kDisplayP3}, {9, 12, kBt2020, kDisplayP3}, {5, 12, kBt470bg, kDisplayP3},
      {6, 12, kSmpteC, kDisplayP3},
  };
  for (const Case& c : cases) {
    Matrix expected = between(c.source, c.target);
    ColorSpaceDescriptor from = kLinear << 8 | c.from;
    ColorSpaceDescriptor to = kLinear << 8 | c.to;
    for (int column = 0; column < 3; ++column) {
      float in[4] = {0.0f, 0.0f, 0.0f, 1.0f};
      in[column] = 1.0f;
      float out[4] = {};
      ASSERT_EQ(S_OK, ColorSpaceManagement::convert(from, to, in, out));
      for (int row = 0; row < 3; ++row)
        EXPECT_NEAR(expected[row][column], out[row], 2e-5) << int(c.from) << " to " << int(c.to) << " row " << row
                                                            << " column " << column;
    }
  }
}

TEST(ReferenceConversions, Smpte170mRedStaysInsideTheBt709Gamut) {
  Matrix m = between(kSmpteC, kBt709);
  const float red[4] = {1.0f, 0.0f, 0.0f, 1.0f};
  float out[4] = {};
  // BT.709 primaries and curve, full range, from SMPTE 170M primaries.
  ASSERT_EQ(S_OK, ColorSpaceManagement::convert(0x00010106, 0x00010101, red, out));
  // The curve passes light below zero through linearly.
  for (int row = 0; row < 3; ++row)
    EXPECT_NEAR(m[row][0] < 0.0 ? m[row][0] : std::pow(m[row][0], 1.0 / 2.4), out[row], 1e-4) << row;
  EXPECT_LT(out[0], 0.98f);
}

TEST(ReferenceConversions, EightBitBarsChangeRangeWithinOneCode) {
  struct Case {
    ColorSpaceDescriptor from, to;
    bool limitedIn, limitedOut;
  };
  const Case cases[] = {
      {0x00010101, 0x01010101, false, true},  // full to limited
      {0x01010101, 0x00010101, true, false},  // limited to full
      {0x05010101, 0x04010101, true, false},  // the same with the camera curves
      {0x04010101, 0x05010101, false, true},
  };
  for (const Case& c : cases) {
    for (const double* bar : kBars) {
      float in[4] = {1.0f, 1.0f, 1.0f, 1.0f};
      for (int i = 0; i < 3; ++i)
        in[i] = c.limitedIn ? float(quantise(219.0 * bar[i] + 16.0, 8)) / 255.0f : float(quantise(255.0 * bar[i], 8)) / 255.0f;
      float out[4] = {};
      ASSERT_EQ(S_OK, ColorSpaceManagement::convert(c.from, c.to, in, out));
      for (int i = 0; i < 3; ++i) {
        int expected = int(c.limitedOut ? quantise(219.0 * bar[i] + 16.0, 8) : quantise(255.0 * bar[i], 8));
        EXPECT_LE(std::abs(int(std::round(out[i] * 255.0f)) - expected), 1)
            << std::hex << c.from << " to " << c.to << std::dec << " channel " << i << " of " << bar[i];
      }
    }
  }
}

TEST(ReferenceConversions, RangeByteFiveIsLimitedRangeLikeOne) {
  // Only the range differs from the target, whose curve matches: 235 is white.
  const float white[4] = {235.0f / 255.0f, 235.0f / 255.0f, 235.0f / 255.0f, 1.0f};
  float out[4] = {};
  ASSERT_EQ(S_OK, ColorSpaceManagement::convert(0x05010101, 0x04010101, white, out));
  EXPECT_NEAR(1.0f, out[0], 1e-4f);
  ASSERT_EQ(S_OK, ColorSpaceManagement::convert(0x04010101, 0x05010101, out, out));
  EXPECT_NEAR(235.0f / 255.0f, out[0], 1e-4f);
  EXPECT_TRUE(ColorSpaceManagement::isLimitedRange(0x05000000));
  EXPECT_TRUE(ColorSpaceManagement::isLimitedRange(0x01000000));
  EXPECT_FALSE(ColorSpaceManagement::isLimitedRange(0x04000000));
  EXPECT_FALSE(ColorSpaceManagement::isLimitedRange(0x00000000));
}

TEST(ReferenceConversions, PqCodesOf100And1000CandelasAndHlgReferenceWhite) {
  // Linear BT.709 light where 1.0 is SDR white at 203 cd/m2 (BT.2408), to PQ.
  for (double candelas : {100.0, 1000.0, 203.0}) {
    const float in[4] = {float(candelas / 203.0), float(candelas / 203.0), float(candelas / 203.0), 1.0f};
    float out[4] = {};
    ASSERT_EQ(S_OK, ColorSpaceManagement::convert(kLinear << 8 | 0x01, 0x00011001, in, out));
    double expected = pqSignal(candelas);
    EXPECT_LE(std::abs(out[0] - expected) * 1023.0, 1.0) << candelas << ": " << out[0] << " for " << expected;
    EXPECT_NEAR(candelas / 10000.0, ColorSpaceManagement::pqEotf(float(expected)), candelas * 1e-7);
  }
  // 10-bit full-range PQ codes of 100 and 1000 cd/m2.
  EXPECT_EQ(520u, quantise(pqSignal(100.0) * 1023.0, 10));
  EXPECT_EQ(769u, quantise(pqSignal(1000.0) * 1023.0, 10));
  // SDR white becomes HLG reference white, 75 % of the signal (BT.2408).
  const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  float hlg[4] = {};
  ASSERT_EQ(S_OK, ColorSpaceManagement::convert(0x00010101, 0x00091209, white, hlg));
  for (int i = 0; i < 3; ++i)
    EXPECT_LE(std::abs(hlg[i] - 0.75) * 1023.0, 1.0) << hlg[i];
}

// ---- The GPU conversion ----

// Converts through the effect where the platform creates custom effects,
// through the stand-in where it does not.
class GpuReferenceTest : public EffectContextTest {
 protected:
  ComPtr<ID3D11Texture2D> plane(DXGI_FORMAT format, uint32 width, uint32 height, const void* texels,
                                uint32 bytesPerTexel) {
    ComPtr<ID3D11Texture2D> texture = makePlaneFromTexels(device.Get(), format, width, height, texels, bytesPerTexel);
    EXPECT_TRUE(texture);
    return texture;
  }

  // Converts the planes (one packed plane or luma and chroma) of a
  // width x height image and reads the drawn pixels as 0xAARRGGBB words.
  std::vector<uint32> convert(std::vector<ComPtr<ID3D11Texture2D>> planes, uint32 width, uint32 height,
                              ColorSpaceDescriptor sourceColorspace, ColorSpaceDescriptor targetColorspace,
                              uint32 bits) {
    YCbCrSource source;
    source.planeCount = uint32(planes.size());
    std::vector<ComPtr<ID2D1Bitmap1>> bitmaps;
    for (uint32 i = 0; i < source.planeCount; ++i) {
      source.planeTextures[i] = planes[i].Get();
      D3D11_TEXTURE2D_DESC desc = {};
      planes[i]->GetDesc(&desc);
      ComPtr<IDXGISurface> surface;
      ComPtr<ID2D1Bitmap1> bitmap;
      D2D1_BITMAP_PROPERTIES1 properties =
          D2D1::BitmapProperties1(D2D1_BITMAP_OPTIONS_NONE, D2D1::PixelFormat(desc.Format, D2D1_ALPHA_MODE_IGNORE));
      if (SUCCEEDED(planes[i].As(&surface)) &&
          SUCCEEDED(context->CreateBitmapFromDxgiSurface(surface.Get(), &properties, &bitmap))) {
        source.planeBitmaps[i] = bitmap.Get();
        bitmaps.push_back(bitmap);
      }
    }
    if (bitmaps.size() != planes.size()) source.planeBitmaps[0] = source.planeBitmaps[1] = nullptr;
    source.sourceRect = {0.0f, 0.0f, float(width), float(height)};
    source.sourceColorspace = sourceColorspace;
    source.targetColorspace = targetColorspace;
    source.sourceBits = bits;

    ComPtr<ID2D1Bitmap1> target;
    D2D1_BITMAP_PROPERTIES1 targetProperties = D2D1::BitmapProperties1(
        D2D1_BITMAP_OPTIONS_TARGET, D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED));
    EXPECT_EQ(S_OK, context->CreateBitmap(D2D1::SizeU(width, height), nullptr, 0, &targetProperties, &target));
    if (!target) return {};
    YCbCrImage image;
    EXPECT_EQ(S_OK, conversion.convert(context.Get(), device.Get(), source, image));
    if (!image.image) return {};
    context->SetTarget(target.Get());
    context->BeginDraw();
    context->Clear(D2D1::ColorF(0, 0.0f));
    context->DrawImage(image.image.Get(), D2D1::Point2F(0.0f, 0.0f), image.sourceRect,
                       D2D1_INTERPOLATION_MODE_LINEAR, D2D1_COMPOSITE_MODE_SOURCE_OVER);
    EXPECT_EQ(S_OK, context->EndDraw());
    context->SetTarget(nullptr);

    D2D1_BITMAP_PROPERTIES1 readProperties =
        D2D1::BitmapProperties1(D2D1_BITMAP_OPTIONS_CPU_READ | D2D1_BITMAP_OPTIONS_CANNOT_DRAW,
                                D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED));
    ComPtr<ID2D1Bitmap1> readable;
    if (FAILED(context->CreateBitmap(D2D1::SizeU(width, height), nullptr, 0, &readProperties, &readable))) return {};
    readable->CopyFromBitmap(nullptr, target.Get(), nullptr);
    D2D1_MAPPED_RECT mapped = {};
    if (FAILED(readable->Map(D2D1_MAP_OPTIONS_READ, &mapped))) return {};
    std::vector<uint32> pixels(size_t(width) * height);
    for (uint32 y = 0; y < height; ++y) std::memcpy(&pixels[size_t(y) * width], mapped.bits + y * mapped.pitch, width * 4);
    readable->Unmap();
    return pixels;
  }

  // One value per pixel as a 4:4:4 pair of 8-bit planes or a packed 10-bit
  // plane (Y in the lowest ten bits, then Cb, then Cr).
  std::vector<uint32> convertCodes(const std::vector<Codes>& codes, uint32 width, uint32 height, int bits,
                                   ColorSpaceDescriptor sourceColorspace, ColorSpaceDescriptor targetColorspace) {
    if (bits == 8) {
      std::vector<uint8> luma;
      std::vector<uint8> chroma;
      for (const Codes& c : codes) {
        luma.push_back(uint8(c.y));
        chroma.push_back(uint8(c.cb));
        chroma.push_back(uint8(c.cr));
      }
      return convert({plane(DXGI_FORMAT_R8_UNORM, width, height, luma.data(), 1),
                      plane(DXGI_FORMAT_R8G8_UNORM, width, height, chroma.data(), 2)},
                     width, height, sourceColorspace, targetColorspace, 8);
    }
    std::vector<uint32> packed;
    for (const Codes& c : codes) packed.push_back(c.y | c.cb << 10 | c.cr << 20 | 3u << 30);
    return convert({plane(DXGI_FORMAT_R10G10B10A2_UNORM, width, height, packed.data(), 4)}, width, height,
                   sourceColorspace, targetColorspace, 10);
  }

  YCbCrConversion conversion;
};

constexpr ColorSpaceDescriptor kUnmanaged = 0x01020202;

ColorSpaceDescriptor videoSpace(uint8 primaries, uint8 transfer, uint8 matrix, bool limited) {
  return ColorSpaceDescriptor(limited ? 1 : 0) << 24 | ColorSpaceDescriptor(matrix) << 16 |
         ColorSpaceDescriptor(transfer) << 8 | primaries;
}

int worstChannel(uint32 expected, uint32 got) { return channelDistance(expected, got); }

TEST_F(GpuReferenceTest, SeventyFivePercentBarsWithinOneCode) {
  for (int bits : {8, 10}) {
    for (bool limited : {true, false}) {
      for (const LumaWeights* weights : {&kBt709Weights, &kBt601Weights, &kBt2020Weights}) {
        SCOPED_TRACE(testing::Message() << bits << " bits, " << (limited ? "limited" : "full") << ", matrix "
                                        << int(weights->code));
        std::vector<Codes> codes;
        for (const double* bar : kBars)
          for (int i = 0; i < 2; ++i) codes.push_back(encode(*weights, bar, bits, limited));
        std::vector<uint32> pixels = convertCodes(codes, 16, 1, bits, videoSpace(1, 1, weights->code, limited),
                                                  kUnmanaged);
        ASSERT_EQ(16u, pixels.size());
        for (int x = 0; x < 16; ++x) {
          const double* bar = kBars[x / 2];
          uint32 expected = 0xFF000000u | uint32(code8(bar[0])) << 16 | uint32(code8(bar[1])) << 8 | uint32(code8(bar[2]));
          EXPECT_LE(worstChannel(expected, pixels[x]), 1) << "bar " << x / 2 << " " << std::hex << pixels[x];
        }
      }
    }
  }
}

TEST_F(GpuReferenceTest, BlackWhiteAndMidGreyComeOutNeutralExactly) {
  struct Case {
    int bits;
    bool limited;
    Codes codes;
    uint32 expected;
  };
  const Case cases[] = {
      {8, true, {16, 128, 128}, 0xFF000000},    {8, true, {235, 128, 128}, 0xFFFFFFFF},
      {8, true, {126, 128, 128}, 0xFF808080},   {8, false, {0, 128, 128}, 0xFF000000},
      {8, false, {255, 128, 128}, 0xFFFFFFFF},  {8, false, {128, 128, 128}, 0xFF808080},
      {10, true, {64, 512, 512}, 0xFF000000},   {10, true, {940, 512, 512}, 0xFFFFFFFF},
      {10, true, {504, 512, 512}, 0xFF808080},  {10, false, {0, 512, 512}, 0xFF000000},
      {10, false, {1023, 512, 512}, 0xFFFFFFFF}, {10, false, {514, 512, 512}, 0xFF808080},
  };
  for (const Case& c : cases) {
    for (const LumaWeights* weights : {&kBt709Weights, &kBt2020Weights}) {
      std::vector<Codes> codes(16, c.codes);
      std::vector<uint32> pixels =
          convertCodes(codes, 4, 4, c.bits, videoSpace(1, 1, weights->code, c.limited), kUnmanaged);
      ASSERT_EQ(16u, pixels.size());
      EXPECT_EQ(c.expected, pixels[5]) << c.bits << " bits, Y " << c.codes.y << ", range " << c.limited << ", matrix "
                                       << int(weights->code) << ": " << std::hex << pixels[5];
    }
  }
}

// Bars (and a grey) decoded here, through the CPU conversion, and the same
// codes through the GPU conversion: within one code for every pair of
// colour spaces, HDR ones included.
TEST_F(GpuReferenceTest, ColourManagedBarsMatchTheCpuConversion) {
  struct Case {
    ColorSpaceDescriptor source;  // limited range
    ColorSpaceDescriptor target;
    const LumaWeights& weights;
  };
  const Case cases[] = {
      {0x01010101, 0x00010D01, kBt709Weights},   // BT.709 to sRGB
      {0x01010101, 0x00091009, kBt709Weights},   // BT.709 to PQ
      {0x01010101, 0x00091209, kBt709Weights},   // BT.709 to HLG
      {0x01060106, 0x00010101, kBt601Weights},   // SMPTE 170M to BT.709
      {0x01091009, 0x00010D01, kBt2020Weights},  // PQ to sRGB
      {0x01091009, 0x00091209, kBt2020Weights},  // PQ to HLG
      {0x01091209, 0x00010D01, kBt2020Weights},  // HLG to sRGB
      {0x01091209, 0x00091009, kBt2020Weights},  // HLG to PQ
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.source << " to " << c.target);
    std::vector<Codes> codes;
    for (const double* bar : kBars) codes.push_back(encode(c.weights, bar, 8, true));
    const double grey[3] = {0.5, 0.5, 0.5};
    codes.push_back(encode(c.weights, grey, 8, true));
    std::vector<uint32> pixels = convertCodes(codes, 9, 1, 8, c.source, c.target);
    ASSERT_EQ(9u, pixels.size());
    for (size_t i = 0; i < codes.size(); ++i) {
      double rgb[3];
      decode(c.weights, codes[i].y, codes[i].cb, codes[i].cr, 8, true, rgb);
      uint32 expected = throughCpu(c.source & 0x00FFFFFFu, c.target, rgb);
      EXPECT_LE(worstChannel(expected, pixels[i]), 1)
          << "colour " << i << ": " << std::hex << pixels[i] << " against " << expected;
    }
  }
  // BT.709 grey 0.5 on a PQ target: display light 0.5^2.4 of SDR white at
  // 203 cd/m2 (BT.1886, BT.2408), not the signal itself.
  const double grey[3] = {0.5, 0.5, 0.5};
  EXPECT_LE(std::abs(int((throughCpu(0x00010101, 0x00091009, grey) >> 16) & 0xFF) -
                     code8(pqSignal(std::pow(0.5, 2.4) * 203.0))),
            1);
}

// Chroma that alternates from column to column (Cb) and row to row (Cr), in
// every subsampling: each pixel against its own chroma, reconstructed
// between the samples' centres as texture filtering does, and decoded here.
TEST_F(GpuReferenceTest, StripedChromaLandsOnItsPixelsInEverySubsampling) {
  constexpr uint32 kWidth = 16, kHeight = 8;
  struct Layout {
    const char* name;
    uint32 shiftX, shiftY;
  };
  const ColorSpaceDescriptor source = 0x01010101;
  const ColorSpaceDescriptor target = 0x00010D01;
  for (const Layout& layout : {Layout{"4:2:0", 1, 1}, Layout{"4:2:2", 1, 0}, Layout{"4:4:4", 0, 0}}) {
    SCOPED_TRACE(layout.name);
    uint32 chromaWidth = kWidth >> layout.shiftX;
    uint32 chromaHeight = kHeight >> layout.shiftY;
    std::vector<uint8> luma(kWidth * kHeight);
    for (uint32 y = 0; y < kHeight; ++y)
      for (uint32 x = 0; x < kWidth; ++x) luma[y * kWidth + x] = uint8(60 + 6 * x + 4 * y);
    auto cbAt = [](uint32 column) { return column % 2 ? 176.0 : 80.0; };
    auto crAt = [](uint32 row) { return row % 2 ? 64.0 : 192.0; };
    std::vector<uint8> chroma;
    for (uint32 y = 0; y < chromaHeight; ++y)
      for (uint32 x = 0; x < chromaWidth; ++x) {
        chroma.push_back(uint8(cbAt(x)));
        chroma.push_back(uint8(crAt(y)));
      }
    std::vector<uint32> pixels = convert({plane(DXGI_FORMAT_R8_UNORM, kWidth, kHeight, luma.data(), 1),
                                          plane(DXGI_FORMAT_R8G8_UNORM, chromaWidth, chromaHeight, chroma.data(), 2)},
                                         kWidth, kHeight, source, target, 8);
    ASSERT_EQ(size_t(kWidth * kHeight), pixels.size());
    // Linear reconstruction between chroma sample centres, clamped at the edges.
    auto blend = [](double position, uint32 count, auto valueAt) {
      double clamped = std::clamp(position, 0.0, double(count - 1));
      uint32 low = uint32(std::floor(clamped));
      uint32 high = std::min(low + 1, count - 1);
      double t = clamped - low;
      return valueAt(low) * (1.0 - t) + valueAt(high) * t;
    };
    for (uint32 y = 0; y < kHeight; ++y) {
      for (uint32 x = 0; x < kWidth; ++x) {
        double u = (x + 0.5) / double(1u << layout.shiftX) - 0.5;
        double v = (y + 0.5) / double(1u << layout.shiftY) - 0.5;
        double rgb[3];
        decode(kBt709Weights, luma[y * kWidth + x], blend(u, chromaWidth, cbAt), blend(v, chromaHeight, crAt), 8,
               true, rgb);
        uint32 expected = throughCpu(source & 0x00FFFFFFu, target, rgb);
        EXPECT_LE(worstChannel(expected, pixels[y * kWidth + x]), 1)
            << x << "," << y << ": " << std::hex << pixels[y * kWidth + x] << " against " << expected;
      }
    }
  }
}

}  // namespace
