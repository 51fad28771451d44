// The two passes of the area-averaging scaler over whole rows, several
// pixels at a time, for units of at most 4096: down the source rows into one
// row, and along a row into the output pixels. Each sum starts at the half
// unit and adds channel bytes times weights; the finishing rule then takes
// the colour out of premultiplied form against the summed alpha, limits it
// and puts it back, exactly as the one-pixel form in integers does.
#pragma once

#include "graphics/filters/pixel_layout.h"

namespace Malvor {
namespace Graphics {
namespace BitmapFilterImplementation {

struct PnmScaleLanes {
  int32 unit = 0;               // the fixed-point unit, above 2048 and at most 4096
  ChannelOffsets in;            // where the channels lie in the words read
  ChannelOffsets out;           // and in the words written
};

// For each of width columns, sums rows[t][column] times weights[t] over the
// taps (a null row adds nothing) and writes the finished pixel into out.
// Weights are whole units of at most the unit, together at most the unit.
void pnmScaleDownInLanes(const PnmScaleLanes& lanes, const uint8* const* rows, const float* weights, int32 taps,
                         int32 width, uint8* out);

// For each of count output pixels j, sums in[columns[t * count + j]] times
// weights[t * count + j] over t < tapsPerPixel and writes the finished pixel
// into out.
void pnmScaleAcrossInLanes(const PnmScaleLanes& lanes, const uint8* in, const int32* columns, const float* weights,
                           int32 tapsPerPixel, int32 count, uint8* out);

// The same over twice as many lanes; only where wideLanesAvailable().
void pnmScaleDownInWideLanes(const PnmScaleLanes& lanes, const uint8* const* rows, const float* weights,
                             int32 taps, int32 width, uint8* out);
void pnmScaleAcrossInWideLanes(const PnmScaleLanes& lanes, const uint8* in, const int32* columns,
                               const float* weights, int32 tapsPerPixel, int32 count, uint8* out);

}  // namespace BitmapFilterImplementation
}  // namespace Graphics
}  // namespace Malvor
