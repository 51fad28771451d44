// The area-averaging scaler of the "PNMScale" filter on plain rows of
// premultiplied 32-bit pixels, in fixed-point integer arithmetic.
#pragma once

#include "graphics/filters/band_workers.h"
#include "graphics/filters/pixel_layout.h"

namespace Malvor {
namespace Graphics {
namespace BitmapFilterImplementation {

// The fixed-point unit for a source extent: the extent times the largest
// power of two that keeps it at most 4096; the extent itself above 4096, so
// that every source pixel keeps a weight of at least one unit.
int64 pnmScaleUnit(int32 extent);

struct PnmScaleSides {
  int32 sourceWidth = 0;
  int32 sourceHeight = 0;
  int32 destinationWidth = 0;
  int32 destinationHeight = 0;
};

// Resamples the source rows into the destination rows. Every pixel of every
// destination row is written; rows that the accessors do not give are
// skipped (a missing source row reads as transparent). Returns false, having
// written nothing, when a side is not positive or memory runs out. Every row
// is asked of the accessors on the caller's thread; with workers, bands of
// output rows are then computed on their threads.
bool pnmScale(RowAccess& source, ChannelOffsets sourceOffsets, RowAccess& destination,
              ChannelOffsets destinationOffsets, const PnmScaleSides& sides, BandWorkers* workers = nullptr);

}  // namespace BitmapFilterImplementation
}  // namespace Graphics
}  // namespace Malvor
