// The numbers the GDI+ back end hands to GDI+. GDI+ keeps floats and draws
// in integer device pixels: a value that no float holds, or whose device
// position no int32 holds, overflows inside GDI+ (a stack overflow, a fault
// or an allocation without bound). The device, its batches and its paths
// check every number a caller gives here, before anything changes, and
// refuse what fails.
#pragma once

#include "graphics/interfaces/geometry.h"
#include "graphics/interfaces/linestyle.h"

namespace Malvor {
namespace Graphics {

// Finite and within the int32 range (which every float also holds).
bool isGdiPlusNumber(double v);
// A transform whose six entries are such numbers.
bool isGdiPlusTransform(const Geometry::VTransform<double>& t);
// The point and its device position under t.
bool isGdiPlusPoint(const Geometry::VPoint<double>& p, const Geometry::VTransform<double>& t);
// The rectangle's four corners, and their device positions under t.
bool isGdiPlusRect(const Geometry::VRect<double>& r, const Geometry::VTransform<double>& t);
// A pen width from 0 up to the int32 range.
bool isGdiPlusPenWidth(double width);
// Miter limit, dash offset and the used dash lengths are such numbers; each
// dash length is 0 or at least 1/16.
bool isGdiPlusLineStyle(const LineStyle& style);

}  // namespace Graphics
}  // namespace Malvor
