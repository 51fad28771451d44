// The numbers the Direct2D draw device hands to Direct2D, which takes
// floats: a value no float holds (or NaN) draws nothing sound and leaves
// NaN in the device's state. Every slot of the device checks what it is
// given here, before anything changes, and refuses what fails.
#pragma once

#include "graphics/interfaces/geometry.h"
#include "graphics/interfaces/linestyle.h"

namespace Malvor {
namespace Graphics {

// Finite and within the float range.
bool isD2DNumber(double v);
// A transform whose six entries are such numbers.
bool isD2DTransform(const Geometry::VTransform<double>& t);
// The point and its device position under t.
bool isD2DPoint(const Geometry::VPoint<double>& p, const Geometry::VTransform<double>& t);
// The rectangle's four corners, and their device positions under t.
bool isD2DRect(const Geometry::VRect<double>& r, const Geometry::VTransform<double>& t);
// A pen width from 0 up to the float range.
bool isD2DPenWidth(double width);
// Miter limit, dash offset and the used dash lengths are such numbers; no
// dash length is negative.
bool isD2DLineStyle(const LineStyle& style);

// A device-space clip as the platform gets it: each edge held within
// +-2^20, beyond any target (Direct3D 11 surfaces are at most 16384 pixels
// wide), so that every pixel clips as before while no edge leaves the int32
// range that rasterisers convert clips to. A clip so held to nothing is
// empty in both directions.
Geometry::VRect<double> clipWithinTargetRange(const Geometry::VRect<double>& clip);

// A layer's content bounds in user space as the platform gets them under the
// transform t: cut to the bounding box of that device range mapped back
// through t, which holds every pixel a target shows, so that every pixel is
// as before. Bounds with a negative extent, or a transform that cannot be
// inverted, are left as they are.
Geometry::VRect<double> layerBoundsWithinTargetRange(const Geometry::VRect<double>& bounds,
                                                     const Geometry::VTransform<double>& t);

}  // namespace Graphics
}  // namespace Malvor
