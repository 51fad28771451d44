// The lane forms of color_rows_sse2.cpp over twice as many lanes, for
// processors with AVX2 (this file alone is compiled for them, without fused
// multiply-add, so each operation rounds as in the one-pixel forms). It calls
// no inline function of a shared header: the linker could keep this file's
// copy of one for the whole library.
#include "graphics/filters/color_rows_sse2.h"

namespace Malvor {
namespace Graphics {
namespace BitmapFilterImplementation {

namespace {

// Arithmetic and comparisons on these vector types work lane by lane. A comparison yields integer
// lanes of the same width, -1 for true and 0 for false, and a ?: on such a mask picks per lane
// after both arms have been computed. So a mask made from F64x4 fits M64x4, and one made from
// F32x8 fits I32x8.
typedef double F64x4 __attribute__((vector_size(32)));
typedef long long M64x4 __attribute__((vector_size(32)));
typedef int I32x4 __attribute__((vector_size(16)));
typedef float F32x4 __attribute__((vector_size(16)));
typedef float F32x8 __attribute__((vector_size(32)));
typedef int I32x8 __attribute__((vector_size(32)));
typedef unsigned U32x4 __attribute__((vector_size(16)));
typedef unsigned U32x8 __attribute__((vector_size(32)));

inline F64x4 splat(double v) { return F64x4{v, v, v, v}; }
inline F32x8 splat(float v) { return F32x8{v, v, v, v, v, v, v, v}; }
// With a NaN in either operand, or with equal ones, the second comes out, as it does from
// _mm_max_pd and _mm_min_pd; swapping the operands would end that match.
inline F64x4 maxOf(F64x4 a, F64x4 b) { return a > b ? a : b; }
inline F64x4 minOf(F64x4 a, F64x4 b) { return a < b ? a : b; }

// --- Hue, saturation and lightness ------------------------------------------

inline F64x4 hueChannel(F64x4 p, F64x4 q, F64x4 qMinusP, F64x4 t) {
  // One wrap is enough for angles above -360 and below 720, which hslRowsInLanes makes sure of:
  // -120 becomes 240 and gives p, 480 becomes 120 and gives q.
  t = t < 0.0 ? t + 360.0 : t;
  t = t > 360.0 ? t - 360.0 : t;
  const M64x4 rising = t < 60.0;
  // The curve climbs from p to q over 0..60, stays at q up to 180, falls over 180..240 and rests
  // at p. One slope formula serves both flanks: at 210 along is 30, halfway between p and q.
  const F64x4 along = rising ? t : 240.0 - t;
  const F64x4 slope = p + qMinusP * along / 60.0;
  return rising ? slope : t < 180.0 ? q : t < 240.0 ? slope : p;
}

struct HslQuad {
  I32x4 r, g, b, top;
};

// The last few pixels of a row, byte by byte (no library call from here).
void copyPixels(void* to, const void* from, int32 count) {
  uint8* t = static_cast<uint8*>(to);
  const uint8* f = static_cast<const uint8*>(from);
  // count is in pixels of four bytes, so a tail of 3 moves 12 bytes and touches nothing past the
  // row's end.
  for (int32 i = 0; i < count * 4; ++i) t[i] = f[i];
}

// Channel byte k of each pixel word.
inline U32x4 channelOf(U32x4 words, uint32 offset) { return (words >> (8 * offset)) & 255u; }
inline U32x8 channelOf(U32x8 words, uint32 offset) { return (words >> (8 * offset)) & 255u; }

// Byte times the hue filter's unit, as the one-pixel form multiplies it.
inline F64x4 hueUnits(U32x4 bytes) { return __builtin_convertvector(I32x4(bytes), F64x4) * 0.0039215686; }

HslQuad adjustHslQuad(const HslAdjustment& a, U32x4 words, ChannelOffsets so) {
  const F64x4 r = hueUnits(channelOf(words, so.r)), g = hueUnits(channelOf(words, so.g)),
              b = hueUnits(channelOf(words, so.b));
  const F64x4 mx = maxOf(maxOf(r, g), b);
  const F64x4 mn = minOf(minOf(r, g), b);
  const F64x4 sum = mx + mn;
  const F64x4 l = sum / 2.0;
  const F64x4 d = mx - mn;

  const M64x4 colourful = d > kFilterEpsilon;
  // Division happens in all lanes, so those without colour get 1 as divisor and spread, which
  // keeps them from dividing 0 by 0; their saturation and hue are then set to 0.
  const F64x4 divisor = colourful ? (l > 0.5 ? 2.0 - d : sum) : splat(1.0);
  const F64x4 spread = colourful ? d : splat(1.0);
  const F64x4 saturation = colourful ? d / divisor : splat(0.0);
  // A tie goes to red, then to green: a full yellow has r equal to g, takes the red branch and
  // gets h = 1, a sixth of a turn or 60 degrees.
  const M64x4 redTop = r == mx, greenTop = g == mx;
  const F64x4 toward = redTop ? g - b : greenTop ? b - r : r - g;
  F64x4 h = toward / spread;
  h = redTop ? h : h + (greenTop ? splat(2.0) : splat(4.0));
  h = h * 0.16666666667;
  h = h < 0.0 ? h + 1.0 : h;
  h = colourful ? h : splat(0.0);

  const F64x4 angle = h * 360.0 + a.hueDegrees;
  // A grey of byte 200 has l * 255 = 199.9999986, as the unit is a little under 1/255, so it reads
  // row 199.
  const I32x4 row = __builtin_convertvector(l * 255.0, I32x4);
  F64x4 lt;
  for (int k = 0; k < 4; ++k) lt[k] = a.lightnessTable[row[k] & 255];
  const F64x4 scaled = saturation * a.saturationFactor;
  const F64x4 s2 = minOf(maxOf(scaled, splat(0.0)), splat(1.0));

  const M64x4 grey = s2 <= kFilterEpsilon;
  // p and q lie evenly around lt, further apart the higher the saturation: with s2 = 1, lt 0.25
  // gives q 0.5 and p 0, and lt 0.75 gives q 1 and p 0.5.
  const F64x4 q = lt < 0.5 ? (s2 + 1.0) * lt : lt + s2 - lt * s2;
  const F64x4 p = 2.0 * lt - q;
  const F64x4 qp = q - p;
  // Red reads the hue curve 120 degrees ahead of green, and blue 120 behind. At angle 0 red is
  // read at 120 and gets q, while green at 0 and blue at 240 get p.
  const F64x4 red = grey ? lt : hueChannel(p, q, qp, angle + 120.0);
  const F64x4 green = grey ? lt : hueChannel(p, q, qp, angle);
  const F64x4 blue = grey ? lt : hueChannel(p, q, qp, angle - 120.0);
  const F64x4 top = maxOf(maxOf(red, green), blue);
  return HslQuad{__builtin_convertvector(red * 255.0, I32x4), __builtin_convertvector(green * 255.0, I32x4),
                 __builtin_convertvector(blue * 255.0, I32x4), __builtin_convertvector(top * 255.0, I32x4)};
}

}  // namespace

// The adjustment must lie within the bounds hslRowsInLanes tests, because nothing here checks that
// one wrap of the angle and a 32-bit truncation are enough.
void adjustHslRowInWideLanes(const HslAdjustment& adjustment, const uint8* s, ChannelOffsets so, uint8* d,
                             ChannelOffsets dof, int32 count) {
  for (int32 i = 0; i < count; i += 4) {
    const int32 n = count - i < 4 ? count - i : 4;
    // In a short last group the lanes past n stay 0; they are computed with the rest, and
    // copyPixels leaves them out of the row.
    U32x4 words = {0, 0, 0, 0};
    if (n == 4)
      __builtin_memcpy(&words, s + size_t(i) * 4, 16);
    else
      copyPixels(&words, s + size_t(i) * 4, n);
    const HslQuad out = adjustHslQuad(adjustment, words, so);
    const U32x4 alpha = channelOf(words, so.a);
    const U32x4 top = U32x4(out.top) & 255u;
    // A premultiplied colour must not exceed its alpha, so alpha rises to the brightest channel
    // where that is larger. The comparison sees the whole signed value, not its low byte.
    const U32x4 newAlpha = out.top > I32x4(alpha) ? top : alpha;
    // The colours are cut to their low byte before the shift; the sign bits of a negative lane
    // would otherwise spill into other channels of the word.
    U32x4 result = (U32x4(out.r) & 255u) << (8 * dof.r) | (U32x4(out.g) & 255u) << (8 * dof.g) |
                   (U32x4(out.b) & 255u) << (8 * dof.b) | newAlpha << (8 * dof.a);
    // A wholly zero pixel stays zero. The arithmetic alone would give it the colour of
    // lightnessTable[0] and possibly an alpha to match.
    result = words == 0u ? words : result;
    if (n == 4)
      __builtin_memcpy(d + size_t(i) * 4, &result, 16);
    else
      copyPixels(d + size_t(i) * 4, &result, n);
  }
}

// --- Tint ---------------------------------------------------------------------

namespace {

using namespace TintWeights;

// overflow has to be taken before v is overwritten. It is a real excess just in the lanes
// answered; a lane inside 0..1 gets v - 1, so callers must mask what they derive from it.
inline I32x8 clipLanes(F32x8& v, F32x8& overflow) {
  const I32x8 low = v < 0.0f, high = v > 1.0f;
  overflow = low ? v : v - 1.0f;
  v = low ? splat(0.0f) : high ? splat(1.0f) : v;
  return low | high;
}

inline F32x8 masked(I32x8 mask, F32x8 v) { return mask ? v : splat(0.0f); }

// Four tinted channels blended with their source bytes by factor, as bytes.
inline I32x4 blendLanes(F32x4 tinted, I32x4 source, double factor) {
  const F64x4 sum = __builtin_convertvector(tinted, F64x4) * factor * 255.0 +
                    __builtin_convertvector(source, F64x4) * (1.0 - factor);
  // A NaN fails this test as a negative sum does, so both end as 0. Narrowing the mask keeps -1 as
  // -1.
  const M64x4 inRange = sum >= 0.0;
  const F32x4 narrow = __builtin_convertvector(sum, F32x4);
  const F32x4 limited = narrow < 255.0f ? narrow : F32x4{255.0f, 255.0f, 255.0f, 255.0f};
  const I32x4 bytes = __builtin_convertvector(limited, I32x4);
  const I32x4 keep = __builtin_convertvector(inRange, I32x4);
  return bytes & keep;
}

struct TintOctet {
  I32x8 r, g, b;
};

inline I32x8 blendOctet(F32x8 tinted, I32x8 source, double factor) {
  if (factor == 1.0) {
    // The source's share is 0, and a float times 255 is exact in double, so
    // rounding that product to float is the product in float.
    const F32x8 sum = tinted * 255.0f;
    const F32x8 limited = sum < 255.0f ? sum : splat(255.0f);
    return __builtin_convertvector(limited, I32x8) & (sum >= 0.0f);
  }
  // Other factors are blended in double, where a vector holds four lanes, so the eight go through
  // as two halves.
  const F32x4 tLow = {tinted[0], tinted[1], tinted[2], tinted[3]}, tHigh = {tinted[4], tinted[5], tinted[6], tinted[7]};
  const I32x4 sLow = {source[0], source[1], source[2], source[3]}, sHigh = {source[4], source[5], source[6], source[7]};
  const I32x4 low = blendLanes(tLow, sLow, factor), high = blendLanes(tHigh, sHigh, factor);
  return I32x8{low[0], low[1], low[2], low[3], high[0], high[1], high[2], high[3]};
}

// Byte over 255, as the one-pixel form divides it.
inline F32x8 tintUnits(I32x8 bytes) { return __builtin_convertvector(bytes, F32x8) / 255.0f; }

// Moves the tint colour until its luma meets the pixel's. Red, green and blue are set in that
// order, and what a channel cannot take at 0 or 1 goes to channels not yet clipped. Corrections
// then run green, red, green, blue. The order must stay, since later steps read the clip flags and
// excesses left by earlier ones.
TintOctet tintOctet(const TintSetup& s, double factor, U32x8 words, ChannelOffsets so) {
  const I32x8 R = I32x8(channelOf(words, so.r)), G = I32x8(channelOf(words, so.g)), B = I32x8(channelOf(words, so.b));
  const F32x8 r = tintUnits(R), g = tintUnits(G), b = tintUnits(B);
  const F32x8 d = kWG * g + kWR * r + kWB * b - s.luma;
  F32x8 dG = d * s.kG;
  F32x8 dB = d * s.kB;
  F32x8 r1 = s.tr + d * s.kR * kInvR;
  F32x8 o;

  const I32x8 redClipped = clipLanes(r1, o);
  F32x8 e = o * kWR / kOtherR;
  dG = redClipped ? dG + e * kWG : dG;
  dB = redClipped ? dB + e * kWB : dB;

  F32x8 g1 = s.tg + dG * kInvG;
  I32x8 greenClipped = clipLanes(g1, o);
  e = o * kWG / kOtherG;
  dB = greenClipped ? (redClipped ? dB + e * kOtherG : dB + e * kWB) : dB;
  F32x8 xR = masked(greenClipped & ~redClipped, e * kWR);

  F32x8 b1 = s.tb + dB * kInvB;
  const I32x8 blueClipped = clipLanes(b1, o);
  e = o * kWB / kOtherB;
  const F32x8 xG = masked(blueClipped & ~greenClipped, redClipped ? e * kOtherB : e * kWG);
  // xR may already hold a part of green's excess, so blue's is added to it. Where all three are
  // clipped, no channel has room and the rest is dropped.
  xR = (blueClipped & greenClipped & ~redClipped) ? xR + e * kOtherB
       : (blueClipped & ~greenClipped & ~redClipped) ? xR + e * kWR
                                                      : xR;
  {
    const I32x8 moved = xG != 0.0f;
    const F32x8 next = g1 + xG * kInvG;
    const I32x8 low = moved & (next < 0.0f);
    const I32x8 high = moved & (next > 1.0f) & ~low;
    xR = (low & ~redClipped) ? xR + next * kWG : (high & ~redClipped) ? xR + (next - 1.0f) * kWG : xR;
    g1 = moved ? (low ? splat(0.0f) : high ? splat(1.0f) : next) : g1;
    // Recorded so that the red step below does not hand its excess to a green that has just
    // reached a limit.
    greenClipped = greenClipped | low | high;
  }

  F32x8 xB, yG;
  {
    const I32x8 moved = xR != 0.0f;
    F32x8 next = r1 + xR * kInvR;
    const I32x8 clipped = moved & clipLanes(next, o);
    r1 = moved ? next : r1;
    e = o * kWR / kOtherR;
    xB = masked(clipped & ~blueClipped, greenClipped ? e * kOtherR : e * kWB);
    yG = masked(clipped & ~greenClipped, blueClipped ? e * kOtherR : e * kWG);
  }
  {
    const I32x8 moved = yG != 0.0f;
    const F32x8 next = g1 + yG * kInvG;
    const I32x8 low = moved & (next < 0.0f);
    const I32x8 high = moved & (next > 1.0f) & ~low;
    xB = (low & ~blueClipped) ? xB + next * kWG : (high & ~blueClipped) ? xB + (next - 1.0f) * kWG : xB;
    g1 = moved ? (low ? splat(0.0f) : high ? splat(1.0f) : next) : g1;
  }
  {
    const I32x8 moved = xB != 0.0f;
    const F32x8 next = b1 + xB * kInvB;
    // Blue moves last, so what it cannot take is dropped.
    b1 = moved ? (next < 0.0f ? splat(0.0f) : next > 1.0f ? splat(1.0f) : next) : b1;
  }

  I32x8 blue = blendOctet(b1, B, factor);
  blue = blue == 0 ? blue + 1 : blue;  // a blue of 0 is written as 1
  return TintOctet{blendOctet(r1, R, factor), blendOctet(g1, G, factor), blue};
}

}  // namespace

void tintRowInWideLanes(const TintSetup& setup, double factor, const uint8* s, ChannelOffsets so, uint8* d,
                        ChannelOffsets dof, int32 count) {
  for (int32 i = 0; i < count; i += 8) {
    const int32 n = count - i < 8 ? count - i : 8;
    U32x8 words = {0, 0, 0, 0, 0, 0, 0, 0};
    if (n == 8)
      __builtin_memcpy(&words, s + size_t(i) * 4, 32);
    else
      copyPixels(&words, s + size_t(i) * 4, n);
    const TintOctet out = tintOctet(setup, factor, words, so);
    // Alpha is taken over from the source unchanged; the offsets can only move it to another byte.
    const U32x8 result = (U32x8(out.r) & 255u) << (8 * dof.r) | (U32x8(out.g) & 255u) << (8 * dof.g) |
                         (U32x8(out.b) & 255u) << (8 * dof.b) | channelOf(words, so.a) << (8 * dof.a);
    if (n == 8)
      __builtin_memcpy(d + size_t(i) * 4, &result, 32);
    else
      copyPixels(d + size_t(i) * 4, &result, n);
  }
}

}  // namespace BitmapFilterImplementation
}  // namespace Graphics
}  // namespace Malvor
