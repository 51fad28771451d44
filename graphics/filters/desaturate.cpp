/*
 * Builds lookup tables from the two factors once per result and runs them over rows in bands; a
 * per-pixel form with the same factors serves where rows cannot be paired.
 */
#include "graphics/filters/color_filters.h"
#include "graphics/filters/paired_rows.h"

namespace Malvor {
namespace Graphics {
namespace BitmapFilterImplementation {

void Desaturate::declareParameters() {
  addFloatParameter("grayFactor", 1.0);
  addFloatParameter("alphaFactor", 1.0);
}

void Desaturate::computeResult() {
  IBitmap* input = getInputBitmap();
  if (!input) return;
  setResult(createResultBitmap(nullptr));
  // With no result made, the base's getParameter answers E_FAIL.
  if (!currentResult()) return;
  const double grayFactor = floatValue("grayFactor");
  const double alphaFactor = floatValue("alphaFactor");
  DesaturateTables tables;
  buildDesaturateTables(tables, grayFactor, alphaFactor);
  transformRows(
      input, 0, currentResult(), kLockWrite, workers(), kCheapBandPixels,
      [&tables](const uint8* s, ChannelOffsets so, uint8* d, ChannelOffsets dof, int32 n) {
        // Each band copies this lambda, but only its reference, so the bands read one set of
        // tables.
        desaturateRow(tables, s, so, d, dof, n);
      },
      [&](Channels c) { return desaturatePixel(c, grayFactor, alphaFactor); });
}

}  // namespace BitmapFilterImplementation
}  // namespace Graphics
}  // namespace Malvor
