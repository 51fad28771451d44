// The geometric value records that cross the interfaces: points, sizes,
// rectangles (an origin and an extent, never two corners) and affine
// transforms. The interfaces use them with T = double for user-space values
// and T = int32 for window and texture pixels.
#pragma once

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
  bool isIdentity() const { return *this == VTransform(); }
};

}  // namespace Geometry
}  // namespace Malvor
