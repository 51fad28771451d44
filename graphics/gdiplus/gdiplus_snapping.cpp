#include "graphics/gdiplus/gdiplus_snapping.h"

#include <cmath>
#include <cstdint>
#include <utility>

namespace Malvor {
namespace Graphics {

using Gdiplus::GpPointF;
using Gdiplus::REAL;
using Gdiplus::RectF;

namespace {

constexpr double kLowestOrigin = -10.0;
constexpr double kLargestExtent = 7e6;

// One axis of a rectangle: origin and extent in user units, and how the
// transform maps it (device = scale * user + offset).
struct Axis {
  double origin;
  double extent;
};

// Keeps the axis within the device limits, in user units. A mirrored axis
// has its device-low edge at the user's far edge.
Axis limitAxis(Axis axis, double scale, double offset) {
  if (scale == 0 || !std::isfinite(scale) || !std::isfinite(offset)) return axis;
  double lo = scale * axis.origin + offset;
  double hi = scale * (axis.origin + axis.extent) + offset;
  if (scale < 0) std::swap(lo, hi);
  if (lo < kLowestOrigin) lo = kLowestOrigin;
  if (hi - lo > kLargestExtent) hi = lo + kLargestExtent;
  if (hi < lo) hi = lo;
  if (scale > 0) return {(lo - offset) / scale, (hi - lo) / scale};
  return {(hi - offset) / scale, (hi - lo) / -scale};
}

RectF limited(const Geometry::VRect<double>& rect, const Geometry::VTransform<double>& transform, bool floorOrigin) {
  Axis x{rect.x, rect.width}, y{rect.y, rect.height};
  if (onlyScalesAndTranslates(transform)) {
    x = limitAxis(x, transform.xx, transform.dx);
    y = limitAxis(y, transform.yy, transform.dy);
  }
  if (floorOrigin) {
    x.origin = std::floor(x.origin);
    y.origin = std::floor(y.origin);
  }
  return RectF(REAL(x.origin), REAL(y.origin), REAL(x.extent), REAL(y.extent));
}

// The far end of an axis-parallel aliased line.
double snapFarEnd(double farEnd, bool dashed) { return dashed ? std::ceil(farEnd) : std::ceil(farEnd - 1.0) + 0.5; }

}  // namespace

GdiPlusLine snapLine(bool antialias, bool dashed, int32 penWidth, const Geometry::VPoint<double>& p1,
                     const Geometry::VPoint<double>& p2) {
  const SnappedLine line = snapLineEnds(antialias, dashed, penWidth, p1, p2);
  return {toPointF(line.start), toPointF(line.end)};
}

SnappedLine snapLineEnds(bool antialias, bool dashed, int32 penWidth, const Geometry::VPoint<double>& p1,
                         const Geometry::VPoint<double>& p2) {
  Geometry::VPoint<double> a = p1, b = p2;
  // The GDI device's rule: ordered along the axis whose far end is snapped
  // (top to bottom when the whole x are equal, else left to right).
  const bool vertical = std::floor(a.x) == std::floor(b.x);
  if (vertical ? a.y > b.y : a.x > b.x) std::swap(a, b);
  if (antialias) return {a, b};
  double ax = std::floor(a.x), ay = std::floor(a.y), bx = std::floor(b.x), by = std::floor(b.y);
  const bool evenWidth = penWidth % 2 == 0;
  if (ay == by) {
    bx = snapFarEnd(b.x, dashed);
    if (evenWidth) {
      ay += 1.0;
      by += 1.0;
    }
  } else if (ax == bx) {
    by = snapFarEnd(b.y, dashed);
    if (evenWidth) {
      ax += 1.0;
      bx += 1.0;
    }
  }
  return {{ax, ay}, {bx, by}};
}

RectF snapRect(const Geometry::VRect<double>& rect, const Geometry::VTransform<double>& transform) {
  return limited(rect, transform, true);
}

RectF limitRect(const Geometry::VRect<double>& rect, const Geometry::VTransform<double>& transform) {
  return limited(rect, transform, false);
}

RectF snapRectOrigin(const Geometry::VRect<double>& rect) {
  return RectF(REAL(std::floor(rect.x)), REAL(std::floor(rect.y)), REAL(rect.width), REAL(rect.height));
}

Gdiplus::Rect toRect(const Geometry::VRect<double>& rect) {
  return Gdiplus::Rect(truncToInt(rect.x), truncToInt(rect.y), truncToInt(rect.width),
                       truncToInt(rect.height));
}

GpPointF toPointF(const Geometry::VPoint<double>& point) { return GpPointF(REAL(point.x), REAL(point.y)); }

RectF toRectF(const Geometry::VRect<double>& rect) {
  return RectF(REAL(rect.x), REAL(rect.y), REAL(rect.width), REAL(rect.height));
}

Geometry::VRect<double> toVRect(const RectF& rect) {
  return {double(rect.X), double(rect.Y), double(rect.Width), double(rect.Height)};
}

}  // namespace Graphics
}  // namespace Malvor
