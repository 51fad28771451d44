// The area-averaging scaler on plain rows, against results worked out from
// its fixed-point rules.
#include "graphics/filters/pnm_scale_core.h"

#include "pixel_rows.h"
#include "pnm_scale_reference.h"

#include <gtest/gtest.h>

using namespace Malvor;
using namespace Malvor::Graphics::BitmapFilterImplementation;
using Malvor::TestSupport::PixelRows;

namespace {

const ChannelOffsets kBgra{};

// A refused scale only records a failure here; the all-zero output is still returned, so the
// caller's comparison runs as well.
std::vector<uint32> scaled(PixelRows& source, int32 dw, int32 dh) {
  PixelRows out(dw, dh);
  PnmScaleSides sides{source.width, source.height, dw, dh};
  EXPECT_TRUE(pnmScale(source, kBgra, out, kBgra, sides));
  return out.all();
}

// The unit is the width times the largest power of two that keeps it within 4096: 3 * 1024 = 3072
// and 100 * 32 = 3200.
TEST(FilterPnmScale, UnitDependsOnlyOnTheSourceWidth) {
  EXPECT_EQ(pnmScaleUnit(1), 4096);
  EXPECT_EQ(pnmScaleUnit(3), 3072);
  EXPECT_EQ(pnmScaleUnit(100), 3200);
  EXPECT_EQ(pnmScaleUnit(4096), 4096);
  // Wider sources keep one unit per source pixel.
  EXPECT_EQ(pnmScaleUnit(5000), 5000);
}

// Halving gives each source row and pixel 2048 of the 4096 units, so every destination pixel
// covers exactly one 2 x 2 block and no colours mix.
TEST(FilterPnmScale, BlocksOfOneColourHalveToThoseColours) {
  const uint32 a = 0xFF102030, b = 0xFF405060, c = 0xFF708090, d = 0xFFA0B0C0;
  PixelRows source(4, 4, {a, a, b, b, a, a, b, b, c, c, d, d, c, c, d, d});
  EXPECT_EQ(scaled(source, 2, 2), (std::vector<uint32>{a, b, c, d}));
}

// 0x12345678 has colours above its alpha. The finishing arithmetic would limit them to 0x12, so
// getting it back unchanged shows that equal sides bypass that arithmetic.
TEST(FilterPnmScale, SameSizeCopiesThePixels) {
  const std::vector<uint32> pixels{0x80402010, 0x00000000, 0xFFFFFFFF, 0x01010101, 0x7F7F0000, 0x12345678};
  PixelRows source(3, 2, pixels);
  EXPECT_EQ(scaled(source, 3, 2), pixels);
}

// Premultiplied 5 x 3 pixels (every colour at most its alpha).
const std::vector<uint32> kFiveByThree{0xa526650c, 0x25220617, 0x1d1d1006, 0x13020d0d, 0x230f0523,
                                       0xd90fd390, 0x3f1c0732, 0x19070111, 0x44253512, 0x3c241323,
                                       0x5c0d4a49, 0x602f0c46, 0x20030d1f, 0xdac65077, 0xe85c4c3f};

// The unit is 5 * 512 = 2560. The first pixel's alpha comes from rows weighted 1706 and 854,
// giving 182 and 46 in the first two columns; weighted 1536 and 1024 these give 128, the 0x80
// expected.
TEST(FilterPnmScale, ShrinksBothWays) {
  PixelRows source(5, 3, kFiveByThree);
  EXPECT_EQ(scaled(source, 3, 2),
            (std::vector<uint32>{0x801e542e, 0x21150d0f, 0x2812101a, 0x72174b52, 0x4527152d, 0xac653e41}));
}

// The first pixel takes all its units from the first source pixel, yet its green goes from 0x65 to
// 0x63: each pass takes the colour out of premultiplied form and back with truncating divisions,
// 101 to 100 to 99. The expected values include this loss.
TEST(FilterPnmScale, GrowsBothWays) {
  PixelRows source(5, 3, kFiveByThree);
  EXPECT_EQ(scaled(source, 7, 4),
            (std::vector<uint32>{0xa526630c, 0x58232b12, 0x231f0813, 0x1d1d1006, 0x15070d0b, 0x19070915, 0x230f0523,
                                 0xc815ad63, 0x701a483f, 0x30190622, 0x1a0e060d, 0x2f17200f, 0x341a1d17, 0x341d0e23,
                                 0xaf0ea478, 0x72194651, 0x411c0731, 0x1b050515, 0x6448322d, 0x764b3430, 0x7536262c,
                                 0x5c0d4847, 0x5e212446, 0x53260c3d, 0x20030d1d, 0xb59e4264, 0xe09a4d5f, 0xe85a4a3d}));
}

// A source pixel carries 1024 of the 2560 units, so a destination pixel averages two and a half of
// them. A source row carries 4266, so it reaches into more than one destination row.
TEST(FilterPnmScale, NarrowerAndTaller) {
  PixelRows source(5, 3, kFiveByThree);
  EXPECT_EQ(scaled(source, 2, 5), (std::vector<uint32>{0x57222d0f, 0x1b0c0a14, 0x611c3b24, 0x25121015, 0x75125650,
                                                       0x381e1c18, 0x5e163544, 0x8f57343c, 0x5218243f, 0xba73404e}));
}

TEST(FilterPnmScale, ARowThatFallsShortIsFilledWithTheLastSourcePixel) {
  // 2073 wide to 3: the truncated step of 2 units per pixel covers only two
  // destination pixels; the third takes the last source pixel.
  std::vector<uint32> row;
  // Green runs through 0 to 199, so long stretches average to 0x63, while the last pixel has (2072
  // * 7) % 200 = 104, or 0x68. That difference identifies the third pixel's source.
  for (uint32 i = 0; i < 2073; ++i) row.push_back(0xFF0A0005u | ((i * 7) % 200) << 8);
  PixelRows source(2073, 1, row);
  EXPECT_EQ(scaled(source, 3, 1), (std::vector<uint32>{0xff0a6305, 0xff0a6305, 0xff0a6805}));
}

TEST(FilterPnmScale, WideSourcesAverageEverySourcePixel) {
  // 5000 wide: halves of black and white average to the two greys' mean
  // per destination pixel, and every destination pixel is written.
  std::vector<uint32> row(5000, 0xFF000000u);
  // Each destination pixel covers 5000 / 4 = 1250 source pixels, so the change at 2500 falls on an
  // edge and no pixel mixes black with white.
  for (size_t i = 2500; i < 5000; ++i) row[i] = 0xFFFFFFFFu;
  PixelRows source(5000, 1, row);
  const std::vector<uint32> out = scaled(source, 4, 1);
  EXPECT_EQ(out, (std::vector<uint32>{0xFF000000u, 0xFF000000u, 0xFFFFFFFFu, 0xFFFFFFFFu}));
  // With a unit of 100000 the blue sum is about 9.6 million, and its product with 255 in the
  // finishing rule is about 2.4e9, more than a signed 32-bit integer holds.
  std::vector<uint32> wide(100000, 0xFF204060u);
  PixelRows huge(100000, 1, wide);
  EXPECT_EQ(scaled(huge, 10, 1), std::vector<uint32>(10, 0xFF204060u));
}

TEST(FilterPnmScale, TallSourcesEndAndAverageEveryRow) {
  // 1 wide gives a unit of 4096 rows; 10000 rows into 1 used to need a step
  // of 0 units per row.
  std::vector<uint32> column(10000, 0xFF000000u);
  // Equal halves of 0 and 0xFE average to 127, the 0x7F expected; with two destination rows the
  // change at 5000 falls on their edge.
  for (size_t i = 5000; i < 10000; ++i) column[i] = 0xFFFEFEFEu;
  PixelRows source(1, 10000, column);
  EXPECT_EQ(scaled(source, 1, 1), (std::vector<uint32>{0xFF7F7F7Fu}));
  EXPECT_EQ(scaled(source, 1, 2), (std::vector<uint32>{0xFF000000u, 0xFFFEFEFEu}));
}

TEST(FilterPnmScale, HugeGrowthKeepsItsArithmeticInRange) {
  // 1 pixel to 600000: a step of 2.4e9 units would not fit 32 bits.
  PixelRows source(1, 1, {0xFF336699u});
  EXPECT_EQ(scaled(source, 600000, 1), std::vector<uint32>(600000, 0xFF336699u));
}

// The sides passed in decide the refusal, not the rows, which are 2 x 2 here. A zero source width
// and a negative destination height both count as empty.
TEST(FilterPnmScale, RefusesEmptySides) {
  PixelRows source(2, 2), out(2, 2);
  EXPECT_FALSE(pnmScale(source, kBgra, out, kBgra, PnmScaleSides{0, 2, 2, 2}));
  EXPECT_FALSE(pnmScale(source, kBgra, out, kBgra, PnmScaleSides{2, 2, 2, -1}));
}

TEST(FilterPnmScale, MissingRowsReadAsTransparentAndAreSkipped) {
  class Holey : public PixelRows {
   public:
    using PixelRows::PixelRows;
    // Only access through row loses row 1. The constructor and at use the storage directly, so the
    // final check can look at a destination row that the scaler was never given.
    uint8* row(int32 y) override { return y == 1 ? nullptr : PixelRows::row(y); }
  };
  Holey source(1, 2, {0xFFFFFFFFu, 0xFFFFFFFFu});
  Holey out(2, 2);
  EXPECT_TRUE(pnmScale(source, kBgra, out, kBgra, PnmScaleSides{1, 2, 2, 2}));
  EXPECT_EQ(out.at(0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(out.at(1, 0), 0xFFFFFFFFu);
  EXPECT_EQ(out.at(0, 1), 0u);  // never written
}

}  // namespace

namespace {

using Malvor::TestSupport::RefImage;
using Malvor::TestSupport::RefPixel;
using Malvor::TestSupport::referencePnmScale;

TEST(FilterPnmScale, AgreesWithTheStepByStepLoopWhereverItWrites) {
  uint32 seed = 2024;
  // The fixed seed and wrapping unsigned arithmetic repeat the same cases on every run. The low 8
  // bits are dropped because they repeat with a short period in such a generator; n must not be 0.
  auto next = [&seed](uint32 n) {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % n;
  };
  for (int round = 0; round < 340; ++round) {
    // Small bitmaps of every shape, then wide rows up to 4096 pixels, where
    // the unit is the width itself.
    const bool wide = round >= 300;
    // Wide sources are 2049 to 4096 pixels. Doubling any of these widths passes 4096, so the unit
    // equals the width.
    const int32 sw = int32(wide ? 2049 + next(2048) : 1 + next(40)), sh = int32(1 + next(wide ? 3 : 40));
    const int32 dw = int32(1 + next(wide ? 9 : 60)), dh = int32(1 + next(wide ? 3 : 60));
    RefImage image(size_t(sh), std::vector<RefPixel>(size_t(sw), RefPixel{}));
    PixelRows source(sw, sh);
    for (int32 y = 0; y < sh; ++y)
      for (int32 x = 0; x < sw; ++x) {
        const int32 a = int32(next(256));
        // Drawing each colour from 0 to a keeps the pixel premultiplied. Braced initialisers run
        // left to right, so the order of the draws is fixed.
        RefPixel p{int32(next(uint32(a) + 1)), int32(next(uint32(a) + 1)), int32(next(uint32(a) + 1)), a};
        image[size_t(y)][size_t(x)] = p;
        source.set(x, y, uint32(p[3]) << 24 | uint32(p[0]) << 16 | uint32(p[1]) << 8 | uint32(p[2]));
      }
    const auto expected = referencePnmScale(image, dw, dh);
    PixelRows out(dw, dh);
    ASSERT_TRUE(pnmScale(source, kBgra, out, kBgra, PnmScaleSides{sw, sh, dw, dh}));
    for (int32 y = 0; y < dh; ++y)
      for (int32 x = 0; x < dw; ++x) {
        const auto& e = expected[size_t(y)][size_t(x)];
        // An empty entry is a pixel the reference loop never reached because its truncated steps
        // ran out, so there is no value to compare.
        if (!e) continue;
        const uint32 want = uint32((*e)[3]) << 24 | uint32((*e)[0]) << 16 | uint32((*e)[1]) << 8 | uint32((*e)[2]);
        ASSERT_EQ(out.at(x, y), want) << sw << "x" << sh << " -> " << dw << "x" << dh << " at " << x << "," << y;
      }
  }
}

}  // namespace
