/*
 * Keeps an image as a map from packed tile coordinates to blocks of 128 by 128 pixels, so memory
 * follows what was written and not the image size. Reading looks a tile up and takes a missing one
 * as zeros, while writing creates the tile first. Copies inside the image go through temporary
 * buffers built on those same two paths. Resizing and trimming walk the map instead, clearing
 * single pixels and dropping whole tiles. All rectangles are half-open: right and bottom lie just
 * outside.
 */
#include "platform/dcomp/tiled_image.h"

#include "platform/dcomp/rects.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace Malvor {
namespace Platform {

namespace {
constexpr uint32 kTile = TiledImage::kTileSize;

// Tile (1, 2) covers {128, 256, 256, 384}.
RECT tileArea(uint32 tileX, uint32 tileY) {
  return {LONG(tileX * kTile), LONG(tileY * kTile), LONG((tileX + 1) * kTile), LONG((tileY + 1) * kTile)};
}

}  // namespace

const uint32* TiledImage::findTile(uint32 tileX, uint32 tileY) const {
  auto it = tiles_.find(keyOf(tileX, tileY));
  return it == tiles_.end() ? nullptr : it->second.get();
}

// A new tile starts as zeros because a write may cover only part of it, and the rest must read as
// transparent.
uint32* TiledImage::tileForWriting(uint32 tileX, uint32 tileY) {
  Tile& tile = tiles_[keyOf(tileX, tileY)];
  if (!tile) {
    tile.reset(new uint32[kTile * kTile]);
    std::memset(tile.get(), 0, kTile * kTile * sizeof(uint32));
  }
  return tile.get();
}

uint32 TiledImage::pixel(uint32 x, uint32 y) const {
  if (x >= width_ || y >= height_) return 0;
  const uint32* tile = findTile(x / kTile, y / kTile);
  return tile ? tile[(y % kTile) * kTile + x % kTile] : 0;
}

uint32 TiledImage::Reader::pixel(uint32 x, uint32 y) {
  if (x >= image_.width_ || y >= image_.height_) return 0;
  uint64 key = keyOf(x / kTile, y / kTile);
  // A missing tile is remembered too, as null, so runs over empty areas also skip the lookup. The
  // starting key of all ones matches no real tile, since a pixel coordinate divided by 128 never
  // gets that large. The image must not gain or lose tiles while a reader is in use: the kept
  // pointer would dangle, or a new tile would go unseen.
  if (key != lastKey_) {
    lastKey_ = key;
    lastTile_ = image_.findTile(x / kTile, y / kTile);
  }
  return lastTile_ ? lastTile_[(y % kTile) * kTile + x % kTile] : 0;
}

void TiledImage::write(const RECT& area, const uint32* pixels, size_t pitch) {
  for (uint32 ty = uint32(area.top) / kTile; ty * kTile < uint32(area.bottom); ++ty) {
    for (uint32 tx = uint32(area.left) / kTile; tx * kTile < uint32(area.right); ++tx) {
      uint32* tile = tileForWriting(tx, ty);
      // The part of this tile that the area covers. An area from x = 100 to 300 is split into
      // 100..128, 128..256 and 256..300 over tiles 0, 1 and 2.
      uint32 x0 = std::max(uint32(area.left), tx * kTile), x1 = std::min(uint32(area.right), (tx + 1) * kTile);
      uint32 y0 = std::max(uint32(area.top), ty * kTile), y1 = std::min(uint32(area.bottom), (ty + 1) * kTile);
      for (uint32 y = y0; y < y1; ++y) {
        // The buffer is indexed from the corner of the area, the tile by the remainder within it.
        // The pitch counts pixels, not bytes.
        const uint32* from = pixels + size_t(y - area.top) * pitch + (x0 - area.left);
        std::memcpy(tile + (y % kTile) * kTile + x0 % kTile, from, (x1 - x0) * sizeof(uint32));
      }
    }
  }
}

void TiledImage::read(const RECT& area, uint32* pixels, size_t pitch) const {
  for (uint32 ty = uint32(area.top) / kTile; ty * kTile < uint32(area.bottom); ++ty) {
    for (uint32 tx = uint32(area.left) / kTile; tx * kTile < uint32(area.right); ++tx) {
      const uint32* tile = findTile(tx, ty);
      uint32 x0 = std::max(uint32(area.left), tx * kTile), x1 = std::min(uint32(area.right), (tx + 1) * kTile);
      uint32 y0 = std::max(uint32(area.top), ty * kTile), y1 = std::min(uint32(area.bottom), (ty + 1) * kTile);
      for (uint32 y = y0; y < y1; ++y) {
        uint32* to = pixels + size_t(y - area.top) * pitch + (x0 - area.left);
        // Missing tiles are written out as zeros, so the caller may pass an uninitialised buffer,
        // as copyWithin does.
        if (tile)
          std::memcpy(to, tile + (y % kTile) * kTile + x0 % kTile, (x1 - x0) * sizeof(uint32));
        else
          std::memset(to, 0, (x1 - x0) * sizeof(uint32));
      }
    }
  }
}

void TiledImage::copyWithin(const RECT& from, const RECT& to) {
  const LONG dx = to.left - from.left, dy = to.top - from.top;
  // The tiles of `to` that change: those that exist there (parts of them
  // may become transparent) and those the existing tiles of `from` reach.
  std::vector<uint64> targets;
  auto addTargetsOver = [&](const RECT& area) {
    for (uint32 ty = uint32(area.top) / kTile; ty * kTile < uint32(area.bottom); ++ty)
      for (uint32 tx = uint32(area.left) / kTile; tx * kTile < uint32(area.right); ++tx) targets.push_back(keyOf(tx, ty));
  };
  for (const auto& entry : tiles_) {
    // The low half of the key is the tile's x, the high half its y, the reverse of keyOf.
    const RECT tile = tileArea(uint32(entry.first), uint32(entry.first >> 32));
    const RECT inTo = intersect(tile, to);
    if (!isEmpty(inTo)) targets.push_back(entry.first);
    const RECT inFrom = intersect(tile, from);
    // The shifted part seldom lines up with the tiles and can touch up to four of them. With dx =
    // 100, a full tile 0 lands on x = 100..228, which is in tiles 0 and 1.
    if (!isEmpty(inFrom)) addTargetsOver({inFrom.left + dx, inFrom.top + dy, inFrom.right + dx, inFrom.bottom + dy});
  }
  // Neighbouring source tiles often reach the same target, which must be buffered only once.
  std::sort(targets.begin(), targets.end());
  targets.erase(std::unique(targets.begin(), targets.end()), targets.end());

  // Everything is read before anything is written.
  struct Piece {
    RECT area;
    std::unique_ptr<uint32[]> pixels;
    bool blank;
  };
  std::vector<Piece> pieces;
  pieces.reserve(targets.size());
  for (uint64 key : targets) {
    const RECT area = intersect(tileArea(uint32(key), uint32(key >> 32)), to);
    const size_t width = size_t(area.right - area.left), count = width * size_t(area.bottom - area.top);
    Piece piece{area, std::unique_ptr<uint32[]>(new uint32[count]), true};
    // Shifting the target area back by the offset gives its source. No tile changes during this
    // loop, so running out of memory here leaves the image as it was.
    read({area.left - dx, area.top - dy, area.right - dx, area.bottom - dy}, piece.pixels.get(), width);
    for (size_t i = 0; i < count && piece.blank; ++i) piece.blank = piece.pixels[i] == 0;
    pieces.push_back(std::move(piece));
  }
  for (const Piece& piece : pieces) {
    // Nothing to write where no tile holds pixels and none arrive.
    if (piece.blank && !findTile(uint32(piece.area.left) / kTile, uint32(piece.area.top) / kTile)) continue;
    write(piece.area, piece.pixels.get(), size_t(piece.area.right - piece.area.left));
  }
}

// A tile wholly outside the new size is dropped, and one that straddles the edge has its outer
// pixels zeroed, or growing the image again would bring them back. At width 200, tile column 2
// (from x = 256) goes and column 1 loses x = 200..255.
void TiledImage::resize(uint32 width, uint32 height) {
  for (auto it = tiles_.begin(); it != tiles_.end();) {
    uint32 tx = uint32(it->first), ty = uint32(it->first >> 32);
    uint32 left = tx * kTile, top = ty * kTile;
    if (left >= width || top >= height) {
      it = tiles_.erase(it);
      continue;
    }
    uint32* tile = it->second.get();
    for (uint32 y = 0; y < kTile; ++y)
      for (uint32 x = 0; x < kTile; ++x)
        if (left + x >= width || top + y >= height) tile[y * kTile + x] = 0;
    ++it;
  }
  width_ = width;
  height_ = height;
}

// Tests each pixel of each stored tile against the areas. A tile stays if at least one of its
// pixels is inside, whatever its value, and a count of 0 empties the image.
void TiledImage::keepOnly(const RECT* areas, uint32 count) {
  auto kept = [&](uint32 x, uint32 y) {
    for (uint32 i = 0; i < count; ++i)
      if (int32(x) >= areas[i].left && int32(x) < areas[i].right && int32(y) >= areas[i].top && int32(y) < areas[i].bottom)
        return true;
    return false;
  };
  for (auto it = tiles_.begin(); it != tiles_.end();) {
    uint32 left = uint32(it->first) * kTile, top = uint32(it->first >> 32) * kTile;
    uint32* tile = it->second.get();
    bool any = false;
    for (uint32 y = 0; y < kTile; ++y)
      for (uint32 x = 0; x < kTile; ++x) {
        if (kept(left + x, top + y))
          any = true;
        else
          tile[y * kTile + x] = 0;
      }
    it = any ? std::next(it) : tiles_.erase(it);
  }
}

}  // namespace Platform
}  // namespace Malvor
