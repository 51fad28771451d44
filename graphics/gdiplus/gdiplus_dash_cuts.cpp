#include "graphics/gdiplus/gdiplus_dash_cuts.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace Malvor {
namespace Graphics {

namespace {

using Point = Geometry::VPoint<double>;

// The part t0 .. t1 (0 <= t0 < t1 <= 1) of the segment from a to b inside
// area; false when it misses it (or only touches it).
bool segmentInside(const Point& a, const Point& b, const Geometry::VRect<double>& area, double& t0, double& t1) {
  t0 = 0;
  t1 = 1;
  const double d[2] = {b.x - a.x, b.y - a.y};
  const double from[2] = {a.x, a.y};
  const double lo[2] = {area.x, area.y};
  const double hi[2] = {area.x + area.width, area.y + area.height};
  for (int axis = 0; axis < 2; ++axis) {
    if (d[axis] == 0) {
      if (from[axis] < lo[axis] || from[axis] > hi[axis]) return false;
      continue;
    }
    double enter = (lo[axis] - from[axis]) / d[axis], leave = (hi[axis] - from[axis]) / d[axis];
    if (enter > leave) std::swap(enter, leave);
    if (enter > t0) t0 = enter;
    if (leave < t1) t1 = leave;
  }
  return t0 < t1;
}

Point along(const Point& a, const Point& b, double t) {
  if (t == 0) return a;
  if (t == 1) return b;
  return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}

}  // namespace

bool needsDashCuts(const DashPattern& pattern, double length) {
  const double shortestDash = pattern.shortest * pattern.unit;
  if (!(length > 0)) return false;
  // A pattern without a measurable dash cuts the stroke into pieces without count.
  if (!(shortestDash > 0)) return true;
  return !(length / shortestDash <= kDashesDrawnWhole);
}

DashedPartCutter::DashedPartCutter(const DashPattern& pattern, const Geometry::VRect<double>& area,
                                   std::vector<DashedPart>& parts)
    : area(area), period(pattern.period * pattern.unit), periodic(period > 0 && std::isfinite(period)), parts(parts) {}

void DashedPartCutter::start(const Point& p) {
  last = p;
  travelled = 0;
  open = false;
}

void DashedPartCutter::lineTo(const Point& b) {
  const Point a = last;
  last = b;
  const double length = std::hypot(b.x - a.x, b.y - a.y);
  double t0 = 0, t1 = 0;
  if (segmentInside(a, b, area, t0, t1)) {
    if (!open || t0 > 0) {
      // Back to a whole period along the segment's own line, which lies
      // outside area before the point where it enters.
      double from = t0;
      if (periodic && length > 0) from -= std::fmod(travelled + t0 * length, period) / length;
      parts.emplace_back();
      parts.back().push_back(along(a, b, from));
    }
    parts.back().push_back(along(a, b, t1));
    open = t1 == 1;
  } else {
    open = false;
  }
  if (periodic) travelled = std::fmod(travelled + length, period);
}

std::vector<DashedPart> dashedPartsInside(const Point* points, size_t count, const DashPattern& pattern,
                                          const Geometry::VRect<double>& area) {
  std::vector<DashedPart> parts;
  if (count == 0) return parts;
  DashedPartCutter cutter(pattern, area, parts);
  cutter.start(points[0]);
  for (size_t i = 1; i < count; ++i) cutter.lineTo(points[i]);
  return parts;
}

Geometry::VRect<double> dashedFrameInside(const Geometry::VRect<double>& rect, const DashPattern& pattern,
                                          const Geometry::VRect<double>& area) {
  const double period = pattern.period * pattern.unit;
  if (!(period > 0) || !std::isfinite(period) || !(rect.width >= 0) || !(rect.height >= 0)) return rect;
  // The whole periods that fit in a gap (none in no gap).
  auto periodsUpTo = [period](double gap) { return gap > 0 ? std::floor(gap / period) * period : 0.0; };
  const double x1 = rect.x + rect.width, y1 = rect.y + rect.height;
  const double x0 = rect.x + periodsUpTo(std::min(area.x, x1) - rect.x);
  const double y0 = rect.y + periodsUpTo(std::min(area.y, y1) - rect.y);
  const double right = x1 - periodsUpTo(x1 - std::max(area.x + area.width, x0));
  const double bottom = y1 - periodsUpTo(y1 - std::max(area.y + area.height, y0));
  return {x0, y0, right - x0, bottom - y0};
}

}  // namespace Graphics
}  // namespace Malvor
