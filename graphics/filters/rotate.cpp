/*
 * Turns the input bitmap about a centre point into a new result bitmap. The parameters are read
 * first and the result is sized by rotatedSize, because the plan needs both sizes. Both bitmaps
 * are then locked, and the plan takes its pixel counts from the locks before rotatePixels walks
 * the rows.
 */
#include "graphics/filters/filter_vector.h"
#include "graphics/filters/geometric_filters.h"
#include "graphics/filters/pixel_iterator.h"
#include "graphics/filters/rotate_core.h"

namespace Malvor {
namespace Graphics {
namespace BitmapFilterImplementation {

void Rotate::declareParameters() {
  addFloatParameter("angle", 0.0);
  if (Vector* center = new (std::nothrow) Vector(2, 0.5, 0.5)) addObjectParameter("center", center->vectorPart());
  addFloatParameter("interpolation", 0.0);
  addFloatParameter("extend", 0.0);
}

void Rotate::computeResult() {
  IBitmap* input = getInputBitmap();
  if (!input) return;
  // The two switches are kept as floats: above 0.5 is on, and 0.5 itself is off.
  const bool extend = floatValue("extend") > 0.5;
  const double turns = floatValue("angle");
  const bool bilinear = floatValue("interpolation") > 0.5;
  QueryPtr<IVector> center(objectValue("center"));
  if (!center) return;
  const Geometry::VSize<double> sourceSize = input->getSize();
  const RotateSize turned = rotatedSize(sourceSize.width, sourceSize.height, turns, extend);
  const Geometry::VSize<double> resultSize{turned.width, turned.height};
  setResult(createResultBitmap(&resultSize));
  if (!currentResult()) return;

  // Premultiplied on both sides, so that bilinear sampling can average each channel by itself and
  // count a pixel outside as four zeros.
  PixelIterator from(input, kLockPremultiplied);
  PixelIterator to(currentResult(), kLockPremultiplied | kLockWrite);
  RotatePlan plan;
  plan.sourceWidth = sourceSize.width;
  plan.sourceHeight = sourceSize.height;
  // Without a pixel accessor the counts are 0, so rotatePixels finds no source pixel to read or no
  // result pixel to visit.
  plan.sourceColumns = from.pixelAccessor() ? from.getWidth() : 0;
  plan.sourceRows = from.pixelAccessor() ? from.getHeight() : 0;
  plan.resultWidth = turned.width;
  plan.resultHeight = turned.height;
  plan.resultColumns = to.pixelAccessor() ? to.getWidth() : 0;
  plan.resultRows = to.pixelAccessor() ? to.getHeight() : 0;
  plan.centerX = center->getX();
  plan.centerY = center->getY();
  plan.turns = turns;
  plan.bilinear = bilinear;
  PixelIterator::Rows fromRows(from), toRows(to);
  rotatePixels(fromRows, from.channelOffsets(), toRows, to.channelOffsets(), plan);
}

}  // namespace BitmapFilterImplementation
}  // namespace Graphics
}  // namespace Malvor
