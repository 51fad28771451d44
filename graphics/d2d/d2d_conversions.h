// How the interface value records become Direct2D values.
#pragma once

#include "graphics/interfaces/geometry.h"
#include "graphics/interfaces/graphicstypes.h"

#include <d2d1.h>

#include <cmath>

namespace Malvor {
namespace Graphics {

// m11 = xx, m12 = yx, m21 = xy, m22 = yy, then the offsets.
inline D2D1_MATRIX_3X2_F toD2DMatrix(const Geometry::VTransform<double>& t) {
  D2D1_MATRIX_3X2_F m;
  m._11 = float(t.xx);
  m._12 = float(t.yx);
  m._21 = float(t.xy);
  m._22 = float(t.yy);
  m._31 = float(t.dx);
  m._32 = float(t.dy);
  return m;
}

// Each channel byte over 255; the alpha stays straight.
inline D2D1_COLOR_F toD2DColor(ColorARGB color) {
  D2D1_COLOR_F c;
  c.r = float(((color >> 16) & 0xff) / 255.0);
  c.g = float(((color >> 8) & 0xff) / 255.0);
  c.b = float((color & 0xff) / 255.0);
  c.a = float(((color >> 24) & 0xff) / 255.0);
  return c;
}

inline D2D1_RECT_F toD2DRect(const Geometry::VRect<double>& r) {
  D2D1_RECT_F f;
  f.left = float(r.x);
  f.top = float(r.y);
  f.right = float(r.x + r.width);
  f.bottom = float(r.y + r.height);
  return f;
}

inline D2D1_POINT_2F toD2DPoint(const Geometry::VPoint<double>& p) {
  D2D1_POINT_2F f;
  f.x = float(p.x);
  f.y = float(p.y);
  return f;
}

// Truncation toward zero into a pixel coordinate; false for NaN and for
// values outside int32.
inline bool truncateToInt32(double value, int32& out) {
  const double t = std::trunc(value);
  if (!(t >= -2147483648.0 && t <= 2147483647.0)) return false;
  out = int32(t);
  return true;
}

}  // namespace Graphics
}  // namespace Malvor
