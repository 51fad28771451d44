// The colour filters' per-pixel arithmetic against values worked out from
// the formulas by hand (double precision for AdjustHSL, single precision
// step by step for Tint).
#include "graphics/filters/color_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Malvor;
using namespace Malvor::Graphics::BitmapFilterImplementation;

namespace {

Channels rgba(int r, int g, int b, int a) { return Channels{uint8(r), uint8(g), uint8(b), uint8(a)}; }

HslAdjustment hsl(double hueOffset, double saturationShift, double luminanceShift) {
  HslAdjustment a;
  buildLightnessTable(a, (saturationShift - 0.5) * 200.0, (luminanceShift - 0.5) * 200.0);
  a.hueDegrees = (hueOffset - 0.5) * 360.0;
  return a;
}

TEST(FilterColorMath, LightnessTableIsTheIdentityBelowOnePercent) {
  HslAdjustment a;
  buildLightnessTable(a, 0.0, 0.8);  // luminanceShift 0.504
  for (int i = 0; i < 256; ++i) EXPECT_EQ(a.lightnessTable[i], i / 255.0) << i;
  EXPECT_EQ(a.saturationFactor, 1.0);
}

TEST(FilterColorMath, SaturationFactorIsClampedShiftPlusOne) {
  HslAdjustment a;
  buildLightnessTable(a, 50.0, 0.0);
  EXPECT_EQ(a.saturationFactor, 1.5);
  buildLightnessTable(a, -500.0, 0.0);
  EXPECT_EQ(a.saturationFactor, 0.0);
  buildLightnessTable(a, 500.0, 0.0);
  EXPECT_EQ(a.saturationFactor, 2.0);
}

TEST(FilterColorMath, LightnessTableCurvesForBothSigns) {
  HslAdjustment a;
  buildLightnessTable(a, 0.0, 50.0);  // x = 0.5, p = 1.5625
  EXPECT_DOUBLE_EQ(a.lightnessTable[0], 0.0);
  EXPECT_DOUBLE_EQ(a.lightnessTable[255], 1.0);
  EXPECT_NEAR(a.lightnessTable[128], (1 - 128 / 255.0) - std::pow(1 - 128 / 255.0, 1.5625) + 128 / 255.0, 1e-15);
  buildLightnessTable(a, 0.0, -50.0);
  const double y = (1 - 128 / 255.0) * 0.9 + 0.1;
  EXPECT_NEAR(a.lightnessTable[128], y - std::pow(y, 1 / 1.5625) + 128 / 255.0, 1e-15);
}

struct HslCase {
  double hue, saturation, lightness;
  Channels in, out;
};

TEST(FilterColorMath, AdjustHslPixels) {
  const HslCase cases[] = {
      // Red turned by 120 degrees: l = 127/255 gives q = 254/255, p = 0.
      {0.5 + 1.0 / 3.0, 0.5, 0.5, rgba(255, 0, 0, 255), rgba(0, 254, 0, 255)},
      // A quarter turn of an orange.
      {0.75, 0.5, 0.5, rgba(200, 100, 50, 255), rgba(74, 198, 49, 255)},
      // Saturation removed: the table's lightness alone.
      {0.5, 0.0, 0.5, rgba(200, 100, 50, 255), rgba(124, 124, 124, 255)},
      // Lighter and darker by a quarter.
      {0.5, 0.5, 0.75, rgba(200, 100, 50, 255), rgba(218, 146, 110, 255)},
      {0.5, 0.5, 0.25, rgba(200, 100, 50, 255), rgba(145, 72, 36, 255)},
      // Three full turns change nothing but the 0.0039215686 rounding.
      {3.5, 0.5, 0.5, rgba(200, 100, 50, 255), rgba(198, 99, 49, 255)},
      // -990 degrees is a quarter turn.
      {-2.25, 0.5, 0.5, rgba(200, 100, 50, 255), rgba(74, 198, 49, 255)},
      // All-zero pixels stay zero.
      {0.6, 0.5, 0.5, rgba(0, 0, 0, 0), rgba(0, 0, 0, 0)},
      {0.6, 0.5, 0.5, rgba(10, 20, 30, 40), rgba(11, 9, 28, 40)},
      // Doubled saturation: red 123 exceeds alpha 60, which follows it.
      {0.5, 1.0, 0.5, rgba(100, 50, 50, 60), rgba(123, 24, 24, 123)},
  };
  for (const HslCase& c : cases) {
    const Channels got = adjustHslPixel(hsl(c.hue, c.saturation, c.lightness), c.in);
    EXPECT_EQ(got, c.out) << "hue " << c.hue << " got " << std::hex << got.packed();
  }
}

TEST(FilterColorMath, HugeAndNonFiniteHueOffsetsEndAtOnce) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // A non-finite angle counts as 0, where every channel takes p.
  for (double hue : {inf, -inf, nan})
    EXPECT_EQ(adjustHslPixel(hsl(hue, 0.5, 0.5), rgba(200, 100, 50, 255)), rgba(49, 49, 49, 255)) << hue;
  EXPECT_EQ(adjustHslPixel(hsl(1e300, 0.5, 0.5), rgba(200, 100, 50, 255)), rgba(49, 49, 49, 255));
  EXPECT_EQ(adjustHslPixel(hsl(-1e300, 0.5, 0.5), rgba(200, 100, 50, 255)), rgba(198, 198, 198, 255));
}

TEST(FilterColorMath, HueWrapsAsTheLoopWould) {
  EXPECT_EQ(wrapHueDegrees(-60.0), 300.0);
  EXPECT_EQ(wrapHueDegrees(-720.0), 0.0);
  EXPECT_EQ(wrapHueDegrees(360.0), 360.0);
  EXPECT_EQ(wrapHueDegrees(720.0), 360.0);
  EXPECT_EQ(wrapHueDegrees(725.0), 5.0);
  EXPECT_EQ(wrapHueDegrees(-0.5), -0.5 + 360.0);
  EXPECT_EQ(wrapHueDegrees(std::numeric_limits<double>::infinity()), 0.0);
}

TEST(FilterColorMath, DesaturateTakesTheMeanAndClamps) {
  EXPECT_EQ(desaturatePixel(rgba(30, 60, 90, 77), 1.0, 1.0), rgba(60, 60, 60, 77));
  EXPECT_EQ(desaturatePixel(rgba(30, 60, 90, 200), 0.5, 0.5), rgba(30, 30, 30, 100));
  // Values beyond 0..255 are limited, not cut to their low bits.
  EXPECT_EQ(desaturatePixel(rgba(255, 255, 255, 200), 2.0, 2.0), rgba(255, 255, 255, 255));
  EXPECT_EQ(desaturatePixel(rgba(255, 255, 255, 200), -1.0, -1.0), rgba(0, 0, 0, 0));
  EXPECT_EQ(desaturatePixel(rgba(1, 2, 3, 4), 1e300, std::numeric_limits<double>::quiet_NaN()),
            rgba(255, 255, 255, 0));
}

struct TintCase {
  uint32 color;
  double factor;
  Channels in, out;
};

TEST(FilterColorMath, TintPixels) {
  const TintCase cases[] = {
      // White with red clips red first; the excess goes to green and blue.
      {0xFFFF0000u, 1.0, rgba(255, 255, 255, 255), rgba(255, 255, 255, 255)},
      // r1 = 1.5533 clips: e = 0.2966 gives g1 = b1 = 0.29671.
      {0xFFFF0000u, 1.0, rgba(100, 150, 200, 128), rgba(255, 75, 75, 128)},
      // factor 0 reproduces the source, except that blue 0 becomes 1.
      {0xFFFF0000u, 0.0, rgba(100, 150, 0, 77), rgba(100, 150, 1, 77)},
      // Green half-way.
      {0xFF00FF00u, 0.5, rgba(10, 200, 30, 255), rgba(5, 206, 15, 255)},
      // Factors outside 0..1 are limited to 0..255 per channel.
      {0xFFFF0000u, 2.0, rgba(100, 150, 200, 255), rgba(255, 1, 1, 255)},
      {0xFFFF0000u, -1.0, rgba(100, 150, 200, 255), rgba(0, 224, 255, 255)},
      // A black source keeps its black, blue written as 1.
      {0xFF4080C0u, 1.0, rgba(0, 0, 0, 255), rgba(0, 0, 1, 255)},
  };
  for (const TintCase& c : cases) {
    const Channels got = tintPixel(prepareTint(c.color), c.in, c.factor);
    EXPECT_EQ(got, c.out) << std::hex << c.color << " got " << got.packed();
  }
}

TEST(FilterColorMath, BlackTintActsAsGrey) {
  const TintSetup black = prepareTint(0xFF000000u);
  EXPECT_EQ(black.luma, 0.0f);
  EXPECT_TRUE(std::isfinite(black.kR) && std::isfinite(black.kG) && std::isfinite(black.kB));
  // The pixel's luma 0.20765 as grey.
  EXPECT_EQ(tintPixel(black, rgba(30, 60, 90, 255), 1.0), rgba(52, 52, 52, 255));
  const TintSetup grey = prepareTint(0xFF808080u);
  EXPECT_NEAR(black.kR, grey.kR, 1e-6);
  EXPECT_NEAR(black.kG, grey.kG, 1e-6);
  EXPECT_NEAR(black.kB, grey.kB, 1e-6);
}

TEST(FilterColorMath, MeanColorRoundsPremultipliedSums) {
  MeanColorSums none;
  EXPECT_EQ(none.meanColor(), 0u);
  MeanColorSums clear;
  clear.add(rgba(0, 0, 0, 0));
  clear.add(rgba(0, 0, 0, 0));
  EXPECT_EQ(clear.meanColor(), 0u);
  // Opaque red and transparent: alpha round(127.5) = 128, red 255.
  MeanColorSums half;
  half.add(rgba(255, 0, 0, 255));
  half.add(rgba(0, 0, 0, 0));
  EXPECT_EQ(half.meanColor(), 0x80FF0000u);
  // Premultiplied (50, 0, 100, 100) and (100, 100, 0, 200): alpha 150,
  // red 150*255/300 = 127.5 -> 128, green 100*255/300 = 85, blue 85.
  MeanColorSums mixed;
  mixed.add(rgba(50, 0, 100, 100));
  mixed.add(rgba(100, 100, 0, 200));
  EXPECT_EQ(mixed.meanColor(), 0x96805555u);
  // Colours above their alpha are limited to 255.
  MeanColorSums over;
  over.add(rgba(200, 0, 0, 10));
  EXPECT_EQ(over.meanColor(), 0x0AFF0000u);
}

TEST(FilterColorMath, ConversionsAreDefinedForEveryDouble) {
  EXPECT_EQ(truncToInt64(std::numeric_limits<double>::quiet_NaN()), 0);
  EXPECT_EQ(truncToInt64(1e300), INT64_MAX);
  EXPECT_EQ(truncToInt64(-1e300), INT64_MIN);
  EXPECT_EQ(truncToInt64(-2.7), -2);
  EXPECT_EQ(clampToByte(255.9), 255);
  EXPECT_EQ(clampToByte(254.9), 254);
  EXPECT_EQ(clampToByte(-0.5), 0);
}

}  // namespace
