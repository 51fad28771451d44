// Vector paths (IFactory::createGraphicsPath, IFactory::createTextPath), the
// figure builder that edits them and is the sink of their iteration.
// Results are ResultCode unless another type is given.
//
// The two Direct2D back ends ("DComp", "D2D") and the two GDI ones ("GDI",
// "GDI+", which share one GDI+ path) differ where noted below.
#pragma once

#include "foundation/funknown.h"
#include "graphics/interfaces/forward.h"
#include "graphics/interfaces/geometry.h"

namespace Malvor {
namespace Graphics {

class IGraphicsPath : public FUnknown {
 public:
  // Slot 3: a new accessor that appends figures to this path, or null. The
  // accessor keeps the path alive: either may be released first.
  // Direct2D: releasing it ends the edit, and a path is edited once: later
  // calls answer null. GDI, GDI+: any number of accessors may be made, before
  // or after earlier edits; each appends to the same path and releasing one
  // ends nothing.
  virtual IGraphicsPathAccessor* beginEdit() = 0;
  // Slot 4: writes the bounding box of the path's figures into out; S_FALSE
  // (out untouched) when none can be computed: during an open edit on
  // Direct2D (GDI and GDI+ answer the figures so far), and when the path has
  // no points (an empty path, a text path of "" or of spaces only).
  virtual ResultCode getBounds(Geometry::VRect<double>& out) = 0;
  // Slot 5: a new path holding this one with the matrix applied to every
  // point (open figures stay open), or null. GDI and GDI+ offer no copies:
  // always null.
  virtual IGraphicsPath* clone(const Geometry::VTransform<double>& matrix) = 0;

  MALVOR_DECLARE_IID("{395C40B4-97DA-44AC-907B-E0221F636EC2}");
};

// Figure builder. Points are in path coordinates; a figure is open from
// beginFigure to closeFigure or to the next beginFigure.
// A point no device can draw is refused where it enters: a coordinate that is
// NaN or infinite, or beyond the range of the back end's numbers (Direct2D:
// the float range, about 3.4e38; GDI and GDI+: the int32 range,
// -2147483647 to 2147483647), makes beginFigure and the segment slots
// answer E_INVALIDARG and add nothing; the edit goes on.
class IGraphicsPathAccessor : public FUnknown {
 public:
  // Slot 3: starts a figure at start, ending any open figure as an open one.
  // On Direct2D the flag selects a filled (true) or hollow (false) figure. On
  // GDI and GDI+ it sets the fill rule of the whole path, non-zero (true) or
  // even-odd (false): the last figure begun decides it for every figure.
  virtual ResultCode beginFigure(const Geometry::VPoint<double>& start, bool filled) = 0;
  // Slot 4: ends the open figure, joining its last point to its start when
  // closed.
  virtual ResultCode closeFigure(bool closed) = 0;
  // Slot 5: a straight segment to the point. Direct2D: segments answer
  // S_FALSE and add nothing without an open figure; closeFigure likewise.
  // GDI, GDI+: they answer S_OK and append to the path's current figure,
  // starting one where there is none, from the accessor's current point
  // ((0, 0) in a new accessor); closeFigure(false) leaves the figure open, so
  // a following segment continues it.
  virtual ResultCode addLine(const Geometry::VPoint<double>& to) = 0;
  // Slot 6: a cubic Bezier segment.
  virtual ResultCode addBezier(const Geometry::VPoint<double>& control1, const Geometry::VPoint<double>& control2,
                               const Geometry::VPoint<double>& to) = 0;
  // Slot 7: a quadratic Bezier segment.
  virtual ResultCode addQuadBezier(const Geometry::VPoint<double>& control, const Geometry::VPoint<double>& to) = 0;
  // Slot 8: the part of the ellipse inscribed in bounds from startAngle to
  // endAngle, in degrees, growing clockwise on the screen from the positive x
  // axis (y grows downwards); the arc runs from start to end in that direction
  // (a sweep of a positive whole number of turns draws the full ellipse; a
  // sweep of -360 draws nothing, on every back end). Without an
  // open figure the arc begins one, else a line joins it. E_INVALIDARG, with
  // nothing added, for an infinite or NaN angle or sweep (endAngle -
  // startAngle) and for bounds beyond the back end's range. Angles are
  // reduced to whole turns in double precision, so angles beyond single
  // precision still place the arc.
  virtual ResultCode addArc(const Geometry::VRect<double>& bounds, double startAngle, double endAngle) = 0;
  // Slot 9: appends the figures of the other path (borrowed), transformed by
  // the matrix when it is not null; an open figure of this edit is ended
  // open first. E_INVALIDARG for a path of another back end; E_FAIL when the
  // figures cannot be joined, after which the edit takes no more figures.
  // GDI and GDI+ do not offer it: S_FALSE, nothing appended.
  virtual ResultCode addPath(IGraphicsPath* other, const Geometry::VTransform<double>* matrix) = 0;

  MALVOR_DECLARE_IID("{621D50E3-99F0-4D9D-8264-360ADF0C11E0}");
};

// Answered by paths.
class IGraphicsPathIterator : public FUnknown {
 public:
  // Slot 3: replays the path's figures into the sink as beginFigure,
  // addLine, addBezier and closeFigure calls; E_INVALIDARG for a null sink.
  virtual ResultCode iterate(IGraphicsPathAccessor* sink) = 0;

  MALVOR_DECLARE_IID("{4F826C48-91C4-437A-8D96-A3367A9450E0}");
};

}  // namespace Graphics
}  // namespace Malvor
