// The numbers the GDI device hands to GDI and to its GDI+ helper. GDI draws
// in int32 device pixels and takes its world transform as floats: a value
// that no int32 holds, or whose device position no int32 holds, overflows
// inside the platform (a stack overflow, a fault or an allocation without
// bound). Every slot of the device checks what it is given here, before
// anything changes, and refuses what fails.
#pragma once

#include "graphics/common/int32_limits.h"

namespace Malvor {
namespace Graphics {

// Finite and within the int32 range (which every float also holds).
inline bool isGdiNumber(double v) { return isInt32Number(v); }
// A transform whose six entries are such numbers.
inline bool isGdiTransform(const Geometry::VTransform<double>& t) { return isInt32Transform(t); }
// The point and its device position under t.
inline bool isGdiPoint(const Geometry::VPoint<double>& p, const Geometry::VTransform<double>& t) {
  return isInt32Point(p, t);
}
// The rectangle's four corners, and their device positions under t.
inline bool isGdiRect(const Geometry::VRect<double>& r, const Geometry::VTransform<double>& t) {
  return isInt32Rect(r, t);
}
// Finite, with finite device positions under t: enough for the lines and
// rectangles GDI draws itself, which are limited to the range square in
// device pixels whatever their size.
bool isFiniteGdiPoint(const Geometry::VPoint<double>& p, const Geometry::VTransform<double>& t);
bool isFiniteGdiRect(const Geometry::VRect<double>& r, const Geometry::VTransform<double>& t);
// A pen width from 0 up to the int32 range.
inline bool isGdiPenWidth(double width) { return isInt32PenWidth(width); }
// Miter limit, dash offset and the used dash lengths are such numbers; each
// dash length is 0 or at least 1/16.
inline bool isGdiLineStyle(const LineStyle& style) { return isInt32LineStyle(style); }

}  // namespace Graphics
}  // namespace Malvor
