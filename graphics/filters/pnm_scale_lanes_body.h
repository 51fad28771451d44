// The lane forms of the scaler's passes, written once for any lane count and
// included only by pnm_scale_lanes_sse2.cpp (4 lanes) and
// pnm_scale_lanes_avx2.cpp (8 lanes, compiled for AVX2). Everything here has
// internal linkage and calls no inline function of a shared header, so that
// the linker never lets an AVX2 copy of a function serve the rest of the
// library.
//
// Why the arithmetic is exact: with a unit of at most 4096 every sum is an
// integer below 2^20 (the half unit plus at most 255 units), so single
// precision holds each product and sum exactly. A quotient a / b of integers
// rounded once and truncated is the integer quotient whenever
// (a / b + 1) * b stays below 2^24: so it is for alpha / unit, which is
// below 512. colour * 255 / alpha in single precision is only within one of
// the quotient (where that is at most 257, all that matters below the limit
// of 255), and is put right by its remainder in integers. And p / 255 for p up to
// 255 * 255 is p * 32897 / 2^23, truncated.
#pragma once

#include "graphics/filters/pnm_scale_lanes.h"

namespace Malvor {
namespace Graphics {
namespace BitmapFilterImplementation {

namespace {

template <int W>
struct LaneTypes {
  typedef float F __attribute__((vector_size(4 * W)));
  typedef int I __attribute__((vector_size(4 * W)));
  typedef unsigned U __attribute__((vector_size(4 * W)));
};

template <int W>
class LaneScaler {
 public:
  using F = typename LaneTypes<W>::F;
  using I = typename LaneTypes<W>::I;
  using U = typename LaneTypes<W>::U;

  explicit LaneScaler(const PnmScaleLanes& l) : lanes(l), unit(float(l.unit)), half(float(l.unit / 2)) {}

  void down(const uint8* const* rows, const float* weights, int32 taps, int32 width, uint8* out) const {
    int32 i = 0;
    for (; i + W <= width; i += W) {
      Sums s = start();
      for (int32 t = 0; t < taps; ++t) {
        if (!rows[t]) continue;
        // The rows stream in from memory; asked for a kilobyte ahead they
        // are there when wanted even where other work crowds the caches.
        __builtin_prefetch(rows[t] + size_t(i) * 4 + 1024);
        U words;
        __builtin_memcpy(&words, rows[t] + size_t(i) * 4, sizeof words);
        add(s, words, weights[t]);
      }
      store(out + size_t(i) * 4, finish(s), W);
    }
    const int32 left = width - i;
    if (left == 0) return;
    Sums s = start();
    for (int32 t = 0; t < taps; ++t) {
      if (!rows[t]) continue;
      U words = {};
      __builtin_memcpy(&words, rows[t] + size_t(i) * 4, size_t(left) * 4);
      add(s, words, weights[t]);
    }
    store(out + size_t(i) * 4, finish(s), left);
  }

  void across(const uint8* in, const int32* columns, const float* weights, int32 taps, int32 count,
              uint8* out) const {
    int32 j = 0;
    for (; j + W <= count; j += W) store(out + size_t(j) * 4, finish(gathered(in, columns, weights, taps, count, j, W)), W);
    const int32 left = count - j;
    if (left != 0) store(out + size_t(j) * 4, finish(gathered(in, columns, weights, taps, count, j, left)), left);
  }

 private:
  // Sums per byte of the pixel word; the byte order counts only when
  // finishing. (Named, not an array, so that they stay in registers.)
  struct Sums {
    F byte0, byte1, byte2, byte3;
  };

  Sums start() const {
    const F h = F{} + half;
    return Sums{h, h, h, h};
  }

  template <class Weight>
  static void add(Sums& s, U words, Weight weight) {
    s.byte0 += __builtin_convertvector(I(words & 255u), F) * weight;
    s.byte1 += __builtin_convertvector(I((words >> 8) & 255u), F) * weight;
    s.byte2 += __builtin_convertvector(I((words >> 16) & 255u), F) * weight;
    s.byte3 += __builtin_convertvector(I(words >> 24), F) * weight;
  }

  // Lane l sums the words at the columns of output pixel first + l; lanes
  // past `used` add nothing.
  __attribute__((always_inline)) Sums gathered(const uint8* in, const int32* columns, const float* weights,
                                               int32 taps, int32 count, int32 first, int32 used) const {
    Sums s = start();
    for (int32 t = 0; t < taps; ++t) {
      const int32* at = columns + size_t(t) * size_t(count) + first;
      const float* weightAt = weights + size_t(t) * size_t(count) + first;
      U words = {};
      F weight = {};
      if (used == W) {
        // A source row read directly streams in like the rows down.
        __builtin_prefetch(in + size_t(at[0]) * 4 + 1024);
        for (int32 l = 0; l < W; ++l) words[l] = wordAt(in, at[l]);
        __builtin_memcpy(&weight, weightAt, sizeof weight);
      } else {
        for (int32 l = 0; l < used; ++l) {
          words[l] = wordAt(in, at[l]);
          weight[l] = weightAt[l];
        }
      }
      add(s, words, weight);
    }
    return s;
  }

  static uint32 wordAt(const uint8* row, int32 column) {
    uint32 word;
    __builtin_memcpy(&word, row + size_t(column) * 4, 4);
    return word;
  }

  // The finishing rule on every lane (every alpha sum is at least the half
  // unit, so never 0).
  __attribute__((always_inline)) U finish(const Sums& s) const {
    const F at[4] = {s.byte0, s.byte1, s.byte2, s.byte3};
    const F a = at[lanes.in.a];
    I alpha = __builtin_convertvector(a / unit, I);
    alpha = alpha > 255 ? 255 : alpha;
    const I alphaSum = __builtin_convertvector(a, I);
    const I belowAlphaSum = alphaSum - 1;
    const I alphaOver255 = alpha * 32897;
    const F perAlpha = 255.0f / a;
    auto colour = [&](F c) {
      // Within one of colour * 255 / alpha wherever that is at most 257;
      // the remainder, in integers, then puts it right.
      I q = __builtin_convertvector(c * perAlpha, I);
      q = q > 256 ? 256 : q;
      const I remainder = __builtin_convertvector(c, I) * 255 - q * alphaSum;
      q = q - (remainder > belowAlphaSum) + (remainder < 0);
      q = q > 255 ? 255 : q;
      return U((q * alphaOver255) >> 23);
    };
    const ChannelOffsets& o = lanes.out;
    return colour(at[lanes.in.r]) << (8 * o.r) | colour(at[lanes.in.g]) << (8 * o.g) |
           colour(at[lanes.in.b]) << (8 * o.b) | U(alpha) << (8 * o.a);
  }

  static void store(uint8* to, U words, int32 count) { __builtin_memcpy(to, &words, size_t(count) * 4); }

  PnmScaleLanes lanes;
  float unit, half;
};

}  // namespace

}  // namespace BitmapFilterImplementation
}  // namespace Graphics
}  // namespace Malvor
