/*
 * Creates a bitmap of the requested size, locks it and the input as premultiplied pixels, and
 * passes both to the scaler as rows. The result is set before any pixel is computed, so a later
 * early return leaves it in place.
 */
#include "graphics/filters/filter_vector.h"
#include "graphics/filters/geometric_filters.h"
#include "graphics/filters/pixel_iterator.h"
#include "graphics/filters/pnm_scale_core.h"

#include <algorithm>

namespace Malvor {
namespace Graphics {
namespace BitmapFilterImplementation {

void PNMScale::declareParameters() {
  if (Vector* size = new (std::nothrow) Vector(2, 200, 200)) addObjectParameter("destinationSize", size->vectorPart());
}

namespace {

// Whole pixels of a locked row: never more than the row holds.
int32 columnsOf(const PixelIterator& it) {
  IBitmapPixelAccessor* accessor = it.pixelAccessor();
  if (!accessor) return it.getWidth();
  // A row may hold fewer bytes than the width implies: width 100 with 390 bytes gives 97 columns.
  return int32(std::min<uint32>(uint32(it.getWidth()), accessor->getRowBytes() / 4));
}

}  // namespace

void PNMScale::computeResult() {
  IBitmap* input = getInputBitmap();
  if (!input) return;
  QueryPtr<IVector> wanted(objectValue("destinationSize"));
  if (!wanted) return;
  const Geometry::VSize<double> size{wanted->getX(), wanted->getY()};
  setResult(createResultBitmap(&size));
  if (!currentResult()) return;

  // Averaging needs premultiplied colour; otherwise transparent pixels would weigh in with full
  // colour.
  PixelIterator from(input, kLockPremultiplied);
  PixelIterator to(currentResult(), kLockPremultiplied | kLockWrite);
  if (!to.pixelAccessor()) return;
  const ChannelOffsets fromOffsets = from.pixelAccessor() ? from.channelOffsets() : offsetsForPixelFormat(0);
  PnmScaleSides sides;
  // Sides come from the locked bitmaps, not from the requested size, so the scaler's bounds match
  // the memory it touches.
  sides.sourceWidth = columnsOf(from);
  sides.sourceHeight = from.getHeight();
  sides.destinationWidth = columnsOf(to);
  sides.destinationHeight = to.getHeight();
  PixelIterator::Rows fromRows(from), toRows(to);
  pnmScale(fromRows, fromOffsets, toRows, to.channelOffsets(), sides, workers());
}

}  // namespace BitmapFilterImplementation
}  // namespace Graphics
}  // namespace Malvor
