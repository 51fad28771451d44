/*
 * Turns coordinates, colours and transforms held as doubles and ARGB values into GDI's own types,
 * and holds rectangles and lines within a coordinate range.
 */
#include "graphics/gdi/gdi_conversions.h"

#include "foundation/lineclip.h"

#include <algorithm>
#include <cmath>

namespace Malvor {
namespace Graphics {

POINT toPOINT(const Geometry::VPoint<double>& p) { return {truncToInt(p.x), truncToInt(p.y)}; }

// The edges are cut, not the size, so touching rectangles still touch: x 0.6 with width 1.6 gives
// 0 to 2, and a neighbour starting at 2.2 begins at 2.
RECT toRECT(const Geometry::VRect<double>& r) {
  return {truncToInt(r.x), truncToInt(r.y), truncToInt(r.x + r.width), truncToInt(r.y + r.height)};
}

// COLORREF keeps red in the low byte and has no alpha: 0xFF112233 becomes 0x00332211.
COLORREF toCOLORREF(uint32 argb) { return RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF); }

Geometry::VRect<int32> clampRectToRange(const Geometry::VRect<double>& rect, int32 lo, int32 hi) {
  const int64 left = std::max<int64>(truncToInt(rect.x), lo);
  const int64 top = std::max<int64>(truncToInt(rect.y), lo);
  // Held at left or beyond, so that the width is not negative: with a range of 0 to 100, a rect at
  // 150 gives x 150 and width 0.
  const int64 right = std::max<int64>(std::min<int64>(hi, truncToInt(rect.x + rect.width)), left);
  const int64 bottom = std::max<int64>(std::min<int64>(hi, truncToInt(rect.y + rect.height)), top);
  Geometry::VRect<int32> out;
  out.x = int32(left);
  out.y = int32(top);
  out.width = int32(right - left);
  out.height = int32(bottom - top);
  return out;
}

bool clipLineToRange(int32 line[4], int32 lo, int32 hi) {
  RECT range = {lo, lo, hi, hi};
  POINT p1 = {line[0], line[1]}, p2 = {line[2], line[3]};
  if (!clipLineToRect(range, p1, p2)) return false;
  line[0] = p1.x;
  line[1] = p1.y;
  line[2] = p2.x;
  line[3] = p2.y;
  return true;
}

void toGdiLine(const Geometry::VPoint<double>& p1, const Geometry::VPoint<double>& p2, POINT out[2]) {
  Geometry::VPoint<double> nearEnd = p1, farEnd = p2;
  // Ordered along the axis whose far end is rounded up, so that a line
  // inks the same pixels drawn either way round.
  const bool vertical = truncToInt(p1.x) == truncToInt(p2.x);
  if (vertical ? p1.y > p2.y : p1.x > p2.x) std::swap(nearEnd, farEnd);
  out[0] = toPOINT(nearEnd);
  out[1] = toPOINT(farEnd);
  // GDI leaves out a line's last point, so rounding up keeps a partly covered pixel inked: (10.5,
  // 4) to (2, 4) is swapped and gives (2, 4) to (11, 4).
  if (out[0].y == out[1].y) out[1].x = truncToInt(std::ceil(farEnd.x));
  if (out[0].x == out[1].x) out[1].y = truncToInt(std::ceil(farEnd.y));
}

Geometry::VTransform<double> concatAfter(const Geometry::VTransform<double>& cur,
                                         const Geometry::VTransform<double>& m) {
  return m.after(cur);
}

XFORM toXFORM(const Geometry::VTransform<double>& t) {
  // The second XFORM field is the share of x in the new y, so yx comes before xy.
  return {FLOAT(t.xx), FLOAT(t.yx), FLOAT(t.xy), FLOAT(t.yy), FLOAT(t.dx), FLOAT(t.dy)};
}

}  // namespace Graphics
}  // namespace Malvor
