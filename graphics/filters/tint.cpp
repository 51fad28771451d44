/*
 * Passes the input's pixels through a tint of one colour and a factor into a new result bitmap,
 * leaving the input as it is.
 */
#include "graphics/filters/color_filters.h"
#include "graphics/filters/paired_rows.h"

namespace Malvor {
namespace Graphics {
namespace BitmapFilterImplementation {

void Tint::declareParameters() {
  addIntegerParameter("color", 0xFFFF0000u);
  addFloatParameter("factor", 1.0);
}

void Tint::computeResult() {
  IBitmap* input = getInputBitmap();
  if (!input) return;
  setResult(createResultBitmap(nullptr));
  if (!currentResult()) return;
  // Prepared once because it depends on the colour alone. The row function holds it by reference,
  // so all rows must be done before this method returns.
  const TintSetup setup = prepareTint(integerValue("color"));
  const double factor = floatValue("factor");
  transformRows(
      input, 0, currentResult(), kLockWrite, workers(), kCostlyBandPixels,
      [&setup, factor](const uint8* s, ChannelOffsets so, uint8* d, ChannelOffsets dof, int32 n) {
        tintRow(setup, factor, s, so, d, dof, n);
      },
      [&](Channels c) { return tintPixel(setup, c, factor); });
}

}  // namespace BitmapFilterImplementation
}  // namespace Graphics
}  // namespace Malvor
