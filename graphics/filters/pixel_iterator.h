// Walks the pixels of a locked bitmap row by row, reading and writing the
// four channels whatever byte order the back end's accessor reports.
#pragma once

#include "graphics/filters/color_math.h"
#include "graphics/filters/pixel_layout.h"
#include "graphics/interfaces/bitmap.h"

namespace Malvor {
namespace Graphics {
namespace BitmapFilterImplementation {

class PixelIterator {
 public:
  // Locks bitmap with mode (BitmapLockMode bits) and stands on pixel (0, 0).
  // A null bitmap, a failed lock or an empty bitmap gives an iterator that
  // is done at once.
  PixelIterator(IBitmap* bitmap, uint32 mode);
  // Ends the lock (a write lock writes the pixels back), then drops the
  // bitmap.
  ~PixelIterator();
  PixelIterator(const PixelIterator&) = delete;
  PixelIterator& operator=(const PixelIterator&) = delete;

  bool done() const { return current == nullptr; }
  // Moves to the next pixel of the row, or to the start of the next row.
  void advance();

  Channels channels() const {
    return Channels{current[offsets.r], current[offsets.g], current[offsets.b], current[offsets.a]};
  }
  void setChannels(Channels c) {
    current[offsets.r] = c.r;
    current[offsets.g] = c.g;
    current[offsets.b] = c.b;
    current[offsets.a] = c.a;
  }
  uint32 packed() const { return channels().packed(); }
  void setPacked(uint32 argb) { setChannels(Channels::fromPacked(argb)); }

  // Row by row access to the locked pixels, for filters that move pixels.
  class Rows : public RowAccess {
   public:
    explicit Rows(const PixelIterator& it) : iterator(it) {}
    uint8* row(int32 index) override;

   private:
    const PixelIterator& iterator;
  };

  IBitmapPixelAccessor* pixelAccessor() const { return accessor; }
  ChannelOffsets channelOffsets() const { return offsets; }
  int32 getWidth() const { return width; }
  int32 getHeight() const { return height; }
  int32 getX() const { return x; }
  int32 getY() const { return y; }

 private:
  uint8* rowStart(int32 index) const;

  IBitmap* bitmap = nullptr;
  IBitmapPixelAccessor* accessor = nullptr;
  int32 width = 0;
  int32 height = 0;
  int32 x = 0;
  int32 y = 0;
  uint8* current = nullptr;
  ChannelOffsets offsets;
};

// Walks source and destination in lockstep, writing change(source pixel)
// into each destination pixel, until either walk ends.
template <class Change>
void transformPixels(IBitmap* source, uint32 sourceMode, IBitmap* destination, uint32 destinationMode,
                     Change change) {
  PixelIterator from(source, sourceMode);
  PixelIterator to(destination, destinationMode);
  for (; !from.done() && !to.done(); from.advance(), to.advance()) to.setChannels(change(from.channels()));
}

// A bitmap size as whole pixels: truncated toward zero, negative or NaN
// sides as 0 and sides beyond the int32 range as its maximum.
int32 pixelExtent(double side);

}  // namespace BitmapFilterImplementation
}  // namespace Graphics
}  // namespace Malvor
