/*
 * Decides whether numbers from a caller may be handed to GDI+. The checks build on one range test
 * and apply it to a value as given and, for points and rectangles, also to its place after the
 * transform.
 */
#include "graphics/gdiplus/gdiplus_limits.h"

#include <algorithm>
#include <cmath>

namespace Malvor {
namespace Graphics {

// A NaN compares false and an infinity is too large, so both are refused without a test of their
// own.
bool isGdiPlusNumber(double v) { return std::fabs(v) <= 2147483647.0; }

namespace {

// GDI+ cuts a dashed line into one piece per dash: dashes shorter than this
// would make a number of pieces without bound.
constexpr double kShortestDash = 1.0 / 16;

// 0 and 0.0625 pass; 0.05, negative lengths and NaN do not.
bool isDashLength(double v) { return v == 0 || (v >= kShortestDash && isGdiPlusNumber(v)); }

}  // namespace

bool isGdiPlusTransform(const Geometry::VTransform<double>& t) {
  return isGdiPlusNumber(t.xx) && isGdiPlusNumber(t.xy) && isGdiPlusNumber(t.yx) && isGdiPlusNumber(t.yy) &&
         isGdiPlusNumber(t.dx) && isGdiPlusNumber(t.dy);
}

bool isGdiPlusPoint(const Geometry::VPoint<double>& p, const Geometry::VTransform<double>& t) {
  if (!isGdiPlusNumber(p.x) || !isGdiPlusNumber(p.y)) return false;
  // A small point can still land far out: 1000000 scaled by 10000 is beyond int32.
  const Geometry::VPoint<double> device = t.transform(p);
  return isGdiPlusNumber(device.x) && isGdiPlusNumber(device.y);
}

bool isGdiPlusRect(const Geometry::VRect<double>& r, const Geometry::VTransform<double>& t) {
  const double right = r.x + r.width, bottom = r.y + r.height;
  // Under rotation or shear any corner may be the outermost, so two opposite ones would not be
  // enough.
  return isGdiPlusNumber(r.width) && isGdiPlusNumber(r.height) && isGdiPlusPoint({r.x, r.y}, t) &&
         isGdiPlusPoint({right, r.y}, t) && isGdiPlusPoint({r.x, bottom}, t) && isGdiPlusPoint({right, bottom}, t);
}

bool isGdiPlusPenWidth(double width) { return width >= 0 && isGdiPlusNumber(width); }

bool isGdiPlusLineStyle(const LineStyle& style) {
  if (!isGdiPlusNumber(style.miterLimit) || !isGdiPlusNumber(style.dashOffset)) return false;
  // Clamped so that a larger dashCount cannot read past the kMaxDashes entries.
  const uint32 used = std::min<uint32>(style.dashCount, LineStyle::kMaxDashes);
  for (uint32 i = 0; i < used; ++i)
    if (!isDashLength(style.dashLengths[i])) return false;
  return true;
}

}  // namespace Graphics
}  // namespace Malvor
