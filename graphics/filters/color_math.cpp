/*
 * Does the arithmetic of the colour filters: HSL shift, greying, exact replacement, tint and mean
 * colour. Setup functions turn parameters into tables or constants, which the row and pixel
 * functions then only read. Rows hold 4 bytes per pixel, and ChannelOffsets tells where each
 * channel lies, so source and destination may differ in byte order. Tint rows, and HSL rows where
 * the adjustment allows it, go to lane versions chosen by what the machine offers. Mean colour
 * works the other way round: rows are added to running sums, and meanColor divides at the end.
 */
#include "graphics/filters/color_math.h"
#include "graphics/filters/color_rows_sse2.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <emmintrin.h>

namespace Malvor {
namespace Graphics {
namespace BitmapFilterImplementation {

// Truncates toward zero like a cast, but has a defined result where the cast has none: NaN gives 0
// and values out of range stick at the nearest end.
int64 truncToInt64(double v) {
  if (!(v == v)) return 0;
  // 2^63 is the first double outside the int64 range.
  if (v >= 9223372036854775808.0) return INT64_MAX;
  if (v <= -9223372036854775808.0) return INT64_MIN;
  return int64(v);
}

uint8 clampToByte(double v) {
  if (!(v >= 1.0)) return 0;  // below 1 truncates to 0; NaN too
  if (v >= 255.0) return 255;
  return uint8(v);
}

// The saturation percentage becomes a factor from 0 to 2. The table gives the new lightness for an
// old one of i / 255. At +100 percent p is 2.25 and entry 128 rises to about 0.79, while 0 and 1
// stay put; at -100 percent entry 255 falls to about 0.74.
void buildLightnessTable(HslAdjustment& adjustment, double saturationPercent, double lightnessPercent) {
  adjustment.saturationFactor = std::clamp(saturationPercent / 100.0, -1.0, 1.0) + 1.0;
  // The sign of the shift once it is at least one percent.
  const double whole = std::trunc(lightnessPercent);
  // A shift below one percent either way gives sign 0, hence p = 1 and a table that returns each
  // lightness unchanged.
  const int sign = whole > 0 ? 1 : whole < 0 ? -1 : 0;
  const double x = sign == 0 ? 0.0 : std::clamp(sign * lightnessPercent / 100.0, 0.0, 1.0);
  const double base = x * 0.5 + 1.0;
  const double p = base * base;
  for (int i = 0; i < 256; ++i) {
    const double v = i / 255.0;
    if (sign < 0) {
      const double y = (1.0 - v) * 0.9 + 0.1;
      adjustment.lightnessTable[i] = y - std::pow(y, 1.0 / p) + v;
    } else {
      adjustment.lightnessTable[i] = (1.0 - v) - std::pow(1.0 - v, p) + v;
    }
  }
}

double wrapHueDegrees(double t) {
  // The angles of ordinary hues and shifts, without the remainder: within a
  // turn of the range, one addition or subtraction of 360 is exact and is
  // what the remainder gives.
  if (t >= 0.0 && t <= 360.0) return t;
  if (t > -360.0 && t < 0.0) return t + 360.0;
  if (t > 360.0 && t < 720.0) return t - 360.0;
  if (!std::isfinite(t)) return 0.0;
  // fmod is exact, so one step gives what adding 360 while t < 0, or
  // subtracting it while t > 360, would give.
  if (t < 0) {
    t = std::fmod(t, 360.0);
    if (t < 0) t += 360.0;
  } else if (t > 360.0) {
    t = std::fmod(t, 360.0);
    // A larger multiple of 360 ends at 360 and not at 0: 720 gives 360.
    if (t == 0) t = 360.0;
  }
  return t;
}

namespace {

// One channel along the hue circle: it climbs from p to q over the first 60 degrees, stays at q up
// to 180, falls back by 240 and rests at p. With p = 0 and q = 1, 30 degrees gives 0.5.
double hueToChannel(double p, double q, double t) {
  t = wrapHueDegrees(t);
  if (t < 60.0) return p + (q - p) * t / 60.0;
  if (t < 180.0) return q;
  if (t < 240.0) return p + (q - p) * (240.0 - t) / 60.0;
  return p;
}

}  // namespace

namespace {

// The colour of a pixel through the hue, saturation and lightness shift,
// with its brightest channel times 255 in top.
Channels adjustHslColor(const HslAdjustment& adjustment, Channels source, int64& top) {
  // The last digits of this factor matter because later steps truncate: 255 becomes slightly less
  // than 1, so white reads table entry 254.
  const double r = source.r * 0.0039215686;
  const double g = source.g * 0.0039215686;
  const double b = source.b * 0.0039215686;
  const double mx = std::max({r, g, b});
  const double mn = std::min({r, g, b});
  const double l = (mx + mn) / 2.0;
  const double d = mx - mn;

  double s1 = 0.0;
  double h = 0.0;
  // A grey has no hue and would divide by zero below; it keeps saturation and hue 0.
  if (std::fabs(d) > kFilterEpsilon) {
    s1 = l > 0.5 ? d / (2.0 - d) : d / (mx + mn);
    // The brightest channel picks the third of the circle, and h counts sixths of a turn. Pure
    // green gives 2, which becomes a third of a turn, or 120 degrees.
    if (std::fabs(r - mx) <= kFilterEpsilon)
      h = (g - b) / d;
    else if (std::fabs(g - mx) <= kFilterEpsilon)
      h = (b - r) / d + 2.0;
    else
      h = (r - g) / d + 4.0;
    h = h * 0.16666666667;
    if (h < 0) h += 1.0;
  }

  const double angle = h * 360.0 + adjustment.hueDegrees;
  const double lt = adjustment.lightnessTable[truncToInt64(l * 255.0) & 255];
  const double s2 = std::clamp(s1 * adjustment.saturationFactor, 0.0, 1.0);

  double red = lt, green = lt, blue = lt;
  if (!(std::fabs(s2) <= kFilterEpsilon)) {
    // q and p are the highest and lowest channel levels whose mean is lt; the three channels read
    // the same curve 120 degrees apart.
    const double q = lt < 0.5 ? (s2 + 1.0) * lt : lt + s2 - lt * s2;
    const double p = 2.0 * lt - q;
    red = hueToChannel(p, q, angle + 120.0);
    green = hueToChannel(p, q, angle);
    blue = hueToChannel(p, q, angle - 120.0);
  }

  Channels out;
  out.r = uint8(truncToInt64(red * 255.0) & 255);
  out.g = uint8(truncToInt64(green * 255.0) & 255);
  out.b = uint8(truncToInt64(blue * 255.0) & 255);
  // Kept apart from the bytes and unmasked, so that withHslAlpha can compare the true brightness
  // with any alpha.
  top = truncToInt64(std::max({red, green, blue}) * 255.0);
  return out;
}

// Premultiplied output: no colour channel may exceed alpha.
Channels withHslAlpha(Channels colour, int64 top, uint8 alpha) {
  // Alpha is raised to the brightest channel and the colour is left alone: top 200 with alpha 128
  // gives alpha 200.
  colour.a = top > alpha ? uint8(top & 255) : alpha;
  return colour;
}

// Alpha is left out because adjustHslColor does not use it; pixels that differ only in alpha share
// one cached result.
uint32 rgbKey(Channels c) { return uint32(c.r) << 16 | uint32(c.g) << 8 | c.b; }

}  // namespace

Channels adjustHslPixel(const HslAdjustment& adjustment, Channels source) {
  if (source.packed() == 0) return Channels{};
  int64 top = 0;
  const Channels colour = adjustHslColor(adjustment, source, top);
  return withHslAlpha(colour, top, source.a);
}

void adjustHslRow(const HslAdjustment& adjustment, ColorResultCache& cache, const uint8* s, ChannelOffsets so,
                  uint8* d, ChannelOffsets dof, int32 count) {
  if (hslRowsInLanes(adjustment)) {
    if (wideLanesAvailable())
      adjustHslRowInWideLanes(adjustment, s, so, d, dof, count);
    else
      adjustHslRowInLanes(adjustment, s, so, d, dof, count);
    return;
  }
  for (int32 i = 0; i < count; ++i, s += 4, d += 4) {
    const Channels source{s[so.r], s[so.g], s[so.b], s[so.a]};
    Channels out;
    if (source.packed() == 0) {
      out = Channels{};
    } else {
      const uint32 key = rgbKey(source);
      ColorResultCache::Entry& entry = cache.entries[ColorResultCache::slotOf(key)];
      // A slot keeps one colour, and another colour that falls on it overwrites it. The key does
      // not include the adjustment, so a cache must not be carried over to a different one.
      if (entry.key != key) {
        entry.result = adjustHslColor(adjustment, source, entry.extra);
        entry.key = key;
      }
      out = withHslAlpha(entry.result, entry.extra, source.a);
    }
    d[dof.r] = out.r;
    d[dof.g] = out.g;
    d[dof.b] = out.b;
    d[dof.a] = out.a;
  }
}

Channels desaturatePixel(Channels source, double grayFactor, double alphaFactor) {
  // The mean is truncated: 100, 100 and 101 with factor 1 give 100.
  const uint8 grey = clampToByte((source.r + source.g + source.b) * (grayFactor / 3.0));
  return Channels{grey, grey, grey, clampToByte(source.a * alphaFactor)};
}

// Three bytes add up to at most 765, hence 766 entries. The formulas are those of desaturatePixel,
// so rows and single pixels agree.
void buildDesaturateTables(DesaturateTables& tables, double grayFactor, double alphaFactor) {
  for (int sum = 0; sum < 766; ++sum) tables.grey[sum] = clampToByte(sum * (grayFactor / 3.0));
  for (int a = 0; a < 256; ++a) tables.alpha[a] = clampToByte(a * alphaFactor);
}

void desaturateRow(const DesaturateTables& tables, const uint8* s, ChannelOffsets so, uint8* d, ChannelOffsets dof,
                   int32 count) {
  for (int32 i = 0; i < count; ++i, s += 4, d += 4) {
    const uint8 grey = tables.grey[s[so.r] + s[so.g] + s[so.b]];
    const uint8 alpha = tables.alpha[s[so.a]];
    d[dof.r] = grey;
    d[dof.g] = grey;
    d[dof.b] = grey;
    d[dof.a] = alpha;
  }
}

namespace {

// A 0xAARRGGBB value as the 32-bit word of its bytes laid out by offsets
// (the bytes of a little-endian word, first byte lowest).
uint32 wordOf(uint32 argb, ChannelOffsets o) {
  // Opaque red, 0xFFFF0000, becomes 0xFF0000FF when red is the first byte and alpha the last.
  const Channels c = Channels::fromPacked(argb);
  return uint32(c.r) << (8 * o.r) | uint32(c.g) << (8 * o.g) | uint32(c.b) << (8 * o.b) | uint32(c.a) << (8 * o.a);
}

bool sameLayout(ChannelOffsets x, ChannelOffsets y) { return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a; }

}  // namespace

void replaceColorRow(uint32 from, uint32 to, const uint8* s, ChannelOffsets so, uint8* d, ChannelOffsets dof,
                     int32 count) {
  if (sameLayout(so, dof)) {
    // Same byte order on both sides: whole words compare and copy.
    const uint32 fromWord = wordOf(from, so), toWord = wordOf(to, dof);
    for (int32 i = 0; i < count; ++i) {
      uint32 w;
      // memcpy reads the word without asking for alignment.
      std::memcpy(&w, s + size_t(i) * 4, 4);
      w = w == fromWord ? toWord : w;
      std::memcpy(d + size_t(i) * 4, &w, 4);
    }
    return;
  }
  const Channels replacement = Channels::fromPacked(to);
  for (int32 i = 0; i < count; ++i, s += 4, d += 4) {
    Channels c{s[so.r], s[so.g], s[so.b], s[so.a]};
    if (c.packed() == from) c = replacement;
    d[dof.r] = c.r;
    d[dof.g] = c.g;
    d[dof.b] = c.b;
    d[dof.a] = c.a;
  }
}

namespace {

using namespace TintWeights;

float lumaOf(float r, float g, float b) { return kWG * g + kWR * r + kWB * b; }

// Clamps v to 0..1; true when it was outside, with the part cut off in overflow.
bool clip(float& v, float& overflow) {
  if (v < 0.0f) {
    overflow = v;
    v = 0.0f;
    return true;
  }
  if (v > 1.0f) {
    overflow = v - 1.0f;
    v = 1.0f;
    return true;
  }
  return false;
}

// The tinted channel blended with the source by factor, floored in single
// precision and limited to 0..255.
uint8 blendTinted(float tinted, double factor, uint8 source) {
  // Factor 0 keeps the source and 1 takes the tint alone. Tinted 0.5 at factor 0.5 over source 100
  // gives 63.75 + 50, stored as 113.
  const double sum = tinted * factor * 255.0 + source * (1.0 - factor);
  if (!(sum >= 0.0)) return 0;
  if (sum >= 255.0) return 255;
  // Conversion truncates, which for a value of 0..255 is the floor.
  return uint8(std::min(float(sum), 255.0f));
}

}  // namespace

TintSetup prepareTint(uint32 tintArgb) {
  TintSetup s;
  s.tr = float((tintArgb >> 16) & 255) / 255.0f;
  s.tg = float((tintArgb >> 8) & 255) / 255.0f;
  s.tb = float(tintArgb & 255) / 255.0f;
  s.luma = lumaOf(s.tr, s.tg, s.tb);
  // The three shares add up to 1, so a luma difference is handed out in full. The test also
  // prevents a division by zero for a black tint.
  if (s.luma > 0.0f) {
    s.kR = kWR * s.tr / s.luma;
    s.kG = kWG * s.tg / s.luma;
    s.kB = kWB * s.tb / s.luma;
  } else {
    // Black has no hue to keep: tint with the shares of a grey.
    const float white = lumaOf(1.0f, 1.0f, 1.0f);
    s.kR = kWR / white;
    s.kG = kWG / white;
    s.kB = kWB / white;
  }
  return s;
}

// Starts from the tint colour and spreads the luma difference to the source over its channels by
// their shares. What a channel cannot take within 0..1 passes to those not yet clipped. The order
// is red, green, blue, then red, green and blue again for what came back, so the work is bounded
// without a loop.
Channels tintPixel(const TintSetup& s, Channels source, double factor) {
  const float r = float(source.r) / 255.0f;
  const float g = float(source.g) / 255.0f;
  const float b = float(source.b) / 255.0f;
  const float d = lumaOf(r, g, b) - s.luma;
  float dG = d * s.kG;
  float dB = d * s.kB;
  float r1 = s.tr + d * s.kR * kInvR;
  bool redClipped = false, greenClipped = false, blueClipped = false;
  float xR = 0.0f, xG = 0.0f, xB = 0.0f, yG = 0.0f;
  float o = 0.0f;

  if (clip(r1, o)) {
    const float e = o * kWR / kOtherR;
    dG += e * kWG;
    dB += e * kWB;
    redClipped = true;
  }

  float g1 = s.tg + dG * kInvG;
  if (clip(g1, o)) {
    const float e = o * kWG / kOtherG;
    // With red already full, blue takes all of green's excess: multiplying by kOtherG undoes the
    // division in e.
    if (redClipped) {
      dB += e * kOtherG;
    } else {
      // r1 is already computed, so red's part waits in xR for the second pass; dB is still unused
      // and takes its part directly.
      xR = e * kWR;
      dB += e * kWB;
    }
    greenClipped = true;
  }

  float b1 = s.tb + dB * kInvB;
  if (clip(b1, o)) {
    const float e = o * kWB / kOtherB;
    blueClipped = true;
    // With all three channels clipped, nothing can take the rest and it is dropped.
    if (redClipped && greenClipped) {
    } else if (redClipped) {
      xG = e * kOtherB;
    } else if (greenClipped) {
      xR += e * kOtherB;
    } else {
      xR += e * kWR;
      xG = e * kWG;
    }
    if (xG != 0.0f) {
      g1 += xG * kInvG;
      if (g1 < 0.0f) {
        // Green's second excess goes back to luma through kWG and can only go to red, since blue
        // is clipped whenever xG is set.
        if (!redClipped) xR += g1 * kWG;
        g1 = 0.0f;
        greenClipped = true;
      } else if (g1 > 1.0f) {
        if (!redClipped) xR += (g1 - 1.0f) * kWG;
        g1 = 1.0f;
        greenClipped = true;
      }
    }
  }

  if (xR != 0.0f) {
    r1 += xR * kInvR;
    if (clip(r1, o)) {
      const float e = o * kWR / kOtherR;
      // Only channels still free receive red's second excess; blue's part waits in xB and green's
      // in yG.
      if (greenClipped && blueClipped) {
      } else if (greenClipped) {
        xB = e * kOtherR;
      } else if (blueClipped) {
        yG = e * kOtherR;
      } else {
        xB = e * kWB;
        yG = e * kWG;
      }
    }
  }

  if (yG != 0.0f) {
    g1 += yG * kInvG;
    if (g1 < 0.0f) {
      if (!blueClipped) xB += g1 * kWG;
      g1 = 0.0f;
    } else if (g1 > 1.0f) {
      if (!blueClipped) xB += (g1 - 1.0f) * kWG;
      g1 = 1.0f;
    }
  }

  // Blue ends the chain, so what it cannot take is cut off.
  if (xB != 0.0f) b1 = std::clamp(b1 + xB * kInvB, 0.0f, 1.0f);

  Channels out;
  out.r = blendTinted(r1, factor, source.r);
  out.g = blendTinted(g1, factor, source.g);
  out.b = blendTinted(b1, factor, source.b);
  // Blue comes out as at least 1: black tinted with black gives 0, 0, 1.
  if (out.b == 0) out.b = 1;
  out.a = source.a;
  return out;
}

void tintRow(const TintSetup& setup, double factor, const uint8* s, ChannelOffsets so, uint8* d, ChannelOffsets dof,
             int32 count) {
  if (wideLanesAvailable())
    tintRowInWideLanes(setup, factor, s, so, d, dof, count);
  else
    tintRowInLanes(setup, factor, s, so, d, dof, count);
}

void MeanColorSums::addRow(const uint8* row, ChannelOffsets offsets, int32 count) {
  // Byte lanes summed 16 bytes at a time: lane k of every pixel masked out
  // and added up by the sum of absolute differences against zero.
  uint64 lane[4] = {0, 0, 0, 0};
  int32 i = 0;
  if (count >= 4) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i mask = _mm_set1_epi32(0xFF);
    __m128i sum0 = zero, sum1 = zero, sum2 = zero, sum3 = zero;
    for (; i + 4 <= count; i += 4) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + size_t(i) * 4));
      // Each masked byte sits alone in its 32-bit lane, and the absolute difference to zero is the
      // byte itself, summed into two 64-bit halves. The lanes are byte positions, which become
      // channels only at the end of the row.
      sum0 = _mm_add_epi64(sum0, _mm_sad_epu8(_mm_and_si128(v, mask), zero));
      sum1 = _mm_add_epi64(sum1, _mm_sad_epu8(_mm_and_si128(_mm_srli_epi32(v, 8), mask), zero));
      sum2 = _mm_add_epi64(sum2, _mm_sad_epu8(_mm_and_si128(_mm_srli_epi32(v, 16), mask), zero));
      sum3 = _mm_add_epi64(sum3, _mm_sad_epu8(_mm_srli_epi32(v, 24), zero));
    }
    auto total = [](__m128i v) {
      uint64 halves[2];
      _mm_storeu_si128(reinterpret_cast<__m128i*>(halves), v);
      return halves[0] + halves[1];
    };
    lane[0] = total(sum0);
    lane[1] = total(sum1);
    lane[2] = total(sum2);
    lane[3] = total(sum3);
  }
  // Adds the pixels left over from the groups of four: of 10 pixels, the last 2.
  for (; i < count; ++i)
    for (int k = 0; k < 4; ++k) lane[k] += row[size_t(i) * 4 + size_t(k)];
  pixels += uint64(count);
  r += lane[offsets.r];
  g += lane[offsets.g];
  b += lane[offsets.b];
  a += lane[offsets.a];
}

uint32 MeanColorSums::meanColor() const {
  // This also covers sums without any pixel, so neither division below meets a zero.
  if (a == 0) return 0;
  // Alpha is averaged over all pixels and rounded to nearest, while colours are divided by the
  // alpha sum, which undoes premultiplication. One opaque red and one empty pixel give alpha 128
  // and red 255.
  const uint64 alpha = (2 * a + pixels) / (2 * pixels);
  auto colour = [this](uint64 sum) { return std::min<uint64>(255, (2 * sum * 255 + a) / (2 * a)); };
  return uint32(alpha) << 24 | uint32(colour(r)) << 16 | uint32(colour(g)) << 8 | uint32(colour(b));
}

}  // namespace BitmapFilterImplementation
}  // namespace Graphics
}  // namespace Malvor
