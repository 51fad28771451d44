/*
 * Runs rows of pixels through the hue, saturation and lightness shift two at a time in double, and
 * through the luma-keeping tint four at a time in float, using SSE2. Where a one-pixel form would
 * branch, the code computes both outcomes and picks by mask. Channel bytes are found by offset, so
 * source and destination may be ordered differently, and a short last group repeats a pixel
 * instead of reading past the row. Two questions belong before the row calls: hslRowsInLanes tells
 * whether an adjustment suits the lane arithmetic, and wideLanesAvailable whether the processor
 * has AVX2.
 */
#include "graphics/filters/color_rows_sse2.h"

#include <cmath>
#include <cstring>

#include <emmintrin.h>

namespace Malvor {
namespace Graphics {
namespace BitmapFilterImplementation {

namespace {

// Per lane: yes where mask is set, else no.
inline __m128d pick(__m128d mask, __m128d yes, __m128d no) {
  // SSE2 has no blend instruction, so the choice is made by bits, and mask lanes must be all ones
  // or all zeros, as comparisons give them. The arm not picked may hold any value, even NaN.
  return _mm_or_pd(_mm_and_pd(mask, yes), _mm_andnot_pd(mask, no));
}
inline __m128 pick(__m128 mask, __m128 yes, __m128 no) {
  return _mm_or_ps(_mm_and_ps(mask, yes), _mm_andnot_ps(mask, no));
}
inline __m128d all(double v) { return _mm_set1_pd(v); }
inline __m128 all(float v) { return _mm_set1_ps(v); }

// The byte values the per-pixel code starts from: a byte times the hue
// filter's unit, and a byte over 255 for the tint filter.
struct ByteUnits {
  double hue[256];
  float tint[256];
  // Being constexpr, this fills kUnits at compile time, so threads share a constant table with no
  // first-use set-up.
  constexpr ByteUnits() : hue(), tint() {
    for (int i = 0; i < 256; ++i) {
      // The unit is a little under 1/255: byte 255 becomes 0.999999993, not 1. The AVX2 rows
      // multiply by the same literal, and the two must change together to keep giving equal
      // results.
      hue[i] = i * 0.0039215686;
      tint[i] = float(i) / 255.0f;
    }
  }
};
constexpr ByteUnits kUnits;

bool sourceIsZero(const uint8* pixel) {
  // Copied because pixel need not be aligned for a word. A comparison with 0 holds for any channel
  // order.
  uint32 word;
  std::memcpy(&word, pixel, 4);
  return word == 0;
}

// --- Hue, saturation and lightness ------------------------------------------

// One channel of the hue-to-colour step for angles within a turn of 0..360.
inline __m128d hueChannel(__m128d p, __m128d q, __m128d qMinusP, __m128d t) {
  t = pick(_mm_cmplt_pd(t, all(0.0)), _mm_add_pd(t, all(360.0)), t);
  t = pick(_mm_cmpgt_pd(t, all(360.0)), _mm_sub_pd(t, all(360.0)), t);
  const __m128d rising = _mm_cmplt_pd(t, all(60.0));
  const __m128d along = pick(rising, t, _mm_sub_pd(all(240.0), t));
  const __m128d slope = _mm_add_pd(p, _mm_div_pd(_mm_mul_pd(qMinusP, along), all(60.0)));
  // Read from the inside out: q below 180, the slope below 240 and p beyond, with the rising flank
  // below 60 taking precedence.
  return pick(rising, slope, pick(_mm_cmplt_pd(t, all(180.0)), q, pick(_mm_cmplt_pd(t, all(240.0)), slope, p)));
}

// _mm_cvttpd_epi32 leaves its two results in the lower two 32-bit lanes, which these two functions
// read.
inline int32 lane0(__m128i v) { return _mm_cvtsi128_si32(v); }
inline int32 lane1(__m128i v) { return _mm_cvtsi128_si32(_mm_srli_si128(v, 4)); }

// Two pixels' colours: each channel and the brightest one times 255,
// truncated.
struct HslPair {
  __m128i r, g, b, top;
};

HslPair adjustHslPair(const HslAdjustment& a, const uint8* p0, const uint8* p1, ChannelOffsets so) {
  // _mm_set_pd takes the high lane first, so p0 lands in lane 0 and p1 in lane 1, the order in
  // which lane0 and lane1 read the results back.
  const __m128d r = _mm_set_pd(kUnits.hue[p1[so.r]], kUnits.hue[p0[so.r]]);
  const __m128d g = _mm_set_pd(kUnits.hue[p1[so.g]], kUnits.hue[p0[so.g]]);
  const __m128d b = _mm_set_pd(kUnits.hue[p1[so.b]], kUnits.hue[p0[so.b]]);
  const __m128d mx = _mm_max_pd(_mm_max_pd(r, g), b);
  const __m128d mn = _mm_min_pd(_mm_min_pd(r, g), b);
  const __m128d sum = _mm_add_pd(mx, mn);
  const __m128d l = _mm_div_pd(sum, all(2.0));
  const __m128d d = _mm_sub_pd(mx, mn);

  // Channels are whole multiples of the unit, so a channel within eps of
  // the brightest is the brightest.
  const __m128d colourful = _mm_cmpgt_pd(d, all(kFilterEpsilon));
  const __m128d divisor = pick(colourful, pick(_mm_cmpgt_pd(l, all(0.5)), _mm_sub_pd(all(2.0), d), sum), all(1.0));
  const __m128d spread = pick(colourful, d, all(1.0));
  const __m128d saturation = _mm_and_pd(colourful, _mm_div_pd(d, divisor));
  const __m128d redTop = _mm_cmpeq_pd(r, mx), greenTop = _mm_cmpeq_pd(g, mx);
  const __m128d toward = pick(redTop, _mm_sub_pd(g, b), pick(greenTop, _mm_sub_pd(b, r), _mm_sub_pd(r, g)));
  __m128d h = _mm_div_pd(toward, spread);
  // Sector offsets in sixths of a turn: 0 for red, 2 for green, 4 for blue. Full magenta has red
  // on top and g - b = -d, so h is -1, then -0.1667 and, with the 1 added below, 0.8333, or 300
  // degrees.
  h = pick(redTop, h, _mm_add_pd(h, pick(greenTop, all(2.0), all(4.0))));
  h = _mm_mul_pd(h, all(0.16666666667));
  h = pick(_mm_cmplt_pd(h, all(0.0)), _mm_add_pd(h, all(1.0)), h);
  h = _mm_and_pd(colourful, h);

  // The sum is left unwrapped: 300 shifted by 100 is 400, and hueChannel brings 520, 400 and 280
  // into the turn separately.
  const __m128d angle = _mm_add_pd(_mm_mul_pd(h, all(360.0)), all(a.hueDegrees));
  const __m128i row = _mm_cvttpd_epi32(_mm_mul_pd(l, all(255.0)));
  // The table already carries the lightness shift, so lt replaces l from here on. The mask keeps
  // the index within the 256 entries.
  const __m128d lt = _mm_set_pd(a.lightnessTable[lane1(row) & 255], a.lightnessTable[lane0(row) & 255]);
  // A saturation of 0.8 with a factor of 1.5 gives 1.2 and is held at 1.
  const __m128d s2 = _mm_min_pd(_mm_max_pd(_mm_mul_pd(saturation, all(a.saturationFactor)), all(0.0)), all(1.0));

  // Without saturation the hue has no effect, so these lanes take lt for all three channels.
  const __m128d grey = _mm_cmple_pd(s2, all(kFilterEpsilon));
  const __m128d q = pick(_mm_cmplt_pd(lt, all(0.5)), _mm_mul_pd(_mm_add_pd(s2, all(1.0)), lt),
                         _mm_sub_pd(_mm_add_pd(lt, s2), _mm_mul_pd(lt, s2)));
  const __m128d p = _mm_sub_pd(_mm_mul_pd(all(2.0), lt), q);
  const __m128d qp = _mm_sub_pd(q, p);
  const __m128d red = pick(grey, lt, hueChannel(p, q, qp, _mm_add_pd(angle, all(120.0))));
  const __m128d green = pick(grey, lt, hueChannel(p, q, qp, angle));
  const __m128d blue = pick(grey, lt, hueChannel(p, q, qp, _mm_sub_pd(angle, all(120.0))));
  // Taken before scaling: multiplying by 255 and truncating keep the order, so top ends equal to
  // the largest of the three truncated channels.
  const __m128d top = _mm_max_pd(_mm_max_pd(red, green), blue);
  return HslPair{_mm_cvttpd_epi32(_mm_mul_pd(red, all(255.0))), _mm_cvttpd_epi32(_mm_mul_pd(green, all(255.0))),
                 _mm_cvttpd_epi32(_mm_mul_pd(blue, all(255.0))), _mm_cvttpd_epi32(_mm_mul_pd(top, all(255.0)))};
}

void writeHslPixel(const uint8* s, ChannelOffsets so, uint8* d, ChannelOffsets dof, int32 r, int32 g, int32 b,
                   int32 top) {
  // A zero pixel must stay zero; its computed colour comes from lightnessTable[0] and need not be
  // black.
  if (sourceIsZero(s)) {
    std::memset(d, 0, 4);
    return;
  }
  // Read before the writes below, so that s and d may be the same pixel.
  const int32 alpha = s[so.a];
  d[dof.r] = uint8(r & 255);
  d[dof.g] = uint8(g & 255);
  d[dof.b] = uint8(b & 255);
  // An alpha of 100 under a top of 180 becomes 180, which keeps the premultiplied colour within
  // its alpha.
  d[dof.a] = top > alpha ? uint8(top & 255) : uint8(alpha);
}

// NaN fails both comparisons and an infinity one of them, so the range test also rejects
// non-finite values.
bool finiteWithin(double v, double limit) { return v >= -limit && v <= limit; }

}  // namespace

bool wideLanesAvailable() {
  // The processor is asked once: a local static is initialised on the first call, even if several
  // threads arrive together.
  static const bool available = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return available;
}

// Callers need a true answer before using the lane forms of the hue filter, which do not test the
// adjustment themselves. A single lightness entry out of bounds is enough for false.
bool hslRowsInLanes(const HslAdjustment& adjustment) {
  // Angles are hue + 0..360 + or - 120: with |hue| <= 200 each lies in
  // (-360, 720), where one addition or subtraction of 360 is the wrap.
  if (!finiteWithin(adjustment.hueDegrees, 200.0) || !finiteWithin(adjustment.saturationFactor, 1e6)) return false;
  // Bounded lightness keeps every channel far inside the 32-bit range the
  // lanes truncate to.
  for (double v : adjustment.lightnessTable)
    if (!finiteWithin(v, 4.0)) return false;
  // With lightness within -4..4 and saturation clamped to 0..1, channels range from -8 (2 * -4) to
  // 7 (2 * 4 - 1), so their products with 255 lie within -2040..1785.
  return true;
}

void adjustHslRowInLanes(const HslAdjustment& adjustment, const uint8* s, ChannelOffsets so, uint8* d,
                         ChannelOffsets dof, int32 count) {
  for (int32 i = 0; i < count; i += 2) {
    const uint8* first = s + size_t(i) * 4;
    const bool pair = i + 1 < count;
    // With an odd count the last pixel fills both lanes and the second result is not written.
    const uint8* second = pair ? first + 4 : first;
    const HslPair out = adjustHslPair(adjustment, first, second, so);
    uint8* to = d + size_t(i) * 4;
    writeHslPixel(first, so, to, dof, lane0(out.r), lane0(out.g), lane0(out.b), lane0(out.top));
    if (pair) writeHslPixel(second, so, to + 4, dof, lane1(out.r), lane1(out.g), lane1(out.b), lane1(out.top));
  }
}

// --- Tint ---------------------------------------------------------------------

namespace {

using namespace TintWeights;

// Clamps v to 0..1 in the lanes outside it, with the part cut off in
// overflow; answers those lanes.
inline __m128 clipLanes(__m128& v, __m128& overflow) {
  const __m128 low = _mm_cmplt_ps(v, all(0.0f)), high = _mm_cmpgt_ps(v, all(1.0f));
  // Must come before v is clamped. 1.25 leaves v = 1 and overflow 0.25; -0.1 leaves v = 0 and
  // overflow -0.1.
  overflow = pick(low, v, _mm_sub_ps(v, all(1.0f)));
  v = pick(low, all(0.0f), pick(high, all(1.0f), v));
  return _mm_or_ps(low, high);
}

// The intrinsic inverts its first operand, so the arguments are swapped to read as a and not b.
inline __m128 andNot(__m128 a, __m128 notB) { return _mm_andnot_ps(notB, a); }

// Four tinted channels blended with their source bytes by factor, as bytes.
inline __m128i blendLanes(__m128 tinted, __m128i source, double factor) {
  if (factor == 1.0) {
    // The source's share is 0, and a float times 255 is exact in double, so
    // rounding that product to float is the product in float.
    const __m128 sum = _mm_mul_ps(tinted, all(255.0f));
    return _mm_and_si128(_mm_castps_si128(_mm_cmpge_ps(sum, all(0.0f))),
                         _mm_cvttps_epi32(_mm_min_ps(sum, all(255.0f))));
  }
  // The multiplications and the addition round in this order, which the AVX2 form repeats. A
  // tinted 0.5 over byte 200 at factor 0.5 gives 63.75 + 100 = 163.75, stored as 163.
  const __m128d f = all(factor), keep = all(1.0 - factor);
  const __m128d low = _mm_add_pd(_mm_mul_pd(_mm_mul_pd(_mm_cvtps_pd(tinted), f), all(255.0)),
                                 _mm_mul_pd(_mm_cvtepi32_pd(source), keep));
  const __m128d high =
      _mm_add_pd(_mm_mul_pd(_mm_mul_pd(_mm_cvtps_pd(_mm_movehl_ps(tinted, tinted)), f), all(255.0)),
                 _mm_mul_pd(_mm_cvtepi32_pd(_mm_srli_si128(source, 8)), keep));
  // The two halves of a 64-bit mask are equal, so the lower half of each makes a 32-bit mask for
  // the four lanes.
  const __m128 inRange = _mm_shuffle_ps(_mm_castpd_ps(_mm_cmpge_pd(low, all(0.0))),
                                        _mm_castpd_ps(_mm_cmpge_pd(high, all(0.0))), _MM_SHUFFLE(2, 0, 2, 0));
  // Rounding to float comes before the truncation and can decide the byte: 162.999999999 becomes
  // 163 here, where truncating the double would give 162.
  const __m128 sums = _mm_movelh_ps(_mm_cvtpd_ps(low), _mm_cvtpd_ps(high));
  return _mm_and_si128(_mm_castps_si128(inRange), _mm_cvttps_epi32(_mm_min_ps(sums, all(255.0f))));
}

inline __m128 channelLanes(const uint8* const pixels[4], uint32 offset) {
  return _mm_setr_ps(kUnits.tint[pixels[0][offset]], kUnits.tint[pixels[1][offset]], kUnits.tint[pixels[2][offset]],
                     kUnits.tint[pixels[3][offset]]);
}
inline __m128i byteLanes(const uint8* const pixels[4], uint32 offset) {
  return _mm_setr_epi32(pixels[0][offset], pixels[1][offset], pixels[2][offset], pixels[3][offset]);
}

struct TintQuad {
  __m128i r, g, b;
};

// The clip masks tell which channels are at a limit, while dG, dB, xR, xG, yG and xB carry luma
// still to be placed in the channel they end with.
TintQuad tintQuad(const TintSetup& s, double factor, const uint8* const pixels[4], ChannelOffsets so) {
  const __m128 r = channelLanes(pixels, so.r), g = channelLanes(pixels, so.g), b = channelLanes(pixels, so.b);
  // Green is added first, then red, then blue, as in the AVX2 form; float sums depend on the
  // order.
  const __m128 d = _mm_sub_ps(
      _mm_add_ps(_mm_add_ps(_mm_mul_ps(all(kWG), g), _mm_mul_ps(all(kWR), r)), _mm_mul_ps(all(kWB), b)),
      all(s.luma));
  __m128 dG = _mm_mul_ps(d, all(s.kG));
  __m128 dB = _mm_mul_ps(d, all(s.kB));
  __m128 r1 = _mm_add_ps(all(s.tr), _mm_mul_ps(_mm_mul_ps(d, all(s.kR)), all(kInvR)));
  __m128 o;

  const __m128 redClipped = clipLanes(r1, o);
  // The excess becomes luma and is split by weight. Red over by 0.1 is 0.0349 of luma, so e is
  // 0.0536; green gets 0.0288 and blue 0.0061, together 0.0349 again.
  __m128 e = _mm_div_ps(_mm_mul_ps(o, all(kWR)), all(kOtherR));
  dG = pick(redClipped, _mm_add_ps(dG, _mm_mul_ps(e, all(kWG))), dG);
  dB = pick(redClipped, _mm_add_ps(dB, _mm_mul_ps(e, all(kWB))), dB);

  __m128 g1 = _mm_add_ps(all(s.tg), _mm_mul_ps(dG, all(kInvG)));
  __m128 greenClipped = clipLanes(g1, o);
  e = _mm_div_ps(_mm_mul_ps(o, all(kWG)), all(kOtherG));
  // Where red is clipped too, blue takes green's whole excess, as e * kOtherG is o * kWG.
  // Otherwise blue and red share it.
  dB = pick(greenClipped,
            pick(redClipped, _mm_add_ps(dB, _mm_mul_ps(e, all(kOtherG))), _mm_add_ps(dB, _mm_mul_ps(e, all(kWB)))),
            dB);
  __m128 xR = _mm_and_ps(andNot(greenClipped, redClipped), _mm_mul_ps(e, all(kWR)));

  __m128 b1 = _mm_add_ps(all(s.tb), _mm_mul_ps(dB, all(kInvB)));
  const __m128 blueClipped = clipLanes(b1, o);
  e = _mm_div_ps(_mm_mul_ps(o, all(kWB)), all(kOtherB));
  const __m128 xG = _mm_and_ps(andNot(blueClipped, greenClipped),
                               pick(redClipped, _mm_mul_ps(e, all(kOtherB)), _mm_mul_ps(e, all(kWG))));
  const __m128 blueOnly = andNot(andNot(blueClipped, redClipped), greenClipped);
  xR = pick(andNot(_mm_and_ps(blueClipped, greenClipped), redClipped), _mm_add_ps(xR, _mm_mul_ps(e, all(kOtherB))),
            pick(blueOnly, _mm_add_ps(xR, _mm_mul_ps(e, all(kWR))), xR));
  {
    const __m128 moved = _mm_cmpneq_ps(xG, all(0.0f));
    const __m128 next = _mm_add_ps(g1, _mm_mul_ps(xG, all(kInvG)));
    const __m128 low = _mm_and_ps(moved, _mm_cmplt_ps(next, all(0.0f)));
    const __m128 high = andNot(_mm_and_ps(moved, _mm_cmpgt_ps(next, all(1.0f))), low);
    // A next below 0 is itself the excess, and above 1 it is next - 1. Times kWG it is luma again,
    // passed to red if red has room.
    xR = pick(andNot(low, redClipped), _mm_add_ps(xR, _mm_mul_ps(next, all(kWG))),
              pick(andNot(high, redClipped), _mm_add_ps(xR, _mm_mul_ps(_mm_sub_ps(next, all(1.0f)), all(kWG))), xR));
    g1 = pick(moved, pick(low, all(0.0f), pick(high, all(1.0f), next)), g1);
    greenClipped = _mm_or_ps(greenClipped, _mm_or_ps(low, high));
  }

  __m128 xB = all(0.0f), yG = all(0.0f);
  {
    const __m128 moved = _mm_cmpneq_ps(xR, all(0.0f));
    __m128 next = _mm_add_ps(r1, _mm_mul_ps(xR, all(kInvR)));
    // o is meaningful only in clipped lanes, so xB and yG below are masked with this.
    const __m128 clipped = _mm_and_ps(moved, clipLanes(next, o));
    r1 = pick(moved, next, r1);
    e = _mm_div_ps(_mm_mul_ps(o, all(kWR)), all(kOtherR));
    xB = _mm_and_ps(andNot(clipped, blueClipped),
                    pick(greenClipped, _mm_mul_ps(e, all(kOtherR)), _mm_mul_ps(e, all(kWB))));
    yG = _mm_and_ps(andNot(clipped, greenClipped),
                    pick(blueClipped, _mm_mul_ps(e, all(kOtherR)), _mm_mul_ps(e, all(kWG))));
  }
  {
    const __m128 moved = _mm_cmpneq_ps(yG, all(0.0f));
    const __m128 next = _mm_add_ps(g1, _mm_mul_ps(yG, all(kInvG)));
    const __m128 low = _mm_and_ps(moved, _mm_cmplt_ps(next, all(0.0f)));
    const __m128 high = andNot(_mm_and_ps(moved, _mm_cmpgt_ps(next, all(1.0f))), low);
    xB = pick(andNot(low, blueClipped), _mm_add_ps(xB, _mm_mul_ps(next, all(kWG))),
              pick(andNot(high, blueClipped), _mm_add_ps(xB, _mm_mul_ps(_mm_sub_ps(next, all(1.0f)), all(kWG))), xB));
    g1 = pick(moved, pick(low, all(0.0f), pick(high, all(1.0f), next)), g1);
  }
  {
    // The last correction: blue is clamped and no further excess is passed on.
    const __m128 moved = _mm_cmpneq_ps(xB, all(0.0f));
    const __m128 next = _mm_add_ps(b1, _mm_mul_ps(xB, all(kInvB)));
    const __m128 clamped =
        pick(_mm_cmplt_ps(next, all(0.0f)), all(0.0f), pick(_mm_cmpgt_ps(next, all(1.0f)), all(1.0f), next));
    b1 = pick(moved, clamped, b1);
  }

  __m128i blue = blendLanes(b1, byteLanes(pixels, so.b), factor);
  // The comparison gives -1 where blue is 0, so subtracting it adds 1. This follows the blend and
  // so holds for any factor.
  blue = _mm_sub_epi32(blue, _mm_cmpeq_epi32(blue, _mm_setzero_si128()));  // a blue of 0 is written as 1
  return TintQuad{blendLanes(r1, byteLanes(pixels, so.r), factor), blendLanes(g1, byteLanes(pixels, so.g), factor),
                  blue};
}

}  // namespace

void tintRowInLanes(const TintSetup& setup, double factor, const uint8* s, ChannelOffsets so, uint8* d,
                    ChannelOffsets dof, int32 count) {
  for (int32 i = 0; i < count; i += 4) {
    const int32 n = count - i < 4 ? count - i : 4;
    const uint8* pixels[4];
    // Lanes past n repeat the last pixel: with a count of 6 the second group reads pixels 4, 5, 5,
    // 5 and writes two.
    for (int32 k = 0; k < 4; ++k) pixels[k] = s + size_t(i + (k < n ? k : n - 1)) * 4;
    const TintQuad out = tintQuad(setup, factor, pixels, so);
    // _mm_store_si128 requires addresses aligned to 16 bytes.
    alignas(16) int32 r[4], g[4], b[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(r), out.r);
    _mm_store_si128(reinterpret_cast<__m128i*>(g), out.g);
    _mm_store_si128(reinterpret_cast<__m128i*>(b), out.b);
    uint8* to = d + size_t(i) * 4;
    for (int32 k = 0; k < n; ++k, to += 4) {
      to[dof.r] = uint8(r[k]);
      to[dof.g] = uint8(g[k]);
      to[dof.b] = uint8(b[k]);
      to[dof.a] = pixels[k][so.a];
    }
  }
}

}  // namespace BitmapFilterImplementation
}  // namespace Graphics
}  // namespace Malvor
