// Every one of the 2^24 colours through the lane forms (SSE2, and AVX2 where
// the processor has it) of the hue and tint rows, compared byte for byte
// with their one-pixel forms for several parameter sets and byte orders (too
// slow for the test suite: the one-pixel forms take about a second per set);
// then the rate of each row beside its one-pixel form. Exits with 1 on the
// first set that differs.
#include "bench/runs_per_second.h"
#include "graphics/filters/color_rows_sse2.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

using namespace Malvor;
using namespace Malvor::Graphics;
using namespace Malvor::Graphics::BitmapFilterImplementation;

namespace {

constexpr uint32 kColours = 1u << 24;

// Byte orders of source and destination: BGRA into RGBA and ARGB into BGRA.
const ChannelOffsets kLayouts[][2] = {{{2, 1, 0, 3}, {0, 1, 2, 3}}, {{1, 2, 3, 0}, {2, 1, 0, 3}}};

// Colour c with an alpha that varies with it, so that results above and
// below alpha both occur; every 64th colour is fully transparent black's
// neighbour (alpha 0) and colour 0 with alpha 0 is the all-zero pixel.
uint32 pixelOf(uint32 c) {
  const uint32 alpha = (c % 64 == 0) ? 0u : (c * 2654435761u) >> 24;
  return alpha << 24 | c;
}

void store(uint8* p, ChannelOffsets o, Channels c) {
  p[o.r] = c.r;
  p[o.g] = c.g;
  p[o.b] = c.b;
  p[o.a] = c.a;
}
Channels load(const uint8* p, ChannelOffsets o) { return Channels{p[o.r], p[o.g], p[o.b], p[o.a]}; }

template <class Row, class Pixel>
bool agrees(const char* what, Row row, Pixel pixel) {
  for (const auto& layout : kLayouts) {
    const ChannelOffsets from = layout[0], to = layout[1];
    std::vector<uint8> source(size_t(kColours) * 4), out(source.size());
    for (uint32 c = 0; c < kColours; ++c) store(&source[size_t(c) * 4], from, Channels::fromPacked(pixelOf(c)));
    // Rows of odd lengths, so that every tail of the lanes is met.
    for (uint32 start = 0; start < kColours;) {
      const int32 n = int32(std::min<uint32>(kColours - start, 1021 + start % 7));
      row(&source[size_t(start) * 4], from, &out[size_t(start) * 4], to, n);
      start += uint32(n);
    }
    for (uint32 c = 0; c < kColours; ++c) {
      const Channels want = pixel(Channels::fromPacked(pixelOf(c)));
      const Channels got = load(&out[size_t(c) * 4], to);
      if (!(got == want)) {
        std::printf("%s: 0x%08X gives 0x%08X, one pixel at a time 0x%08X\n", what, pixelOf(c), got.packed(),
                    want.packed());
        return false;
      }
    }
  }
  std::printf("%s: all 2^24 colours agree\n", what);
  return true;
}


}  // namespace

int main() {
  struct HslSet {
    double hue, saturation, lightness;
  };
  const HslSet hslSets[] = {{72, 0, 0}, {-180, 40, -60}, {180, -100, 100}, {13.7, 100, 0.8}, {-0.25, -37.5, -100}};
  for (const HslSet& set : hslSets) {
    HslAdjustment adjustment;
    buildLightnessTable(adjustment, set.saturation, set.lightness);
    adjustment.hueDegrees = set.hue;
    for (bool wide : {false, true}) {
      if (wide && !wideLanesAvailable()) continue;
      char what[96];
      std::snprintf(what, sizeof what, "hue %g, saturation %g, lightness %g (%s)", set.hue, set.saturation,
                    set.lightness, wide ? "AVX2" : "SSE2");
      if (!agrees(
              what,
              [&](const uint8* s, ChannelOffsets so, uint8* d, ChannelOffsets dof, int32 n) {
                (wide ? adjustHslRowInWideLanes : adjustHslRowInLanes)(adjustment, s, so, d, dof, n);
              },
              [&](Channels c) { return adjustHslPixel(adjustment, c); }))
        return 1;
    }
  }
  struct TintSet {
    uint32 colour;
    double factor;
  };
  const TintSet tintSets[] = {{0xFFFF0000u, 1.0},  {0xFF00FF00u, 0.5},     {0xFF0000FFu, 0.25}, {0xFF123456u, 0.9},
                              {0xFFFFFFFFu, 1.0},  {0xFF000001u, 0.0},     {0xFFC08040u, 1.5},  {0xFF000000u, 0.75},
                              {0xFF7F7F7Fu, -0.5}};
  for (const TintSet& set : tintSets) {
    const TintSetup setup = prepareTint(set.colour);
    for (bool wide : {false, true}) {
      if (wide && !wideLanesAvailable()) continue;
      char what[64];
      std::snprintf(what, sizeof what, "tint 0x%08X, factor %g (%s)", set.colour, set.factor, wide ? "AVX2" : "SSE2");
      if (!agrees(
              what,
              [&](const uint8* s, ChannelOffsets so, uint8* d, ChannelOffsets dof, int32 n) {
                (wide ? tintRowInWideLanes : tintRowInLanes)(setup, set.factor, s, so, d, dof, n);
              },
              [&](Channels c) { return tintPixel(setup, c, set.factor); }))
        return 1;
    }
  }

  // Rates over one row of 1920 random pixels, in megapixels per second.
  constexpr int32 kRow = 1920;
  std::vector<uint8> row(kRow * 4), out(row.size());
  uint32 seed = 12345;
  for (uint8& b : row) {
    seed = seed * 1664525u + 1013904223u;
    b = uint8(seed >> 24);
  }
  const ChannelOffsets bgra{2, 1, 0, 3};
  HslAdjustment adjustment;
  buildLightnessTable(adjustment, 0, 0);
  adjustment.hueDegrees = 72;
  ColorResultCache cache;
  const TintSetup setup = prepareTint(0xFFFF0000u);
  const double hslRow = kRow / 1e6 * runsPerSecond([&] {
    adjustHslRow(adjustment, cache, row.data(), bgra, out.data(), bgra, kRow);
  });
  const double hslPixel = kRow / 1e6 * runsPerSecond([&] {
    for (int32 i = 0; i < kRow; ++i) store(&out[size_t(i) * 4], bgra, adjustHslPixel(adjustment, load(&row[size_t(i) * 4], bgra)));
  });
  const double tintRowRate = kRow / 1e6 * runsPerSecond([&] {
    tintRow(setup, 1.0, row.data(), bgra, out.data(), bgra, kRow);
  });
  const double tintPixelRate = kRow / 1e6 * runsPerSecond([&] {
    for (int32 i = 0; i < kRow; ++i) store(&out[size_t(i) * 4], bgra, tintPixel(setup, load(&row[size_t(i) * 4], bgra), 1.0));
  });
  std::printf("hue row %8.1f MP/s, one pixel at a time %8.1f MP/s (%.2fx)\n", hslRow, hslPixel, hslRow / hslPixel);
  std::printf("tint row %7.1f MP/s, one pixel at a time %8.1f MP/s (%.2fx)\n", tintRowRate, tintPixelRate,
              tintRowRate / tintPixelRate);
  return 0;
}
