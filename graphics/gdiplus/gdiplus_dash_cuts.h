// Dashed strokes cut to what can be seen. GDI+ makes one piece per dash: a
// dashed line thousands of times longer than the device, within the int32
// range GDI+ is given, would cost memory and time without bound in pieces
// no one sees. Each part of the stroke inside the visible area grown by the
// pen's reach is drawn on its own, starting a whole number of dash periods
// from the stroke's start, so that every dash that can be seen stays where
// it was, whatever the pen's dash offset.
#pragma once

#include "graphics/interfaces/geometry.h"

#include <cstddef>
#include <vector>

namespace Malvor {
namespace Graphics {

// A pen's dash pattern as GDI+ measures it. A solid pen's has no period:
// its parts start where they enter the area.
struct DashPattern {
  double unit = 1;      // the world length of one unit of the dash array
  double period = 0;    // the sum of the array, in its units
  double shortest = 0;  // its shortest length above 0, in its units
};

// Up to this many dashes GDI+ draws a stroke whole, as it is given.
constexpr double kDashesDrawnWhole = 65536;

// Whether a stroke of this world length has so many dashes that it is
// drawn cut to what can be seen.
bool needsDashCuts(const DashPattern& pattern, double length);

using DashedPart = std::vector<Geometry::VPoint<double>>;

// Cuts strokes given point by point into their parts inside area, each a
// polyline to stroke on its own, added to the parts given. A part that does
// not start at its stroke's start begins, outside area, a whole number of
// periods along the stroke from it. Throws std::bad_alloc when out of
// memory.
class DashedPartCutter {
 public:
  DashedPartCutter(const DashPattern& pattern, const Geometry::VRect<double>& area, std::vector<DashedPart>& parts);
  // A new stroke from p, its dash pattern from its beginning.
  void start(const Geometry::VPoint<double>& p);
  // The stroke on to p.
  void lineTo(const Geometry::VPoint<double>& p);

 private:
  Geometry::VRect<double> area;
  double period;
  bool periodic;
  std::vector<DashedPart>& parts;
  Geometry::VPoint<double> last;
  // How far along the stroke the point reached starts, within one period.
  double travelled = 0;
  // Whether the last part goes on from the point reached.
  bool open = false;
};

// The parts of the polyline (count points) inside area, as a
// DashedPartCutter cuts them; none when nothing of it is.
std::vector<DashedPart> dashedPartsInside(const Geometry::VPoint<double>* points, size_t count,
                                          const DashPattern& pattern, const Geometry::VRect<double>& area);

// The frame of rect (a closed figure from its top left corner along the
// top, the right side, the bottom and the left side) with each side that
// lies outside area moved towards it by a whole number of periods, staying
// outside it: every dash inside area keeps its place, since each side's
// start moves along the stroke by whole periods. A rect of negative size,
// or a pattern without a period, comes back as it is.
Geometry::VRect<double> dashedFrameInside(const Geometry::VRect<double>& rect, const DashPattern& pattern,
                                          const Geometry::VRect<double>& area);

}  // namespace Graphics
}  // namespace Malvor
