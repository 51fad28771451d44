// The sampling of the "Rotate" filter on plain rows of 32-bit pixels.
#pragma once

#include "graphics/filters/pixel_layout.h"

namespace Malvor {
namespace Graphics {
namespace BitmapFilterImplementation {

struct RotateSize {
  double width = 0;
  double height = 0;
};

// The result size for a source of width x height turned by `turns` (1.0 is a
// full turn): the source size itself, or with `extend` the turned bounding
// box without its partly covered edge columns and rows.
RotateSize rotatedSize(double width, double height, double turns, bool extend);

struct RotatePlan {
  double sourceWidth = 0, sourceHeight = 0;  // the source's size
  int32 sourceColumns = 0, sourceRows = 0;   // its pixels as the lock gives them
  double resultWidth = 0, resultHeight = 0;
  int32 resultColumns = 0, resultRows = 0;   // the result's pixels as the lock gives them
  double centerX = 0.5, centerY = 0.5;       // fractions of each size
  double turns = 0;
  bool bilinear = false;
};

// Fills every result pixel whose source position falls inside the source
// (nearest pixel), or every result pixel (bilinear, outside samples count as
// transparent).
void rotatePixels(RowAccess& source, ChannelOffsets sourceOffsets, RowAccess& destination,
                  ChannelOffsets destinationOffsets, const RotatePlan& plan);

}  // namespace BitmapFilterImplementation
}  // namespace Graphics
}  // namespace Malvor
