// The pixels of a composition surface: premultiplied BGRA words kept in
// square tiles that exist only where something was written, so that a
// virtual surface may be far larger than what is ever drawn on it.
#pragma once

#include "foundation/ftypes.h"

#include <memory>
#include <unordered_map>

namespace Malvor {
namespace Platform {

class TiledImage {
 public:
  static constexpr uint32 kTileSize = 128;

  TiledImage(uint32 width = 0, uint32 height = 0) : width_(width), height_(height) {}

  uint32 width() const { return width_; }
  uint32 height() const { return height_; }

  // The pixel at (x, y); 0 (transparent) outside the image or where nothing
  // was written.
  uint32 pixel(uint32 x, uint32 y) const;

  // Copies between the image and a buffer whose rows are `pitch` pixels
  // apart. `area` must lie inside the image. Writing may throw
  // std::bad_alloc.
  void write(const RECT& area, const uint32* pixels, size_t pitch);
  void read(const RECT& area, uint32* pixels, size_t pitch) const;

  // Copies the pixels of `from` onto `to`, an area of the same size, as if
  // through a buffer (the two may overlap); both must lie inside the image.
  // Work and memory grow with the tiles that hold pixels, not with the
  // areas, which may be as large as the image. May throw std::bad_alloc.
  void copyWithin(const RECT& from, const RECT& to);

  // New size; what lies inside both sizes stays, the rest becomes transparent.
  void resize(uint32 width, uint32 height);

  // Makes everything outside the union of `areas` transparent.
  void keepOnly(const RECT* areas, uint32 count);

  void clear() { tiles_.clear(); }

  // Reads pixels for the compositor, remembering the last tile it used.
  class Reader {
   public:
    explicit Reader(const TiledImage& image) : image_(image) {}
    uint32 pixel(uint32 x, uint32 y);

   private:
    const TiledImage& image_;
    uint64 lastKey_ = ~uint64(0);
    const uint32* lastTile_ = nullptr;
  };

 private:
  using Tile = std::unique_ptr<uint32[]>;
  static uint64 keyOf(uint32 tileX, uint32 tileY) { return (uint64(tileY) << 32) | tileX; }
  const uint32* findTile(uint32 tileX, uint32 tileY) const;
  uint32* tileForWriting(uint32 tileX, uint32 tileY);

  uint32 width_;
  uint32 height_;
  std::unordered_map<uint64, Tile> tiles_;
};

}  // namespace Platform
}  // namespace Malvor
