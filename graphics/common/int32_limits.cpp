/*
 * Range checks built on one another: each number goes through isInt32Number, and a rectangle's
 * corners go through the point check, which also tests their transformed position. Nothing is
 * clamped; a single number out of range refuses the whole value.
 */
#include "graphics/common/int32_limits.h"

#include <algorithm>
#include <cmath>

namespace Malvor {
namespace Graphics {

namespace {

constexpr double kShortestDash = 1.0 / 16;

bool isDashLength(double v) { return v == 0 || (v >= kShortestDash && isInt32Number(v)); }

}  // namespace

// NaN compares false and infinity exceeds the bound, so both are refused. The bound is symmetric,
// which refuses -2147483648 too.
bool isInt32Number(double v) { return std::fabs(v) <= 2147483647.0; }

bool isInt32Transform(const Geometry::VTransform<double>& t) {
  return isInt32Number(t.xx) && isInt32Number(t.xy) && isInt32Number(t.yx) && isInt32Number(t.yy) &&
         isInt32Number(t.dx) && isInt32Number(t.dy);
}

bool isInt32Point(const Geometry::VPoint<double>& p, const Geometry::VTransform<double>& t) {
  if (!isInt32Number(p.x) || !isInt32Number(p.y)) return false;
  const Geometry::VPoint<double> device = t.transform(p);
  return isInt32Number(device.x) && isInt32Number(device.y);
}

bool isInt32Rect(const Geometry::VRect<double>& r, const Geometry::VTransform<double>& t) {
  // Origin and size can pass singly while their sum does not: x 2000000000 with width 1000000000
  // puts the right edge at 3000000000, which the corner check refuses.
  const double right = r.x + r.width, bottom = r.y + r.height;
  return isInt32Number(r.width) && isInt32Number(r.height) && isInt32Point({r.x, r.y}, t) &&
         isInt32Point({right, r.y}, t) && isInt32Point({r.x, bottom}, t) && isInt32Point({right, bottom}, t);
}

bool isInt32PenWidth(double width) { return width >= 0 && isInt32Number(width); }

bool isInt32LineStyle(const LineStyle& style) {
  if (!isInt32Number(style.miterLimit) || !isInt32Number(style.dashOffset)) return false;
  // Holds the loop to kMaxDashes entries when dashCount claims more.
  const uint32 used = std::min<uint32>(style.dashCount, LineStyle::kMaxDashes);
  for (uint32 i = 0; i < used; ++i)
    if (!isDashLength(style.dashLengths[i])) return false;
  return true;
}

}  // namespace Graphics
}  // namespace Malvor
