// A source and a destination bitmap locked together for filters that write
// each pixel where they read it: the rows both locks give, as raw pointers
// taken on the caller's thread, so that row bands can be worked on anywhere.
#pragma once

#include "graphics/filters/band_workers.h"
#include "graphics/filters/pixel_iterator.h"

#include <memory>
#include <new>

namespace Malvor {
namespace Graphics {
namespace BitmapFilterImplementation {

// The least pixels worth a thread of their own: for filters that spend tens
// of nanoseconds on a pixel, and for those that spend about one.
constexpr int64 kCostlyBandPixels = 16 * 1024;
constexpr int64 kCheapBandPixels = 128 * 1024;

// Row pointers of one locked bitmap, from row 0 up to the first row the
// accessor does not give (or the height).
class LockedRows {
 public:
  LockedRows(IBitmap* bitmap, uint32 mode);
  LockedRows(const LockedRows&) = delete;
  LockedRows& operator=(const LockedRows&) = delete;

  // False when the row table could not be made; rows() is then 0.
  bool complete() const { return allocated; }
  int32 width() const { return lock.getWidth(); }
  int32 rows() const { return rowCount; }
  uint8* row(int32 y) const { return table[y]; }
  ChannelOffsets offsets() const { return lock.channelOffsets(); }
  bool locked() const { return lock.pixelAccessor() != nullptr; }
  PixelIterator& iterator() { return lock; }

 private:
  PixelIterator lock;
  std::unique_ptr<uint8*[]> table;
  int32 rowCount = 0;
  bool allocated = true;
};

// Splits rows over the workers when there are any, else runs them here.
template <class Work>
void runRowBands(BandWorkers* workers, int32 rows, int64 pixelsPerRow, int64 pixelsPerBand, Work&& work) {
  if (workers)
    workers->run(rows, pixelsPerRow, pixelsPerBand, work);
  else if (rows > 0)
    work(0, rows);
}

// Writes change(source pixel) into every destination pixel the lockstep walk
// of the two bitmaps reaches (PixelIterator order), whole rows at a time
// through rowChange(source row, source offsets, destination row,
// destination offsets, pixel count) when both rows have the same width.
// Each band works with a copy of rowChange of its own, so that state it
// carries (a cache) is never shared between threads.
template <class RowChange, class Change>
void transformRows(IBitmap* source, uint32 sourceMode, IBitmap* destination, uint32 destinationMode,
                   BandWorkers* workers, int64 pixelsPerBand, RowChange rowChange, Change change) {
  LockedRows from(source, sourceMode);
  LockedRows to(destination, destinationMode);
  if (from.width() != to.width() || !from.complete() || !to.complete()) {
    PixelIterator& a = from.iterator();
    PixelIterator& b = to.iterator();
    for (; !a.done() && !b.done(); a.advance(), b.advance()) b.setChannels(change(a.channels()));
    return;
  }
  const int32 rows = std::min(from.rows(), to.rows());
  const int32 width = from.width();
  const ChannelOffsets fromOffsets = from.offsets(), toOffsets = to.offsets();
  runRowBands(workers, rows, width, pixelsPerBand, [&](int32 first, int32 end) {
    RowChange band = rowChange;
    for (int32 y = first; y < end; ++y) band(from.row(y), fromOffsets, to.row(y), toOffsets, width);
  });
}

// The row form of a pixel change, for filters without a row form of their
// own.
template <class Change>
auto eachPixel(Change change) {
  return [change](const uint8* s, ChannelOffsets so, uint8* d, ChannelOffsets dof, int32 count) {
    for (int32 i = 0; i < count; ++i, s += 4, d += 4) {
      const Channels c = change(Channels{s[so.r], s[so.g], s[so.b], s[so.a]});
      d[dof.r] = c.r;
      d[dof.g] = c.g;
      d[dof.b] = c.b;
      d[dof.a] = c.a;
    }
  };
}

}  // namespace BitmapFilterImplementation
}  // namespace Graphics
}  // namespace Malvor
