// Every pixel filter against a plain loop written from its formulas, on random
// images of odd sizes, byte orders and row paddings with random parameters:
// once as a filter that works on the caller's thread and once as one the
// filter factory made, which spreads large images over its threads. Both must
// agree with the loop on every byte.
#include "filter_rig.h"
#include "pnm_scale_reference.h"

#include "graphics/filters/bitmap_filter_factory.h"
#include "graphics/filters/color_filters.h"
#include "graphics/filters/filter_vector.h"
#include "graphics/filters/geometric_filters.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>

using namespace Malvor;
using namespace Malvor::Graphics;
using namespace Malvor::Graphics::BitmapFilterImplementation;
using namespace Malvor::TestSupport;

namespace {

struct Size {
  int32 width, height;
};

// The sizes every filter is checked on: one pixel, a small odd block, one
// more than full HD each way (so bands split unevenly), and thin and
// lopsided ones.
const Size kSizes[] = {{1, 1}, {3, 7}, {1921, 1081}, {257, 129}, {5, 613}, {999, 2}};

uint8 byteOf(uint32 argb, int shift) { return uint8(argb >> shift); }

class FilterReferenceTest : public FilterRig {
 protected:
  FilterReferenceTest() : random(20261227u) {}

  uint32 next() { return uint32(random()); }
  double unit() { return std::uniform_real_distribution<double>(0.0, 1.0)(random); }

  // A random picture: random pixels, some runs of one colour (as pictures
  // have, so that results kept per colour are met again), fully transparent
  // and opaque black pixels among them. premultiplied keeps every colour at
  // or below its alpha.
  std::vector<uint32> picture(Size size, bool premultiplied) {
    std::vector<uint32> argb(size_t(size.width) * size_t(size.height));
    uint32 run = next();
    for (uint32& p : argb) {
      const uint32 pick = next() % 16;
      if (pick == 0) run = next();
      uint32 v = pick < 6 ? run : pick == 6 ? 0u : pick == 7 ? 0xFF000000u : next();
      if (premultiplied) {
        const uint32 a = v >> 24;
        auto scaled = [&](int shift) { return (((v >> shift) & 255) * a / 255) << shift; };
        v = a << 24 | scaled(16) | scaled(8) | scaled(0);
      }
      p = v;
    }
    return argb;
  }

  // The picture in a bitmap of a random byte order, its rows padded at
  // random; the results are made in another random byte order.
  IPtr<FakeBitmap> bitmapOf(Size size, const std::vector<uint32>& argb) {
    const auto format = PixelFormat(next() % 4);
    const int32 padding = next() % 2 ? int32(next() % 5) : 0;
    IPtr<FakeBitmap> b(new FakeBitmap(size.width, size.height, format, size.width + padding));
    for (int32 y = 0; y < size.height; ++y)
      for (int32 x = 0; x < size.width; ++x) b->setPixel(x, y, argb[size_t(y) * size_t(size.width) + size_t(x)]);
    graphics->bitmaps->pixelFormat = int32(next() % 4);
    return b;
  }

  // The filter made both ways, set up by setUp.
  struct Pair {
    IPtr<IBitmapFilter> alone, shared;
  };
  Pair both(const char* name) {
    if (!filters) filters = IPtr<IBitmapFilterFactory>(BitmapFilterFactory::create(graphics->asFactory()));
    Pair p{IPtr<IBitmapFilter>(BitmapFilterFactory::createBuiltinFilter(name, graphics->asFactory())),
           IPtr<IBitmapFilter>(filters->createFilter(name))};
    EXPECT_TRUE(p.alone && p.shared);
    return p;
  }

  // Runs the filter both ways over input and compares each output pixel with
  // expected(source pixel).
  void checkPixels(const char* name, Size size, const std::vector<uint32>& argb,
                   const std::function<void(IBitmapFilter*)>& setUp, const std::function<uint32(uint32)>& expected) {
    std::vector<uint32> want(argb.size());
    std::transform(argb.begin(), argb.end(), want.begin(), expected);
    Pair p = both(name);
    if (!p.alone || !p.shared) return;
    for (IBitmapFilter* f : {p.alone.get(), p.shared.get()}) {
      IPtr<FakeBitmap> input = bitmapOf(size, argb);
      setUp(f);
      ASSERT_EQ(setBitmap(f, input), S_OK);
      const std::vector<uint32> got = outputPixels(f);
      ASSERT_EQ(got.size(), want.size()) << name << " " << size.width << "x" << size.height;
      for (size_t i = 0; i < want.size(); ++i)
        ASSERT_EQ(got[i], want[i]) << name << " " << size.width << "x" << size.height << " pixel " << i
                                   << " of 0x" << std::hex << argb[i] << (f == p.shared.get() ? " (shared)" : "");
    }
  }

  std::mt19937 random;
  IPtr<IBitmapFilterFactory> filters;
};

// --- References, from the filters' formulas -------------------------------

constexpr double kEps = 2.220446049250313e-16;

struct HslReference {
  double hue = 0, factor = 1, table[256] = {};

  HslReference(double hueOffset, double saturationShift, double luminanceShift) {
    hue = (hueOffset - 0.5) * 360;
    const double l = (luminanceShift - 0.5) * 200, s = (saturationShift - 0.5) * 200;
    factor = std::min(std::max(s / 100, -1.0), 1.0) + 1;
    const int sign = std::fabs(l) < 1 ? 0 : l < 0 ? -1 : 1;
    const double x = std::min(std::max(sign * l / 100, 0.0), 1.0);
    const double p = (x * 0.5 + 1) * (x * 0.5 + 1);
    for (int i = 0; i < 256; ++i) {
      const double v = i / 255.0;
      if (sign < 0) {
        const double y = (1 - v) * 0.9 + 0.1;
        table[i] = y - std::pow(y, 1 / p) + v;
      } else {
        table[i] = (1 - v) - std::pow(1 - v, p) + v;
      }
    }
  }

  static double channel(double p, double q, double t) {
    while (t < 0) t += 360;
    while (t > 360) t -= 360;
    if (t < 60) return p + (q - p) * t / 60;
    if (t < 180) return q;
    if (t < 240) return p + (q - p) * (240 - t) / 60;
    return p;
  }

  uint32 operator()(uint32 argb) const {
    if (argb == 0) return 0;
    const double r = byteOf(argb, 16) * 0.0039215686, g = byteOf(argb, 8) * 0.0039215686,
                 b = byteOf(argb, 0) * 0.0039215686;
    const double mx = std::max(r, std::max(g, b)), mn = std::min(r, std::min(g, b));
    const double l = (mx + mn) / 2, d = mx - mn;
    double s1 = 0, h = 0;
    if (!(std::fabs(d) <= kEps)) {
      s1 = l > 0.5 ? d / (2 - d) : d / (mx + mn);
      if (std::fabs(r - mx) <= kEps)
        h = (g - b) / d;
      else if (std::fabs(g - mx) <= kEps)
        h = (b - r) / d + 2;
      else
        h = (r - g) / d + 4;
      h = h * 0.16666666667;
      if (h < 0) h += 1;
    }
    const double angle = h * 360 + hue;
    const double lt = table[int64(l * 255) & 255];
    const double s2 = std::min(std::max(s1 * factor, 0.0), 1.0);
    double red = lt, green = lt, blue = lt;
    if (!(std::fabs(s2) <= kEps)) {
      const double q = lt < 0.5 ? (s2 + 1) * lt : lt + s2 - lt * s2;
      const double p = 2 * lt - q;
      red = channel(p, q, angle + 120);
      green = channel(p, q, angle);
      blue = channel(p, q, angle - 120);
    }
    uint32 alpha = argb >> 24;
    const int64 top = int64(std::max(red, std::max(green, blue)) * 255);
    if (top > int64(alpha)) alpha = uint32(top) & 255;
    return alpha << 24 | (uint32(int64(red * 255)) & 255) << 16 | (uint32(int64(green * 255)) & 255) << 8 |
           (uint32(int64(blue * 255)) & 255);
  }
};

struct TintReference {
  float tr, tg, tb, yt, kR, kG, kB;
  double factor;

  TintReference(uint32 color, double f) : factor(f) {
    tr = float(byteOf(color, 16)) / 255.0f;
    tg = float(byteOf(color, 8)) / 255.0f;
    tb = float(byteOf(color, 0)) / 255.0f;
    yt = 0.537f * tg + 0.349f * tr + 0.114f * tb;
    kR = 0.349f * tr / yt;
    kG = 0.537f * tg / yt;
    kB = 0.114f * tb / yt;
  }

  static bool clip(float& v, float& o) {
    if (v < 0) {
      o = v;
      v = 0;
      return true;
    }
    if (v > 1) {
      o = v - 1;
      v = 1;
      return true;
    }
    return false;
  }

  uint32 operator()(uint32 argb) const {
    const uint8 R = byteOf(argb, 16), G = byteOf(argb, 8), B = byteOf(argb, 0);
    const float r = float(R) / 255.0f, g = float(G) / 255.0f, b = float(B) / 255.0f;
    const float d = (0.537f * g + 0.349f * r + 0.114f * b) - yt;
    float dG = d * kG, dB = d * kB, r1 = tr + d * kR * 2.8653295f;
    bool rc = false, gc = false, bc = false;
    float xR = 0, xG = 0, xB = 0, yG = 0, o = 0;
    if (clip(r1, o)) {
      const float e = o * 0.349f / 0.651f;
      dG += e * 0.537f;
      dB += e * 0.114f;
      rc = true;
    }
    float g1 = tg + dG * 1.8621974f;
    if (clip(g1, o)) {
      const float e = o * 0.537f / 0.463f;
      if (rc) {
        dB += e * 0.463f;
      } else {
        xR = e * 0.349f;
        dB += e * 0.114f;
      }
      gc = true;
    }
    float b1 = tb + dB * 8.77193f;
    if (clip(b1, o)) {
      const float e = o * 0.114f / 0.886f;
      bc = true;
      if (rc && !gc) xG = e * 0.886f;
      if (gc && !rc) xR += e * 0.886f;
      if (!rc && !gc) {
        xR += e * 0.349f;
        xG = e * 0.537f;
      }
      if (xG != 0) {
        g1 += xG * 1.8621974f;
        if (g1 < 0) {
          if (!rc) xR += g1 * 0.537f;
          g1 = 0;
          gc = true;
        } else if (g1 > 1) {
          if (!rc) xR += (g1 - 1) * 0.537f;
          g1 = 1;
          gc = true;
        }
      }
    }
    if (xR != 0) {
      r1 += xR * 2.8653295f;
      if (clip(r1, o)) {
        const float e = o * 0.349f / 0.651f;
        if (gc && !bc) xB = e * 0.651f;
        if (bc && !gc) yG = e * 0.651f;
        if (!gc && !bc) {
          xB = e * 0.114f;
          yG = e * 0.537f;
        }
      }
    }
    if (yG != 0) {
      g1 += yG * 1.8621974f;
      if (g1 < 0) {
        if (!bc) xB += g1 * 0.537f;
        g1 = 0;
      } else if (g1 > 1) {
        if (!bc) xB += (g1 - 1) * 0.537f;
        g1 = 1;
      }
    }
    if (xB != 0) b1 = std::min(std::max(b1 + xB * 8.77193f, 0.0f), 1.0f);
    auto out = [&](float c1, uint8 v) { return uint32(std::floor(float(c1 * factor * 255 + v * (1 - factor)))) & 255; };
    uint32 blue = out(b1, B);
    if (blue == 0) blue = 1;
    return (argb & 0xFF000000u) | out(r1, R) << 16 | out(g1, G) << 8 | blue;
  }
};

// --- The filters ------------------------------------------------------------

TEST_F(FilterReferenceTest, AdjustHslAgreesWithItsFormulas) {
  for (const Size size : kSizes) {
    const double hue = unit(), saturation = unit(), luminance = unit();
    checkPixels(
        "AdjustHSL", size, picture(size, true),
        [&](IBitmapFilter* f) {
          setFloat(f, "hueOffset", hue);
          setFloat(f, "saturationShift", saturation);
          setFloat(f, "luminanceShift", luminance);
        },
        HslReference(hue, saturation, luminance));
  }
  // Hue shifts of more than half a turn either way, through the filter.
  for (const double hue : {1.3, -0.25}) {
    const Size size{257, 129};
    checkPixels(
        "AdjustHSL", size, picture(size, true),
        [&](IBitmapFilter* f) {
          setFloat(f, "hueOffset", hue);
          setFloat(f, "saturationShift", 0.7);
          setFloat(f, "luminanceShift", 0.4);
        },
        HslReference(hue, 0.7, 0.4));
  }
  // Below one percent of lightness shift the table is the identity.
  const Size size{37, 11};
  checkPixels(
      "AdjustHSL", size, picture(size, true), [](IBitmapFilter* f) { setFloat(f, "luminanceShift", 0.504); },
      HslReference(0.5, 0.5, 0.504));
}

TEST_F(FilterReferenceTest, DesaturateAgreesWithItsFormulas) {
  for (const Size size : kSizes) {
    const double grey = unit(), alpha = unit();
    checkPixels(
        "Desaturate", size, picture(size, false),
        [&](IBitmapFilter* f) {
          setFloat(f, "grayFactor", grey);
          setFloat(f, "alphaFactor", alpha);
        },
        [&](uint32 argb) {
          const uint32 g =
              uint32(int64((byteOf(argb, 16) + byteOf(argb, 8) + byteOf(argb, 0)) * (grey / 3.0))) & 255;
          const uint32 a = uint32(int64(byteOf(argb, 24) * alpha)) & 255;
          return a << 24 | g << 16 | g << 8 | g;
        });
  }
  // The defaults: (30, 60, 90) turns grey 60.
  checkPixels(
      "Desaturate", Size{1, 1}, {0x801E3C5Au}, [](IBitmapFilter*) {}, [](uint32) { return 0x803C3C3Cu; });
}

TEST_F(FilterReferenceTest, ReplaceColorAgreesWithItsFormulas) {
  for (const Size size : kSizes) {
    const std::vector<uint32> argb = picture(size, false);
    // Half the time a colour the picture holds, else the default opaque
    // black, which the picture holds too.
    const uint32 from = next() % 2 ? argb[next() % argb.size()] : 0xFF000000u;
    const uint32 to = next();
    checkPixels(
        "ReplaceColor", size, argb,
        [&](IBitmapFilter* f) {
          setInteger(f, "colorToReplace", from);
          setInteger(f, "replaceColor", to);
        },
        [&](uint32 p) { return p == from ? to : p; });
  }
  // Black of any other alpha stays.
  checkPixels(
      "ReplaceColor", Size{2, 1}, {0xFF000000u, 0x7F000000u}, [](IBitmapFilter*) {},
      [](uint32 p) { return p == 0xFF000000u ? 0xFF808080u : p; });
}

TEST_F(FilterReferenceTest, TintAgreesWithItsFormulas) {
  for (const Size size : kSizes) {
    uint32 color = next() | 0xFF000000u;
    if ((color & 0xFFFFFFu) == 0) color |= 1;  // black has no luma to keep
    const double factor = next() % 4 == 0 ? 1.0 : unit();
    checkPixels(
        "Tint", size, picture(size, false),
        [&](IBitmapFilter* f) {
          setInteger(f, "color", color);
          setFloat(f, "factor", factor);
        },
        TintReference(color, factor));
  }
  // The default red tint, and factor 0, which gives back the source but a
  // blue of 0.
  const Size size{41, 3};
  checkPixels("Tint", size, picture(size, false), [](IBitmapFilter*) {}, TintReference(0xFFFF0000u, 1.0));
  checkPixels(
      "Tint", size, picture(size, false), [](IBitmapFilter* f) { setFloat(f, "factor", 0.0); },
      [](uint32 p) { return (p & 0xFF) == 0 ? p | 1 : p; });
}

TEST_F(FilterReferenceTest, MeanColorAgreesWithTheRoundedMeans) {
  for (const Size size : kSizes) {
    const std::vector<uint32> argb = picture(size, true);
    uint64 sum[4] = {0, 0, 0, 0};
    for (uint32 p : argb)
      for (int k = 0; k < 4; ++k) sum[k] += byteOf(p, 8 * k);
    const uint64 n = argb.size(), a = sum[3];
    uint32 want = 0;
    if (a != 0) {
      // Alpha the rounded mean alpha; each colour its rounded share of the
      // alpha sum, at most 255.
      want = uint32((2 * a + n) / (2 * n)) << 24;
      for (int k = 0; k < 3; ++k) want |= uint32(std::min<uint64>(255, (2 * sum[k] * 255 + a) / (2 * a))) << (8 * k);
    }
    Pair p = both("MeanColor");
    for (IBitmapFilter* f : {p.alone.get(), p.shared.get()}) {
      IPtr<FakeBitmap> input = bitmapOf(size, argb);
      ASSERT_EQ(setBitmap(f, input), S_OK);
      FVariant color;
      ASSERT_EQ(f->getParameter("color", color, 1), S_OK);
      EXPECT_EQ(uint32(color.getInt()), want) << size.width << "x" << size.height;
    }
  }
}

TEST_F(FilterReferenceTest, PnmScaleAgreesWithTheStepByStepScaler) {
  struct Case {
    Size from, to;
  };
  const Case cases[] = {
      {{1, 1}, {1, 1}},        {{1, 1}, {3, 5}},       {{3, 7}, {2, 3}},        {{3, 7}, {7, 3}},
      {{1921, 1081}, {960, 540}}, {{1921, 1081}, {1921, 333}}, {{257, 129}, {1000, 129}}, {{5, 613}, {4, 17}},
      {{999, 2}, {101, 9}},
      // A third each way, a size kept, growth by odd factors, single rows
      // and columns either side.
      {{1921, 1081}, {640, 360}}, {{41, 29}, {41, 29}}, {{7, 5}, {23, 17}}, {{1, 1}, {9, 1}},
      {{1, 301}, {3, 77}},     {{613, 1}, {200, 3}},  {{613, 1}, {1, 1}},   {{1, 301}, {1, 1}},
      {{97, 1}, {1, 13}},
  };
  for (const Case& c : cases) {
    const std::vector<uint32> argb = picture(c.from, true);
    RefImage image(size_t(c.from.height), std::vector<RefPixel>(size_t(c.from.width)));
    for (int32 y = 0; y < c.from.height; ++y)
      for (int32 x = 0; x < c.from.width; ++x) {
        const uint32 p = argb[size_t(y) * size_t(c.from.width) + size_t(x)];
        image[size_t(y)][size_t(x)] = RefPixel{byteOf(p, 16), byteOf(p, 8), byteOf(p, 0), byteOf(p, 24)};
      }
    const RefResult want = referencePnmScale(image, c.to.width, c.to.height);
    Pair p = both("PNMScale");
    for (IBitmapFilter* f : {p.alone.get(), p.shared.get()}) {
      IPtr<FakeBitmap> input = bitmapOf(c.from, argb);
      // Rows of the source's width are copied as bytes: only one byte order
      // on both sides keeps their colours.
      if (c.to.width == c.from.width) graphics->bitmaps->pixelFormat = input->format;
      IPtr<Vector> size(new Vector(2, c.to.width, c.to.height));
      ASSERT_EQ(f->setParameter("destinationSize", FVariant(static_cast<FUnknown*>(size->vectorPart()))), S_OK);
      ASSERT_EQ(setBitmap(f, input), S_OK);
      IBitmap* out = output(f);
      ASSERT_NE(out, nullptr);
      size_t compared = 0;
      for (int32 y = 0; y < c.to.height; ++y)
        for (int32 x = 0; x < c.to.width; ++x) {
          const std::optional<RefPixel>& w = want[size_t(y)][size_t(x)];
          if (!w) continue;
          const uint32 expected = uint32((*w)[3]) << 24 | uint32((*w)[0]) << 16 | uint32((*w)[1]) << 8 | uint32((*w)[2]);
          ASSERT_EQ(fake(out)->pixel(x, y), expected)
              << c.from.width << "x" << c.from.height << " to " << c.to.width << "x" << c.to.height << " at " << x
              << "," << y;
          ++compared;
        }
      EXPECT_GT(compared, size_t(c.to.width) * size_t(c.to.height) / 2);
    }
  }
}

}  // namespace
