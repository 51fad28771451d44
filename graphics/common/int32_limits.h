// Checks of a caller's numbers for back ends that draw in int32 device
// pixels (GDI and GDI+): each back end's own checker answers through these.
#pragma once

#include "graphics/interfaces/geometry.h"
#include "graphics/interfaces/linestyle.h"

namespace Malvor {
namespace Graphics {

// Finite and within the int32 range (which every float also holds).
bool isInt32Number(double v);
// A transform whose six entries are such numbers.
bool isInt32Transform(const Geometry::VTransform<double>& t);
// The point and its device position under t.
bool isInt32Point(const Geometry::VPoint<double>& p, const Geometry::VTransform<double>& t);
// The rectangle's size, its four corners and their device positions under t.
bool isInt32Rect(const Geometry::VRect<double>& r, const Geometry::VTransform<double>& t);
// A pen width from 0 up to the int32 range.
bool isInt32PenWidth(double width);
// Miter limit, dash offset and the used dash lengths are such numbers; each
// dash length is 0 or at least 1/16 (GDI+ cuts a dashed line into one piece
// per dash: shorter dashes would make pieces without bound).
bool isInt32LineStyle(const LineStyle& style);

}  // namespace Graphics
}  // namespace Malvor
