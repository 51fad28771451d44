/*
 * Swaps one exact colour for another across the input, writing to a new result bitmap and leaving
 * the input as it is.
 */
#include "graphics/filters/color_filters.h"
#include "graphics/filters/paired_rows.h"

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
  const uint32 toPacked = integerValue("replaceColor");
  const Channels to = Channels::fromPacked(toPacked);
  // The rule is given twice, as a row routine and as a single-pixel function, so a change to one
  // must be made in the other. The match covers alpha too: 0xFE000000 does not match 0xFF000000.
  transformRows(
      input, 0, currentResult(), kLockWrite, workers(), kCheapBandPixels,
      [from, toPacked](const uint8* s, ChannelOffsets so, uint8* d, ChannelOffsets dof, int32 n) {
        replaceColorRow(from, toPacked, s, so, d, dof, n);
      },
      [&](Channels c) { return c.packed() == from ? to : c; });
}

}  // namespace BitmapFilterImplementation
}  // namespace Graphics
}  // namespace Malvor
