// The geometric value records that cross the interfaces: points, sizes,
// rectangles (an origin and an extent, never two corners) and affine
// transforms. The interfaces use them with T = double for user-space values
// and T = int32 for window and texture pixels.
#pragma once

#include <cfloat>
#include <cmath>

namespace Malvor {
namespace Geometry {

template <class T>
struct VPoint {
  T x = 0;
  T y = 0;

  bool operator==(const VPoint& o) const { return x == o.x && y == o.y; }
  bool operator!=(const VPoint& o) const { return !(*this == o); }
};

template <class T>
struct VSize {
  T width = 0;
  T height = 0;

  bool operator==(const VSize& o) const { return width == o.width && height == o.height; }
  bool operator!=(const VSize& o) const { return !(*this == o); }
};

// The rectangle from (x, y) to (x + width, y + height).
template <class T>
struct VRect {
  T x = 0;
  T y = 0;
  T width = 0;
  T height = 0;

  bool operator==(const VRect& o) const { return x == o.x && y == o.y && width == o.width && height == o.height; }
  bool operator!=(const VRect& o) const { return !(*this == o); }

  // Grows the rectangle to contain the point.
  void include(const VPoint<T>& p) {
    T right = x + width;
    T bottom = y + height;
    if (p.x < x) x = p.x;
    if (p.y < y) y = p.y;
    if (p.x > right) right = p.x;
    if (p.y > bottom) bottom = p.y;
    width = right - x;
    height = bottom - y;
  }

  // Grows the rectangle by d on every side (shrinks it for a negative d).
  void inflate(T d) {
    if (std::fabs(double(d)) <= DBL_EPSILON) return;
    x -= d;
    y -= d;
    width += 2 * d;
    height += 2 * d;
  }

  // Grows the rectangle to the union with other. A rectangle of zero area
  // counts as empty: an empty other changes nothing, and an empty rectangle
  // becomes other.
  void unite(const VRect& other) {
    if (other.width == 0 || other.height == 0) return;
    if (width == 0 || height == 0) {
      *this = other;
      return;
    }
    T right = x + width > other.x + other.width ? x + width : other.x + other.width;
    T bottom = y + height > other.y + other.height ? y + height : other.y + other.height;
    if (other.x < x) x = other.x;
    if (other.y < y) y = other.y;
    width = right - x;
    height = bottom - y;
  }
};

// A point (x, y) maps to (xx * x + xy * y + dx, yx * x + yy * y + dy). A
// default-made transform is the identity {1, 0, 0, 1, 0, 0}.
template <class T>
struct VTransform {
  T xx = 1;
  T xy = 0;
  T yx = 0;
  T yy = 1;
  T dx = 0;
  T dy = 0;

  bool operator==(const VTransform& o) const {
    return xx == o.xx && xy == o.xy && yx == o.yx && yy == o.yy && dx == o.dx && dy == o.dy;
  }
  bool operator!=(const VTransform& o) const { return !(*this == o); }
  // True when all six values equal the identity's exactly.
  bool isIdentity() const { return *this == VTransform(); }

  VPoint<T> transform(const VPoint<T>& p) const {
    VPoint<T> r;
    r.x = xx * p.x + xy * p.y + dx;
    r.y = yx * p.x + yy * p.y + dy;
    return r;
  }

  // This transform applied after `first`: points go through first, then
  // through this one.
  VTransform after(const VTransform& first) const {
    VTransform r;
    r.xx = xx * first.xx + xy * first.yx;
    r.xy = xx * first.xy + xy * first.yy;
    r.yx = yx * first.xx + yy * first.yx;
    r.yy = yx * first.xy + yy * first.yy;
    r.dx = xx * first.dx + xy * first.dy + dx;
    r.dy = yx * first.dx + yy * first.dy + dy;
    return r;
  }

  // Scales the transform's output: x results by sx, y results by sy.
  void scale(T sx, T sy) {
    xx *= sx;
    xy *= sx;
    dx *= sx;
    yx *= sy;
    yy *= sy;
    dy *= sy;
  }

  // The inverse; the identity when the transform cannot be inverted
  // (determinant 0).
  VTransform inverse() const {
    T det = xx * yy - yx * xy;
    VTransform r;
    if (det == 0) return r;
    r.xx = yy / det;
    r.xy = -xy / det;
    r.yx = -yx / det;
    r.yy = xx / det;
    r.dx = (dy * xy - dx * yy) / det;
    r.dy = (dx * yx - dy * xx) / det;
    return r;
  }

  // The bounding box of the images of the rectangle's four corners.
  static VRect<T> transformBounds(const VRect<T>& rect, const VTransform& t) {
    VPoint<T> corner;
    corner.x = rect.x;
    corner.y = rect.y;
    VPoint<T> first = t.transform(corner);
    VRect<T> bounds;
    bounds.x = first.x;
    bounds.y = first.y;
    corner.x = rect.x + rect.width;
    bounds.include(t.transform(corner));
    corner.y = rect.y + rect.height;
    bounds.include(t.transform(corner));
    corner.x = rect.x;
    bounds.include(t.transform(corner));
    return bounds;
  }

  // Applies a rotation by `degrees` after this transform (positive angles
  // turn from the x axis toward the y axis).
  VTransform& rotate(T degrees) {
    const T r = degrees * T(3.141592653589793) / T(180);
    const T c = std::cos(r);
    const T s = std::sin(r);
    const VTransform o = *this;
    xx = c * o.xx - s * o.yx;
    xy = c * o.xy - s * o.yy;
    yx = s * o.xx + c * o.yx;
    yy = s * o.xy + c * o.yy;
    dx = c * o.dx - s * o.dy;
    dy = s * o.dx + c * o.dy;
    return *this;
  }
};

}  // namespace Geometry
}  // namespace Malvor
