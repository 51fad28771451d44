#include "graphics/gdi/gdi_limits.h"

#include <algorithm>
#include <cmath>

namespace Malvor {
namespace Graphics {

bool isGdiNumber(double v) { return std::fabs(v) <= 2147483647.0; }

namespace {

// GDI+ cuts a dashed line into one piece per dash: dashes shorter than this
// would make a number of pieces without bound.
constexpr double kShortestDash = 1.0 / 16;

bool isDashLength(double v) { return v == 0 || (v >= kShortestDash && isGdiNumber(v)); }

}  // namespace

bool isGdiTransform(const Geometry::VTransform<double>& t) {
  return isGdiNumber(t.xx) && isGdiNumber(t.xy) && isGdiNumber(t.yx) && isGdiNumber(t.yy) &&
         isGdiNumber(t.dx) && isGdiNumber(t.dy);
}

bool isGdiPoint(const Geometry::VPoint<double>& p, const Geometry::VTransform<double>& t) {
  if (!isGdiNumber(p.x) || !isGdiNumber(p.y)) return false;
  const Geometry::VPoint<double> device = t.transform(p);
  return isGdiNumber(device.x) && isGdiNumber(device.y);
}

bool isGdiRect(const Geometry::VRect<double>& r, const Geometry::VTransform<double>& t) {
  const double right = r.x + r.width, bottom = r.y + r.height;
  return isGdiNumber(r.width) && isGdiNumber(r.height) && isGdiPoint({r.x, r.y}, t) &&
         isGdiPoint({right, r.y}, t) && isGdiPoint({r.x, bottom}, t) && isGdiPoint({right, bottom}, t);
}

bool isFiniteGdiPoint(const Geometry::VPoint<double>& p, const Geometry::VTransform<double>& t) {
  const Geometry::VPoint<double> device = t.transform(p);
  return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(device.x) && std::isfinite(device.y);
}

bool isFiniteGdiRect(const Geometry::VRect<double>& r, const Geometry::VTransform<double>& t) {
  const double right = r.x + r.width, bottom = r.y + r.height;
  return std::isfinite(r.width) && std::isfinite(r.height) && isFiniteGdiPoint({r.x, r.y}, t) &&
         isFiniteGdiPoint({right, r.y}, t) && isFiniteGdiPoint({r.x, bottom}, t) &&
         isFiniteGdiPoint({right, bottom}, t);
}

bool isGdiPenWidth(double width) { return width >= 0 && isGdiNumber(width); }

bool isGdiLineStyle(const LineStyle& style) {
  if (!isGdiNumber(style.miterLimit) || !isGdiNumber(style.dashOffset)) return false;
  const uint32 used = std::min<uint32>(style.dashCount, LineStyle::kMaxDashes);
  for (uint32 i = 0; i < used; ++i)
    if (!isDashLength(style.dashLengths[i])) return false;
  return true;
}

}  // namespace Graphics
}  // namespace Malvor
