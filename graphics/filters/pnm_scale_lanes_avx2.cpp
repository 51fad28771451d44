// The scaler's passes over 8 lanes, for processors with AVX2 (this file alone
// is compiled for them).
#include "graphics/filters/pnm_scale_lanes_body.h"

namespace Malvor {
namespace Graphics {
namespace BitmapFilterImplementation {

void pnmScaleDownInWideLanes(const PnmScaleLanes& lanes, const uint8* const* rows, const float* weights,
                             int32 taps, int32 width, uint8* out) {
  LaneScaler<8>(lanes).down(rows, weights, taps, width, out);
}

void pnmScaleAcrossInWideLanes(const PnmScaleLanes& lanes, const uint8* in, const int32* columns,
                               const float* weights, int32 tapsPerPixel, int32 count, uint8* out) {
  LaneScaler<8>(lanes).across(in, columns, weights, tapsPerPixel, count, out);
}

}  // namespace BitmapFilterImplementation
}  // namespace Graphics
}  // namespace Malvor
