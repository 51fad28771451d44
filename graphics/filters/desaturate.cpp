#include "graphics/filters/color_filters.h"
#include "graphics/filters/pixel_iterator.h"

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
  if (!currentResult()) return;
  const double grayFactor = floatValue("grayFactor");
  const double alphaFactor = floatValue("alphaFactor");
  transformPixels(input, 0, currentResult(), kLockWrite,
                  [&](Channels c) { return desaturatePixel(c, grayFactor, alphaFactor); });
}

}  // namespace BitmapFilterImplementation
}  // namespace Graphics
}  // namespace Malvor
