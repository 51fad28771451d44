/*
 * Tests a point, or the four corners of a rectangle, for finiteness both as given and after the
 * transform, so that a coordinate that becomes infinite or NaN on the way is refused.
 */
#include "graphics/gdi/gdi_limits.h"

#include <cmath>

namespace Malvor {
namespace Graphics {

bool isFiniteGdiPoint(const Geometry::VPoint<double>& p, const Geometry::VTransform<double>& t) {
  const Geometry::VPoint<double> device = t.transform(p);
  return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(device.x) && std::isfinite(device.y);
}

bool isFiniteGdiRect(const Geometry::VRect<double>& r, const Geometry::VTransform<double>& t) {
  // Two finite inputs can still sum to infinity; the corner checks below catch that.
  const double right = r.x + r.width, bottom = r.y + r.height;
  return std::isfinite(r.width) && std::isfinite(r.height) && isFiniteGdiPoint({r.x, r.y}, t) &&
         isFiniteGdiPoint({right, r.y}, t) && isFiniteGdiPoint({r.x, bottom}, t) &&
         isFiniteGdiPoint({right, bottom}, t);
}

}  // namespace Graphics
}  // namespace Malvor
