/*
 * Decides which doubles may go to Direct2D as floats, and cuts clips and layer bounds to a range
 * around any target. The checks build on isD2DNumber, and the point and rectangle checks also test
 * the transformed position, since a value that fits can leave the float range once scaled. The two
 * range functions change rectangles instead of refusing them: clips are cut in device space, layer
 * bounds in user space through the inverse transform.
 */
#include "graphics/d2d/d2d_limits.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace Malvor {
namespace Graphics {

namespace {

constexpr double kTargetRange = 1048576.0;

double heldInTargetRange(double v) { return std::min(std::max(v, -kTargetRange), kTargetRange); }

}  // namespace

// Comparisons with NaN are false, so NaN is refused along with infinities and values such as 1e39.
bool isD2DNumber(double v) { return std::fabs(v) <= double(FLT_MAX); }

bool isD2DTransform(const Geometry::VTransform<double>& t) {
  return isD2DNumber(t.xx) && isD2DNumber(t.xy) && isD2DNumber(t.yx) && isD2DNumber(t.yy) &&
         isD2DNumber(t.dx) && isD2DNumber(t.dy);
}

bool isD2DPoint(const Geometry::VPoint<double>& p, const Geometry::VTransform<double>& t) {
  if (!isD2DNumber(p.x) || !isD2DNumber(p.y)) return false;
  const Geometry::VPoint<double> device = t.transform(p);
  return isD2DNumber(device.x) && isD2DNumber(device.y);
}

bool isD2DRect(const Geometry::VRect<double>& r, const Geometry::VTransform<double>& t) {
  // The extents need their own check: from -3e38 to 3e38 both edges fit a float, but the width of
  // 6e38 does not. All four corners are tested because a rotation or skew can send any of them
  // furthest out.
  const double right = r.x + r.width, bottom = r.y + r.height;
  return isD2DNumber(r.width) && isD2DNumber(r.height) && isD2DPoint({r.x, r.y}, t) &&
         isD2DPoint({right, r.y}, t) && isD2DPoint({r.x, bottom}, t) && isD2DPoint({right, bottom}, t);
}

bool isD2DPenWidth(double width) { return width >= 0 && isD2DNumber(width); }

bool isD2DLineStyle(const LineStyle& style) {
  if (!isD2DNumber(style.miterLimit) || !isD2DNumber(style.dashOffset)) return false;
  // The cap keeps the loop within kMaxDashes entries when dashCount is larger.
  const uint32 used = std::min<uint32>(style.dashCount, LineStyle::kMaxDashes);
  for (uint32 i = 0; i < used; ++i)
    if (!(style.dashLengths[i] >= 0) || !isD2DNumber(style.dashLengths[i])) return false;
  return true;
}

Geometry::VRect<double> clipWithinTargetRange(const Geometry::VRect<double>& clip) {
  // Edges are held one by one and the size is taken from the results: x -2000000 with width
  // 3000000 becomes -1048576 to 1000000, a width of 2048576.
  const double left = heldInTargetRange(clip.x), top = heldInTargetRange(clip.y);
  const double right = heldInTargetRange(clip.x + clip.width), bottom = heldInTargetRange(clip.y + clip.height);
  // A clip held to nothing in one direction is nothing in both: Wine's
  // rasteriser draws whole rows through a clip of no width.
  if (right - left <= 0 || bottom - top <= 0) return {left, top, 0, 0};
  return {left, top, right - left, bottom - top};
}

Geometry::VRect<double> layerBoundsWithinTargetRange(const Geometry::VRect<double>& bounds,
                                                     const Geometry::VTransform<double>& t) {
  const double determinant = t.xx * t.yy - t.yx * t.xy;
  // A zero determinant means the transform has no inverse to map the range back with. The negated
  // comparison also catches NaN extents.
  if (!(bounds.width >= 0 && bounds.height >= 0) || !std::isfinite(determinant) || determinant == 0) return bounds;
  // Under a plain scale of 2 the range maps back to +-524288, so bounds from -1000000 to 1000000
  // are cut to a width of 1048576.
  const Geometry::VRect<double> range = Geometry::VTransform<double>::transformBounds(
      {-kTargetRange, -kTargetRange, 2 * kTargetRange, 2 * kTargetRange}, t.inverse());
  const double rangeRight = range.x + range.width, rangeBottom = range.y + range.height;
  // A determinant close to 0 can push the mapped range to infinity, which leaves nothing to cut
  // against.
  if (!std::isfinite(range.x) || !std::isfinite(range.y) || !std::isfinite(rangeRight) ||
      !std::isfinite(rangeBottom))
    return bounds;
  const double left = std::max(bounds.x, range.x), top = std::max(bounds.y, range.y);
  const double right = std::min(bounds.x + bounds.width, rangeRight);
  const double bottom = std::min(bounds.y + bounds.height, rangeBottom);
  // Bounds wholly outside show nothing either way.
  if (right < left || bottom < top) return {left, top, 0, 0};
  return {left, top, right - left, bottom - top};
}

}  // namespace Graphics
}  // namespace Malvor
