// Two-pixel (hue) and four-pixel (tint) forms of the colour filters' rows in
// SSE2, which every x86-64 processor has. They do the per-pixel arithmetic
// of color_math.cpp operation for operation, in the same precision and
// order, so every output byte is the same; only lanes replace branches.
#pragma once

#include "graphics/filters/color_math.h"

namespace Malvor {
namespace Graphics {
namespace BitmapFilterImplementation {

// True when the shift keeps every intermediate value of the hue arithmetic
// in the range where the lane form is exact: finite factors and table
// entries, and a hue shift small enough that one turn brings every angle
// into 0..360.
bool hslRowsInLanes(const HslAdjustment& adjustment);

// adjustHslPixel over a row; only for an adjustment hslRowsInLanes accepts.
void adjustHslRowInLanes(const HslAdjustment& adjustment, const uint8* source, ChannelOffsets sourceOffsets,
                         uint8* destination, ChannelOffsets destinationOffsets, int32 count);

// tintPixel over a row, for any setup and factor.
void tintRowInLanes(const TintSetup& setup, double factor, const uint8* source, ChannelOffsets sourceOffsets,
                    uint8* destination, ChannelOffsets destinationOffsets, int32 count);

// True when the processor runs the wide forms below (AVX2, with the
// system keeping its registers).
bool wideLanesAvailable();

// The same rows over twice as many lanes; only where wideLanesAvailable().
void adjustHslRowInWideLanes(const HslAdjustment& adjustment, const uint8* source, ChannelOffsets sourceOffsets,
                             uint8* destination, ChannelOffsets destinationOffsets, int32 count);
void tintRowInWideLanes(const TintSetup& setup, double factor, const uint8* source, ChannelOffsets sourceOffsets,
                        uint8* destination, ChannelOffsets destinationOffsets, int32 count);

}  // namespace BitmapFilterImplementation
}  // namespace Graphics
}  // namespace Malvor
