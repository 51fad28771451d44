#include "graphics/filters/color_filters.h"
#include "graphics/filters/pixel_iterator.h"

#include <cstring>

namespace Malvor {
namespace Graphics {
namespace BitmapFilterImplementation {

ResultCode MeanColor::setParameter(const char* name, const FVariant& value) {
  const ResultCode r = FilterBase::setParameter(name, value);
  if (r == S_OK) colorComputed = false;
  return r;
}

ResultCode MeanColor::getParameter(const char* name, FVariant& value, int32 output) {
  if (!output || !name || std::strcmp(name, "color") != 0) return E_INVALIDARG;
  if (!colorComputed) {
    if (IBitmap* input = getInputBitmap()) computeColor(input);
  }
  setIntegerVariant(value, int64(color));
  return S_OK;
}

void MeanColor::computeResult() {
  if (IBitmap* input = getInputBitmap()) computeColor(input);
}

void MeanColor::computeColor(IBitmap* input) {
  MeanColorSums sums;
  for (PixelIterator it(input, kLockPremultiplied); !it.done(); it.advance()) sums.add(it.channels());
  color = sums.meanColor();
  colorComputed = true;
}

}  // namespace BitmapFilterImplementation
}  // namespace Graphics
}  // namespace Malvor
