// Dashed outlines of ellipses and paths cut to what can be seen. GDI+
// makes one piece per dash of an outline as it does of a line; an outline
// with too many dashes is flattened here, in double precision, into one
// polyline per figure, and only its parts that can show are stroked (see
// DashedPartCutter), each figure starting its own dash pattern where GDI+
// starts it: at the figure's start, or for a closed figure at its last
// point, along the closing line first. A solid outline is cut the same way
// when its curves lie so far out on the device that GDI+ cannot flatten
// them.
#pragma once

#include "graphics/gdiplus/gdiplus_dash_cuts.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Malvor {
namespace Graphics {

// An outline as a GDI+ path holds it: points with GDI+'s point types (a
// figure's start, a line to the point, three points of a cubic Bezier; the
// close flag on a closed figure's last point).
struct Outline {
  const Geometry::VPoint<double>* points = nullptr;
  const uint8_t* types = nullptr;
  size_t count = 0;
};

// How an outline is flattened: each curve is halved until the middle of
// each piece lies within half the flatness of the line between its ends,
// once placed by toDevice.
struct Flattening {
  Geometry::VTransform<double> toDevice;
  double flatness = 1;
};

// Up to this far from the device origin, in device pixels, GDI+ is given
// curves to flatten itself. GDI+ on Wine overflows its stack flattening
// some curves that reach two and a half times as far (an ellipse of radius
// 20750 with its right side at the origin), and tiny ones from 260000 on.
constexpr double kFarthestWholeCurve = 16384;

// Whether a point on the device lies beyond kFarthestWholeCurve on either
// axis (a point that is not finite does).
inline bool isBeyondFarthestWholeCurve(const Geometry::VPoint<double>& placed) {
  return !(std::fabs(placed.x) <= kFarthestWholeCurve) || !(std::fabs(placed.y) <= kFarthestWholeCurve);
}

// Whether a curve of the outline has a control point placed by toDevice
// beyond kFarthestWholeCurve on either axis.
bool curvesReachTooFar(const Outline& outline, const Geometry::VTransform<double>& toDevice);

// The length of the outline's lines and of its curves' control polygons,
// closing lines included: no less than the length of its stroke.
double outlineLengthBound(const Outline& outline);

// The length of the outline's stroke as flattened.
double flattenedOutlineLength(const Outline& outline, const Flattening& flattening);

// The parts of the flattened outline inside area: those of open figures,
// stroked with the pen's caps at the figures' own ends, and those of closed
// figures, which have no such ends. Under a pattern without a period (a
// solid pen) a closed figure whose start lies inside area keeps its join
// there: its part through the start is one part, and a figure wholly
// inside area is a ring (its last point its first) to stroke as a closed
// figure. Throws std::bad_alloc when out of memory.
struct OutlineParts {
  std::vector<DashedPart> open;
  std::vector<DashedPart> closed;
  std::vector<DashedPart> rings;
};
OutlineParts dashedOutlinePartsInside(const Outline& outline, const Flattening& flattening, const DashPattern& pattern,
                                      const Geometry::VRect<double>& area);

}  // namespace Graphics
}  // namespace Malvor
