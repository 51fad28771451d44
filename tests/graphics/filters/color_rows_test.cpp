// The lane forms of the hue and tint rows against their one-pixel forms, byte
// for byte: random pixels (all-zero, grey and opaque ones among them), every
// row length up to a few lane widths, several byte orders and random
// parameters. The SSE2 forms run everywhere; the AVX2 forms where the
// processor has them, and are then also what the filters use.
#include "graphics/filters/color_rows_sse2.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <vector>

using namespace Malvor;
using namespace Malvor::Graphics::BitmapFilterImplementation;

namespace {

using Row = std::function<void(const uint8*, ChannelOffsets, uint8*, ChannelOffsets, int32)>;
using Pixel = std::function<Channels(Channels)>;

// Each entry puts the four channels at four different positions from 0 to 3, so a written pixel
// fills all of its four bytes.
const ChannelOffsets kOrders[] = {{2, 1, 0, 3}, {0, 1, 2, 3}, {1, 2, 3, 0}, {3, 2, 1, 0}};

class ColorRows : public ::testing::Test {
 protected:
  // The fixed seed makes the integer draws repeat from run to run, so a failing pixel can be met
  // again. Adding, removing or reordering a draw changes the values that follow it.
  std::mt19937 random{20261227u};

  uint8 byte() { return uint8(random()); }
  double unit() { return std::uniform_real_distribution<double>(0.0, 1.0)(random); }

  // One pixel in eight is all zero, one grey and one opaque. The other five are arbitrary, so
  // their colours may exceed their alpha. The braces evaluate the byte() calls from left to right,
  // which keeps the sequence repeatable.
  Channels pixel() {
    switch (random() % 8) {
      case 0: return Channels{};
      case 1: {
        const uint8 v = byte();
        return Channels{v, v, v, byte()};
      }
      case 2: return Channels{byte(), byte(), byte(), 255};
      default: return Channels{byte(), byte(), byte(), byte()};
    }
  }

  // Rows of every length from 1 to 41 and one of 1921, each compared pixel
  // by pixel with the one-pixel form.
  void check(const char* what, const Row& row, const Pixel& expected) {
    // The short lengths leave many different remainders after the last full group of lanes, and
    // 1921 is odd, so the long row ends in a partial group too.
    std::vector<int32> lengths;
    for (int32 n = 1; n <= 41; ++n) lengths.push_back(n);
    lengths.push_back(1921);
    for (int32 n : lengths) {
      // The two orders are drawn separately, so a row form that used the source's offsets for its
      // output would be noticed.
      const ChannelOffsets from = kOrders[random() % 4], to = kOrders[random() % 4];
      std::vector<Channels> source(static_cast<size_t>(n));
      for (Channels& c : source) c = pixel();
      // The output has four bytes more than the row needs, all 0xA5, and the loop at the end
      // expects to find them unchanged. For n = 3 these are bytes 12 to 15.
      std::vector<uint8> in(size_t(n) * 4), out(size_t(n) * 4 + 4, 0xA5);
      for (int32 i = 0; i < n; ++i) {
        uint8* p = &in[size_t(i) * 4];
        p[from.r] = source[size_t(i)].r;
        p[from.g] = source[size_t(i)].g;
        p[from.b] = source[size_t(i)].b;
        p[from.a] = source[size_t(i)].a;
      }
      row(in.data(), from, out.data(), to, n);
      for (int32 i = 0; i < n; ++i) {
        const uint8* p = &out[size_t(i) * 4];
        const Channels got{p[to.r], p[to.g], p[to.b], p[to.a]};
        // The expected value comes from the channels themselves, not from the bytes, so the byte
        // orders affect only the row form.
        const Channels want = expected(source[size_t(i)]);
        // A failed ASSERT leaves check() only. The calling test goes on with its next check.
        ASSERT_EQ(got.packed(), want.packed())
            << what << ": pixel " << i << " of " << n << ", source 0x" << std::hex << source[size_t(i)].packed();
      }
      // Nothing written past the row.
      for (size_t k = size_t(n) * 4; k < out.size(); ++k) ASSERT_EQ(out[k], 0xA5) << what << ", " << n << " pixels";
    }
  }
};

TEST_F(ColorRows, HueLanesAgreeWithOnePixelAtATime) {
  for (int set = 0; set < 12; ++set) {
    HslAdjustment a;
    // Set 0 has no lightness change, which leaves the table as the identity. The other sets draw a
    // shift from -100 up to 100.
    buildLightnessTable(a, (unit() - 0.5) * 200.0, set == 0 ? 0.0 : (unit() - 0.5) * 200.0);
    // Sets 1 and 2 pin both ends of the range the lanes accept, since the random draw can hardly
    // hit 180 exactly.
    a.hueDegrees = set == 1 ? 180.0 : set == 2 ? -180.0 : (unit() - 0.5) * 360.0;
    ASSERT_TRUE(hslRowsInLanes(a));
    const Pixel one = [&](Channels c) { return adjustHslPixel(a, c); };
    check("hue, SSE2", [&](const uint8* s, ChannelOffsets so, uint8* d, ChannelOffsets dof, int32 n) {
      adjustHslRowInLanes(a, s, so, d, dof, n);
    }, one);
    // Without this test the AVX2 form would execute instructions the processor may lack.
    if (wideLanesAvailable())
      check("hue, AVX2", [&](const uint8* s, ChannelOffsets so, uint8* d, ChannelOffsets dof, int32 n) {
        adjustHslRowInWideLanes(a, s, so, d, dof, n);
      }, one);
  }
}

TEST_F(ColorRows, HueShiftsBeyondHalfATurnOrNotFiniteStayOnePixelAtATime) {
  HslAdjustment a;
  buildLightnessTable(a, 10.0, -20.0);
  for (double hue : {200.5, -250.0, 900.0, std::numeric_limits<double>::infinity(),
                     std::numeric_limits<double>::quiet_NaN()}) {
    a.hueDegrees = hue;
    EXPECT_FALSE(hslRowsInLanes(a)) << hue;
    // The cache is new for each hue because its results belong to one adjustment. Within a hue it
    // is carried through all the rows of check(), so remembered results are compared as well.
    ColorResultCache cache;
    check("hue beyond the lanes", [&](const uint8* s, ChannelOffsets so, uint8* d, ChannelOffsets dof, int32 n) {
      adjustHslRow(a, cache, s, so, d, dof, n);
    }, [&](Channels c) { return adjustHslPixel(a, c); });
  }
  // The hue is back within range here, so only the NaN saturation can be the cause of the refusal.
  a.hueDegrees = 10.0;
  a.saturationFactor = std::numeric_limits<double>::quiet_NaN();
  EXPECT_FALSE(hslRowsInLanes(a));
}

TEST_F(ColorRows, TintLanesAgreeWithOnePixelAtATime) {
  for (int set = 0; set < 12; ++set) {
    const uint32 colour = set == 0 ? 0xFFFF0000u : set == 1 ? 0xFF000000u : uint32(random()) | 0xFF000000u;
    // Sets 2 to 4 use factors above 1, below 0 and exactly 0. Of the rest, odd sets use 1 and even
    // sets a random factor.
    const double factor = set == 2 ? 1.5 : set == 3 ? -0.25 : set == 4 ? 0.0 : set % 2 ? 1.0 : unit();
    const TintSetup setup = prepareTint(colour);
    const Pixel one = [&](Channels c) { return tintPixel(setup, c, factor); };
    check("tint, SSE2", [&](const uint8* s, ChannelOffsets so, uint8* d, ChannelOffsets dof, int32 n) {
      tintRowInLanes(setup, factor, s, so, d, dof, n);
    }, one);
    if (wideLanesAvailable())
      check("tint, AVX2", [&](const uint8* s, ChannelOffsets so, uint8* d, ChannelOffsets dof, int32 n) {
        tintRowInWideLanes(setup, factor, s, so, d, dof, n);
      }, one);
  }
}

}  // namespace
