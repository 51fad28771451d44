/*
 * Turns an update rectangle into whole pixels and intersects it with the window's client area. The
 * intersection is worked out on 64-bit edges and written back as origin and size only when
 * something is left of it.
 */
#include "graphics/common/window_update_area.h"

#include "graphics/common/int_conversions.h"

#include <algorithm>

namespace Malvor {
namespace Graphics {

Geometry::VRect<int32> updatePixels(const Geometry::VRect<double>& update) {
  return {truncToInt(update.x), truncToInt(update.y), truncToInt(update.width), truncToInt(update.height)};
}

bool clipToClientArea(HWND window, Geometry::VRect<int32>& area) {
  RECT client = {};
  if (!GetClientRect(window, &client)) return false;
  // 64-bit edges: an origin and a size near the int32 limits add up beyond it.
  const int64 areaRight = int64(area.x) + area.width, areaBottom = int64(area.y) + area.height;
  if (area.x >= client.left && area.y >= client.top && areaRight <= client.right && areaBottom <= client.bottom)
    return true;
  // With a client area 800 wide, x -10 and width 1000 give the edges 0 and 800, so the area
  // becomes x 0, width 800.
  const int64 left = std::max<int64>(area.x, client.left), top = std::max<int64>(area.y, client.top);
  const int64 right = std::min<int64>(areaRight, client.right);
  const int64 bottom = std::min<int64>(areaBottom, client.bottom);
  if (right <= left || bottom <= top) return false;
  // Both edges now lie within the client rectangle, so narrowing to int32 loses nothing.
  area = {int32(left), int32(top), int32(right - left), int32(bottom - top)};
  return true;
}

}  // namespace Graphics
}  // namespace Malvor
