#include "graphics/dcomp/dirty_rect_lists.h"

#include <algorithm>
#include <exception>
#include <new>

namespace Malvor {
namespace Graphics {

void DirtyRectList::addRect(const Geometry::VRect<double>& rect) {
  try {
    rects.push_back(rect);
  } catch (const std::bad_alloc&) {
    return;  // out of memory: the rectangle is not listed
  }
  if (rects.size() == 1) {
    bounds = rect;
    return;
  }
  double right = std::max(bounds.x + bounds.width, rect.x + rect.width);
  double bottom = std::max(bounds.y + bounds.height, rect.y + rect.height);
  bounds.x = rect.x < bounds.x ? rect.x : bounds.x;
  bounds.y = rect.y < bounds.y ? rect.y : bounds.y;
  bounds.width = right - bounds.x;
  bounds.height = bottom - bounds.y;
}

Geometry::VRect<double>* DirtyRectList::getRect(Geometry::VRect<double>* result, uint32 index) {
  *result = index < rects.size() ? rects[index] : Geometry::VRect<double>{};
  return result;
}

Geometry::VRect<double>* DirtyRectList::getBounds(Geometry::VRect<double>* result) {
  *result = bounds;
  return result;
}

namespace {

// Truncation toward zero; edges beyond the 32-bit range (or NaN) are pinned
// instead of overflowing.
LONG truncatedEdge(double v) {
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return LONG(2147483647);
  if (v <= -2147483648.0) return LONG(-2147483647 - 1);
  return LONG(int32(v));
}

}  // namespace

PlatformDirtyRectList::PlatformDirtyRectList(uint32 reserve) {
  // Only a head start: a count the memory cannot hold grows as added.
  try {
    platformRects.reserve(reserve);
  } catch (const std::exception&) {
  }
}

void PlatformDirtyRectList::addRect(const Geometry::VRect<double>& rect) {
  try {
    platformRects.push_back(RECT{truncatedEdge(rect.x), truncatedEdge(rect.y), truncatedEdge(rect.x + rect.width),
                                 truncatedEdge(rect.y + rect.height)});
  } catch (const std::bad_alloc&) {
    // Out of memory: the rectangle is not presented.
  }
}

Geometry::VRect<double>* PlatformDirtyRectList::getRect(Geometry::VRect<double>* result, uint32) {
  *result = {};
  return result;
}

Geometry::VRect<double>* PlatformDirtyRectList::getBounds(Geometry::VRect<double>* result) {
  *result = {};
  return result;
}

Geometry::VRect<double>* SingleDirtyRect::getRect(Geometry::VRect<double>* result, uint32) {
  *result = rect;
  return result;
}

Geometry::VRect<double>* SingleDirtyRect::getBounds(Geometry::VRect<double>* result) {
  *result = rect;
  return result;
}

}  // namespace Graphics
}  // namespace Malvor
