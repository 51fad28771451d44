// The scaler's two passes in lanes against the finishing rule worked out in
// 64-bit integers, byte for byte: random rows, taps, weights, units and byte
// orders, every row length up to a few lane widths, nothing written past the
// row; and sums placed on and beside every boundary where a quotient of the
// rule changes. The 4-lane forms run everywhere; the 8-lane forms where the
// processor has AVX2, and are then also what the filter uses.
#include "graphics/filters/color_rows_sse2.h"
#include "graphics/filters/pnm_scale_lanes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <vector>

using namespace Malvor;
using namespace Malvor::Graphics::BitmapFilterImplementation;

namespace {

const ChannelOffsets kOrders[] = {{2, 1, 0, 3}, {0, 1, 2, 3}, {1, 2, 3, 0}, {3, 2, 1, 0}};
constexpr uint8 kUntouched = 0xA5;

struct Form {
  const char* name;
  decltype(&pnmScaleDownInLanes) down;
  decltype(&pnmScaleAcrossInLanes) across;
};

std::vector<Form> forms() {
  std::vector<Form> f{{"4 lanes", pnmScaleDownInLanes, pnmScaleAcrossInLanes}};
  if (wideLanesAvailable()) f.push_back({"8 lanes", pnmScaleDownInWideLanes, pnmScaleAcrossInWideLanes});
  return f;
}

using Sums = std::array<int64, 4>;  // red, green, blue, alpha

// The finishing rule as written: out of premultiplied form against the
// alpha sum (back into units), each divided by the unit and limited, and the
// colour put back against the limited alpha. Pixel words in order `o`.
std::array<uint8, 4> finished(Sums s, int64 unit, ChannelOffsets o) {
  if (s[3] != 0)
    for (int k = 0; k < 3; ++k) s[size_t(k)] = s[size_t(k)] * 255 / s[3] * unit;
  for (int64& v : s) v = std::min<int64>(v / unit, 255);
  std::array<uint8, 4> word{};
  word[o.r] = uint8(s[0] * s[3] / 255);
  word[o.g] = uint8(s[1] * s[3] / 255);
  word[o.b] = uint8(s[2] * s[3] / 255);
  word[o.a] = uint8(s[3]);
  return word;
}

class PnmScaleLanesTest : public ::testing::Test {
 protected:
  std::mt19937 random{20261227u};

  int32 unitOf() { return 2049 + int32(random() % 2048); }

  // Whole weights, together at most the unit.
  std::vector<float> weights(int32 count, int32 unit) {
    std::vector<float> w(static_cast<size_t>(count));
    int32 left = unit;
    for (float& v : w) {
      const int32 take = int32(random() % uint32(left + 1));
      v = float(take);
      left -= take;
    }
    if (random() % 2) w.back() += float(left);  // often all of it
    return w;
  }

  std::vector<uint8> bytes(size_t n) {
    std::vector<uint8> b(n);
    for (uint8& v : b) v = random() % 4 == 0 ? 255 : uint8(random());
    return b;
  }

  // Byte k of pixel i of a row, by channel (red, green, blue, alpha).
  static int64 channel(const uint8* row, int32 i, ChannelOffsets o, int k) {
    const uint8 offsets[4] = {o.r, o.g, o.b, o.a};
    return row[size_t(i) * 4 + offsets[k]];
  }

  static void expectRow(const std::vector<uint8>& out, const std::vector<std::array<uint8, 4>>& want,
                        const char* what) {
    for (size_t i = 0; i < want.size(); ++i)
      for (size_t k = 0; k < 4; ++k) ASSERT_EQ(out[i * 4 + k], want[i][k]) << what << " pixel " << i << " byte " << k;
    for (size_t k = want.size() * 4; k < out.size(); ++k) ASSERT_EQ(out[k], kUntouched) << what << " past the row";
  }

  static std::vector<int32> lengths() {
    std::vector<int32> n;
    for (int32 i = 1; i <= 41; ++i) n.push_back(i);
    n.push_back(1921);
    return n;
  }
};

TEST_F(PnmScaleLanesTest, DownTheRowsAgreesWithTheRule) {
  for (const Form& form : forms())
    for (const int32 width : lengths()) {
      const int32 unit = unitOf(), taps = 1 + int32(random() % 5);
      const ChannelOffsets order = kOrders[random() % 4];
      std::vector<std::vector<uint8>> source;
      std::vector<const uint8*> rows;
      for (int32 t = 0; t < taps; ++t) source.push_back(bytes(size_t(width) * 4));
      for (int32 t = 0; t < taps; ++t) rows.push_back(random() % 6 == 0 ? nullptr : source[size_t(t)].data());
      const std::vector<float> w = weights(taps, unit);
      std::vector<std::array<uint8, 4>> want;
      for (int32 i = 0; i < width; ++i) {
        Sums s{unit / 2, unit / 2, unit / 2, unit / 2};
        for (int32 t = 0; t < taps; ++t)
          if (rows[size_t(t)])
            for (int k = 0; k < 4; ++k) s[size_t(k)] += channel(rows[size_t(t)], i, order, k) * int64(w[size_t(t)]);
        want.push_back(finished(s, unit, order));
      }
      std::vector<uint8> out(size_t(width) * 4 + 8, kUntouched);
      form.down(PnmScaleLanes{unit, order, order}, rows.data(), w.data(), taps, width, out.data());
      expectRow(out, want, form.name);
    }
}

TEST_F(PnmScaleLanesTest, AlongARowAgreesWithTheRule) {
  for (const Form& form : forms())
    for (const int32 count : lengths()) {
      const int32 unit = unitOf(), taps = 1 + int32(random() % 5), width = 1 + int32(random() % 60);
      const ChannelOffsets from = kOrders[random() % 4], to = kOrders[random() % 4];
      const std::vector<uint8> in = bytes(size_t(width) * 4);
      // Tap t of pixel j at t * count + j.
      std::vector<int32> columns(size_t(taps) * size_t(count));
      std::vector<float> w(columns.size());
      std::vector<std::array<uint8, 4>> want;
      for (int32 j = 0; j < count; ++j) {
        const std::vector<float> pixelWeights = weights(taps, unit);
        Sums s{unit / 2, unit / 2, unit / 2, unit / 2};
        for (int32 t = 0; t < taps; ++t) {
          const int32 column = int32(random() % uint32(width));
          columns[size_t(t) * size_t(count) + size_t(j)] = column;
          w[size_t(t) * size_t(count) + size_t(j)] = pixelWeights[size_t(t)];
          for (int k = 0; k < 4; ++k) s[size_t(k)] += channel(in.data(), column, from, k) * int64(pixelWeights[size_t(t)]);
        }
        want.push_back(finished(s, unit, to));
      }
      std::vector<uint8> out(size_t(count) * 4 + 8, kUntouched);
      form.across(PnmScaleLanes{unit, from, to}, in.data(), columns.data(), w.data(), taps, count, out.data());
      expectRow(out, want, form.name);
    }
}

// x with 255 * x = 1 modulo m, or 0 when there is none.
int64 inverseOf255(int64 m) {
  int64 r0 = m, r1 = 255 % m, t0 = 0, t1 = 1;
  while (r1 != 0) {
    const int64 q = r0 / r1;
    std::swap(r0, r1);
    r1 -= q * r0;
    std::swap(t0, t1);
    t1 -= q * t0;
  }
  return r0 == 1 ? (t0 % m + m) % m : 0;
}

// Sums of any value from the half unit up to the half unit plus 255 units,
// made of one-unit taps (as many as the unit): where colour * 255 / alpha is
// a whole number and one either side, and where alpha / unit is.
TEST_F(PnmScaleLanesTest, QuotientsOnAndBesideWholeNumbersFinishExactly) {
  for (const int32 unit : {2049, 3072, 3840, 4096}) {
    const int64 half = unit / 2, top = half + 255 * int64(unit);
    std::vector<Sums> cases;
    for (int round = 0; round < 400; ++round) {
      // An alpha sum that is a multiple of 255 gives whole quotients for
      // colours that are multiples of its 255th part.
      const int64 part = (half + 254) / 255 + int64(random() % uint32(top / 255 - (half + 254) / 255 + 1));
      const int64 alpha = part * 255;
      const int64 k = int64(random() % 257);
      Sums s{};
      for (int c = 0; c < 3; ++c) s[size_t(c)] = std::clamp<int64>(k * part + int64(random() % 3) - 1, half, top);
      s[3] = alpha;
      cases.push_back(s);
    }
    // Colours whose 255-fold is one short of, or one past, a multiple of
    // the alpha sum: quotients a hair from a whole number either side.
    for (int round = 0; round < 400; ++round) {
      const int64 alpha = half + int64(random() % uint32(top - half + 1));
      const int64 inverse = inverseOf255(alpha);
      if (inverse == 0) continue;
      for (const int64 colour : {alpha - inverse, inverse})
        if (colour >= half && colour <= top) cases.push_back(Sums{colour, colour, colour, alpha});
    }
    for (int64 n = 1; n <= 256; ++n)
      for (const int64 alpha : {n * unit - 1, n * unit, n * unit + 1})
        if (alpha >= half && alpha <= top) cases.push_back(Sums{alpha, half, top, alpha});
    cases.push_back(Sums{half, half, half, half});
    cases.push_back(Sums{top, top, top, top});
    cases.push_back(Sums{top, half, top, half});  // colour far above alpha

    const ChannelOffsets order = kOrders[0];
    for (const Form& form : forms()) {
      // Pixel j takes taps j * unit .. (j + 1) * unit - 1 of the row, each
      // of weight 1; the bytes of its taps add up to its sums.
      std::vector<uint8> in(cases.size() * size_t(unit) * 4, 0);
      std::vector<int32> columns(cases.size() * size_t(unit));
      std::vector<std::array<uint8, 4>> want;
      for (size_t j = 0; j < cases.size(); ++j) {
        for (int k = 0; k < 4; ++k) {
          int64 left = cases[j][size_t(k)] - half;
          const uint8 offsets[4] = {order.r, order.g, order.b, order.a};
          for (int32 t = 0; t < unit && left > 0; ++t) {
            const int64 b = std::min<int64>(left, 255);
            in[(j * size_t(unit) + size_t(t)) * 4 + offsets[k]] = uint8(b);
            left -= b;
          }
        }
        for (int32 t = 0; t < unit; ++t) columns[size_t(t) * cases.size() + j] = int32(j * size_t(unit) + size_t(t));
        want.push_back(finished(cases[j], unit, order));
      }
      const std::vector<float> w(columns.size(), 1.0f);
      std::vector<uint8> out(cases.size() * 4 + 8, kUntouched);
      form.across(PnmScaleLanes{unit, order, order}, in.data(), columns.data(), w.data(), unit, int32(cases.size()),
                  out.data());
      expectRow(out, want, form.name);
    }
  }
}

}  // namespace
