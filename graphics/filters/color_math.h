// The per-pixel arithmetic of the colour filters, free of bitmaps and
// parameters so that it can be checked and timed on its own. Pixels travel as
// four channel bytes; every function here is pure.
#pragma once

#include "foundation/ftypes.h"
#include "graphics/filters/pixel_layout.h"

namespace Malvor {
namespace Graphics {
namespace BitmapFilterImplementation {

struct Channels {
  uint8 r = 0;
  uint8 g = 0;
  uint8 b = 0;
  uint8 a = 0;

  bool operator==(const Channels& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
  uint32 packed() const { return uint32(a) << 24 | uint32(r) << 16 | uint32(g) << 8 | b; }
  static Channels fromPacked(uint32 argb) {
    return Channels{uint8(argb >> 16), uint8(argb >> 8), uint8(argb), uint8(argb >> 24)};
  }
};

// The double-precision machine epsilon the colour filters compare against.
constexpr double kFilterEpsilon = 2.220446049250313e-16;

// Truncation toward zero that is defined for every double: NaN gives 0 and
// values beyond the int64 range saturate.
int64 truncToInt64(double v);
// Truncation toward zero, then limited to 0..255 (NaN gives 0).
uint8 clampToByte(double v);

// Hue, saturation and lightness shift.
struct HslAdjustment {
  double hueDegrees = 0;        // added to every pixel's hue angle
  double saturationFactor = 1;  // multiplies every pixel's saturation
  double lightnessTable[256] = {};
};

// Fills saturationFactor and lightnessTable from the saturation and
// lightness shifts in percent (-100..100; 0 changes nothing).
void buildLightnessTable(HslAdjustment& adjustment, double saturationPercent, double lightnessPercent);
// Brings a hue angle into 0..360 the way repeated adding or subtracting of
// 360 would, in one step; a non-finite angle counts as 0.
double wrapHueDegrees(double t);
// One premultiplied pixel through the hue, saturation and lightness shift.
Channels adjustHslPixel(const HslAdjustment& adjustment, Channels source);

// Grey = (R + G + B) * grayFactor / 3 and alpha scaled, each limited to 0..255.
Channels desaturatePixel(Channels source, double grayFactor, double alphaFactor);

// A colour's result kept for the next pixel of the same colour: pictures
// repeat colours, and the hue arithmetic one pixel at a time (for shifts
// the lanes do not take) costs far more than a look-up. Keyed by red, green and blue, which alone decide the result's
// colour. One per band of rows, so that threads share none.
struct ColorResultCache {
  static constexpr uint32 kSize = 512;
  static constexpr uint32 kEmpty = 0xFFFFFFFFu;  // no 24-bit colour has this key
  struct Entry {
    uint32 key = kEmpty;
    Channels result;
    int64 extra = 0;  // the hue filter's brightest channel
  };
  Entry entries[kSize];

  static uint32 slotOf(uint32 rgb) { return (rgb * 2654435761u) >> 23; }
};

// One row of count pixels through adjustHslPixel; source and destination
// laid out by their own offsets.
void adjustHslRow(const HslAdjustment& adjustment, ColorResultCache& cache, const uint8* source,
                  ChannelOffsets sourceOffsets, uint8* destination, ChannelOffsets destinationOffsets, int32 count);

// desaturatePixel by tables: grey by the sum of the three colours, alpha by
// alpha.
struct DesaturateTables {
  uint8 grey[766];
  uint8 alpha[256];
};
void buildDesaturateTables(DesaturateTables& tables, double grayFactor, double alphaFactor);
void desaturateRow(const DesaturateTables& tables, const uint8* source, ChannelOffsets sourceOffsets,
                   uint8* destination, ChannelOffsets destinationOffsets, int32 count);

// Exact replacement of one 0xAARRGGBB value by another over a row.
void replaceColorRow(uint32 from, uint32 to, const uint8* source, ChannelOffsets sourceOffsets, uint8* destination,
                     ChannelOffsets destinationOffsets, int32 count);

namespace TintWeights {
// Luma weights of red, green and blue, and for each the sum of the other two.
constexpr float kWR = 0.349f, kWG = 0.537f, kWB = 0.114f;
constexpr float kOtherR = 0.651f, kOtherG = 0.463f, kOtherB = 0.886f;
// The reciprocals of the weights, as the filter has always written them.
constexpr float kInvR = 2.8653295f, kInvG = 1.8621974f, kInvB = 8.77193f;
}  // namespace TintWeights

// The luma-keeping re-colouring of the tint filter, prepared for one colour.
struct TintSetup {
  float tr = 0, tg = 0, tb = 0;  // the tint colour's channels in 0..1
  float luma = 0;                // its weighted luma
  float kR = 0, kG = 0, kB = 0;  // share of each channel in a luma change
};

TintSetup prepareTint(uint32 tintArgb);
Channels tintPixel(const TintSetup& setup, Channels source, double factor);
void tintRow(const TintSetup& setup, double factor, const uint8* source, ChannelOffsets sourceOffsets,
             uint8* destination, ChannelOffsets destinationOffsets, int32 count);

// Mean colour of premultiplied pixels: counts and sums of every channel.
struct MeanColorSums {
  uint64 pixels = 0;
  uint64 r = 0, g = 0, b = 0, a = 0;

  void add(Channels premultiplied) {
    ++pixels;
    r += premultiplied.r;
    g += premultiplied.g;
    b += premultiplied.b;
    a += premultiplied.a;
  }
  void add(const MeanColorSums& other) {
    pixels += other.pixels;
    r += other.r;
    g += other.g;
    b += other.b;
    a += other.a;
  }
  // Every pixel of a row, laid out by offsets.
  void addRow(const uint8* row, ChannelOffsets offsets, int32 count);
  // Straight-alpha 0xAARRGGBB: alpha the rounded mean alpha, each colour the
  // rounded sum of premultiplied values times 255 over the sum of alpha
  // (at most 255); 0 when every pixel is fully transparent.
  uint32 meanColor() const;
};

}  // namespace BitmapFilterImplementation
}  // namespace Graphics
}  // namespace Malvor
