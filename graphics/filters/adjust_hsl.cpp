/*
 * Turns three parameters centred on 0.5 into a hue angle and two percentages and puts the input's
 * pixels through the HSL shift. setParameter only marks the lightness table as stale;
 * computeResult rebuilds it on the next run that changes pixels, then gives transformRows a row
 * callback and a pixel callback with the same adjustment.
 */
#include "graphics/filters/color_filters.h"
#include "graphics/filters/paired_rows.h"

#include <cmath>
#include <cstring>

namespace Malvor {
namespace Graphics {
namespace BitmapFilterImplementation {

void AdjustHSL::declareParameters() {
  addFloatParameter("hueOffset", 0.5);
  addFloatParameter("saturationShift", 0.5);
  addFloatParameter("luminanceShift", 0.5);
}

ResultCode AdjustHSL::setParameter(const char* name, const FVariant& value) {
  if (name && (std::strcmp(name, "saturationShift") == 0 || std::strcmp(name, "luminanceShift") == 0)) {
    const double wanted = (value.getType() & FVariant::kFloat) ? value.getFloat() : 0.0;
    // The negated comparison makes a NaN mark the table too.
    if (!(std::fabs(floatValue(name) - wanted) <= kFilterEpsilon)) tableDirty = true;
  }
  return FilterBase::setParameter(name, value);
}

void AdjustHSL::computeResult() {
  IBitmap* input = getInputBitmap();
  if (!input) return;
  // 0.5 is neutral: a hueOffset of 0.75 gives 90 degrees, a saturationShift of 0.25 gives -50
  // percent.
  const double hue = (floatValue("hueOffset") - 0.5) * 360.0;
  const double lightness = (floatValue("luminanceShift") - 0.5) * 200.0;
  const double saturation = (floatValue("saturationShift") - 0.5) * 200.0;
  if (std::fabs(hue) <= kFilterEpsilon && std::fabs(lightness) <= kFilterEpsilon &&
      std::fabs(saturation) <= kFilterEpsilon) {
    input->addRef();
    setResult(input);
    return;
  }
  setResult(createResultBitmap(nullptr));
  if (!currentResult()) return;
  if (tableDirty) {
    buildLightnessTable(adjustment, saturation, lightness);
    tableDirty = false;
  }
  // The hue is not part of the table, so it is set on every run without a rebuild.
  adjustment.hueDegrees = hue;
  const HslAdjustment& shift = adjustment;
  transformRows(
      input, kLockPremultiplied, currentResult(), kLockPremultiplied | kLockWrite, workers(), kCostlyBandPixels,
      [&shift, cache = ColorResultCache()](const uint8* s, ChannelOffsets so, uint8* d, ChannelOffsets dof,
                                           int32 n) mutable { adjustHslRow(shift, cache, s, so, d, dof, n); },
      [&shift](Channels c) { return adjustHslPixel(shift, c); });
}

}  // namespace BitmapFilterImplementation
}  // namespace Graphics
}  // namespace Malvor
