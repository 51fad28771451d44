// Conversions from the library's geometry and colours to GDI's integer
// records, and the limits that keep coordinates inside what GDI handles.
#pragma once

#include "graphics/common/int_conversions.h"
#include "graphics/interfaces/geometry.h"
#include "graphics/interfaces/graphicstypes.h"

namespace Malvor {
namespace Graphics {

POINT toPOINT(const Geometry::VPoint<double>& p);
// {trunc(x), trunc(y), trunc(x + width), trunc(y + height)}.
RECT toRECT(const Geometry::VRect<double>& r);
// 0xAARRGGBB to 0x00BBGGRR; the alpha is dropped.
COLORREF toCOLORREF(uint32 argb);
// The alpha byte of 0xAARRGGBB.
inline uint32 alphaOf(ColorARGB color) { return color >> 24; }

// The truncated rectangle limited to the square lo..hi; a rectangle outside
// it keeps no width or height.
Geometry::VRect<int32> clampRectToRange(const Geometry::VRect<double>& rect, int32 lo, int32 hi);

// An integer line x1, y1, x2, y2 clipped to the square lo..hi; false when
// nothing of it remains.
bool clipLineToRange(int32 line[4], int32 lo, int32 hi);

// The ends of a line in the order GDI draws them (top to bottom when their
// truncated x are equal, else left to right), truncated, with the far
// end of a horizontal or vertical line moved to the next whole pixel so that
// GDI, which leaves out the last pixel, still draws up to it.
void toGdiLine(const Geometry::VPoint<double>& p1, const Geometry::VPoint<double>& p2, POINT out[2]);

// The GDI device's concatenation: a point goes through current first and
// then through m (the other back ends apply m first).
Geometry::VTransform<double> concatAfter(const Geometry::VTransform<double>& current,
                                         const Geometry::VTransform<double>& m);

// The world transform GDI takes for t.
XFORM toXFORM(const Geometry::VTransform<double>& t);

}  // namespace Graphics
}  // namespace Malvor
