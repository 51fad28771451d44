// The numbers the GDI+ back end hands to GDI+. GDI+ keeps floats and draws
// in integer device pixels: a value that no float holds, or whose device
// position no int32 holds, overflows inside GDI+ (a stack overflow, a fault
// or an allocation without bound). The device, its batches and its paths
// check every number a caller gives here, before anything changes, and
// refuse what fails.
#pragma once

#include "graphics/common/int32_limits.h"

namespace Malvor {
namespace Graphics {

// Finite and within the int32 range (which every float also holds).
inline bool isGdiPlusNumber(double v) { return isInt32Number(v); }
// A transform whose six entries are such numbers.
inline bool isGdiPlusTransform(const Geometry::VTransform<double>& t) { return isInt32Transform(t); }
// The point and its device position under t.
inline bool isGdiPlusPoint(const Geometry::VPoint<double>& p, const Geometry::VTransform<double>& t) {
  return isInt32Point(p, t);
}
// The rectangle's four corners, and their device positions under t.
inline bool isGdiPlusRect(const Geometry::VRect<double>& r, const Geometry::VTransform<double>& t) {
  return isInt32Rect(r, t);
}
// A pen width from 0 up to the int32 range.
inline bool isGdiPlusPenWidth(double width) { return isInt32PenWidth(width); }
// Miter limit, dash offset and the used dash lengths are such numbers; each
// dash length is 0 or at least 1/16.
inline bool isGdiPlusLineStyle(const LineStyle& style) { return isInt32LineStyle(style); }

}  // namespace Graphics
}  // namespace Malvor
