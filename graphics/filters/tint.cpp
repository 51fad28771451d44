#include "graphics/filters/color_filters.h"
#include "graphics/filters/pixel_iterator.h"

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
  const TintSetup setup = prepareTint(integerValue("color"));
  const double factor = floatValue("factor");
  transformPixels(input, 0, currentResult(), kLockWrite,
                  [&](Channels c) { return tintPixel(setup, c, factor); });
}

}  // namespace BitmapFilterImplementation
}  // namespace Graphics
}  // namespace Malvor
