#include "graphics/filters/color_filters.h"
#include "graphics/filters/pixel_iterator.h"

namespace Malvor {
namespace Graphics {
namespace BitmapFilterImplementation {

void ReplaceColor::declareParameters() {
  addIntegerParameter("colorToReplace", 0xFF000000u);
  addIntegerParameter("replaceColor", 0xFF808080u);
}

void ReplaceColor::computeResult() {
  IBitmap* input = getInputBitmap();
  if (!input) return;
  setResult(createResultBitmap(nullptr));
  if (!currentResult()) return;
  const uint32 from = integerValue("colorToReplace");
  const Channels to = Channels::fromPacked(integerValue("replaceColor"));
  transformPixels(input, 0, currentResult(), kLockWrite,
                  [&](Channels c) { return c.packed() == from ? to : c; });
}

}  // namespace BitmapFilterImplementation
}  // namespace Graphics
}  // namespace Malvor
