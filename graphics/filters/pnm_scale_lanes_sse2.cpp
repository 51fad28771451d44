// The scaler's passes over 4 lanes, in the SSE2 every x86-64 processor has.
#include "graphics/filters/pnm_scale_lanes_body.h"

namespace Malvor {
namespace Graphics {
namespace BitmapFilterImplementation {

void pnmScaleDownInLanes(const PnmScaleLanes& lanes, const uint8* const* rows, const float* weights, int32 taps,
                         int32 width, uint8* out) {
  LaneScaler<4>(lanes).down(rows, weights, taps, width, out);
}

void pnmScaleAcrossInLanes(const PnmScaleLanes& lanes, const uint8* in, const int32* columns, const float* weights,
                           int32 tapsPerPixel, int32 count, uint8* out) {
  LaneScaler<4>(lanes).across(in, columns, weights, tapsPerPixel, count, out);
}

}  // namespace BitmapFilterImplementation
}  // namespace Graphics
}  // namespace Malvor
