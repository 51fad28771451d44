// Clipping an integer line segment to a rectangle.
#pragma once

#include <cmath>

namespace Malvor {

// Clips the segment p1-p2 in place to r (any rectangle with left, top, right
// and bottom, such as RECT; any point with x and y, such as POINT) by
// Liang-Barsky in double precision. Answers whether part of the segment is
// visible; a rejected segment keeps both points. A segment whose ends both
// lie inside the half-open rectangle is kept unchanged; otherwise right and
// bottom themselves are the clipping edges.
template <class Rect, class Point>
bool clipLineToRect(const Rect& r, Point& p1, Point& p2) {
  auto inside = [&](const Point& p) { return r.left <= p.x && p.x < r.right && r.top <= p.y && p.y < r.bottom; };
  if (inside(p1) && inside(p2)) return true;
  const double dx = double(p2.x) - double(p1.x);
  const double dy = double(p2.y) - double(p1.y);
  double t0 = 0, t1 = 1;
  const double edges[4][2] = {{-dx, double(p1.x) - double(r.left)},
                              {dx, double(r.right) - double(p1.x)},
                              {-dy, double(p1.y) - double(r.top)},
                              {dy, double(r.bottom) - double(p1.y)}};
  for (const auto& edge : edges) {
    const double p = edge[0], q = edge[1];
    if (p < 0) {
      const double t = q / p;
      if (t > t1) return false;
      if (t > t0) t0 = t;
    } else if (p > 0) {
      const double t = q / p;
      if (t < t0) return false;
      if (t < t1) t1 = t;
    } else if (q < 0) {
      return false;
    }
  }
  using Coordinate = decltype(p1.x);
  const Point start = p1;
  if (t1 < 1) {
    p2.x = Coordinate(double(start.x) + std::trunc(dx * t1));
    p2.y = Coordinate(double(start.y) + std::trunc(dy * t1));
  }
  if (t0 > 0) {
    p1.x = Coordinate(double(start.x) + std::trunc(dx * t0));
    p1.y = Coordinate(double(start.y) + std::trunc(dy * t0));
  }
  return true;
}

}  // namespace Malvor
