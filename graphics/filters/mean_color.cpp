/*
 * Sums the input's premultiplied pixels and reduces them to one colour, given out as an integer.
 * The first request computes it, and colorComputed keeps it until a parameter is set. Bands of
 * rows are summed on the workers, or a plain pixel walk fills the same sums when the row table
 * could not be made.
 */
#include "graphics/filters/color_filters.h"
#include "graphics/filters/paired_rows.h"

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
    // Without an input, color keeps its value and the flag stays false, so a later request tries
    // again.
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
  LockedRows rows(input, kLockPremultiplied);
  if (!rows.complete()) {
    for (PixelIterator& it = rows.iterator(); !it.done(); it.advance()) sums.add(it.channels());
  } else {
    // Each band sums its own rows; integer sums add up the same in any order.
    SRWLOCK sumsLock = SRWLOCK_INIT;
    const ChannelOffsets offsets = rows.offsets();
    runRowBands(workers(), rows.rows(), rows.width(), kCheapBandPixels, [&](int32 first, int32 end) {
      // Summing into a local first means the lock is taken once per band, not per row.
      MeanColorSums band;
      for (int32 y = first; y < end; ++y) band.addRow(rows.row(y), offsets, rows.width());
      AcquireSRWLockExclusive(&sumsLock);
      sums.add(band);
      ReleaseSRWLockExclusive(&sumsLock);
    });
  }
  color = sums.meanColor();
  colorComputed = true;
}

}  // namespace BitmapFilterImplementation
}  // namespace Graphics
}  // namespace Malvor
