/*
 * Builds a GDI+ path from figures given in doubles and plays a finished path back as the same kind
 * of figure calls. beginEdit hands out an accessor that writes straight into the path's own native
 * handle, so there is no step that commits an edit. GDI+ wants both ends of a line or curve, so
 * the accessor keeps the current point between calls, and beginFigure has to set it first. Refused
 * coordinates come back as E_INVALIDARG, while a GDI+ failure while appending shows only in the
 * native path's last status.
 */
#include "graphics/gdiplus/gdiplus_graphics_path.h"

#include "graphics/gdiplus/gdiplus_limits.h"

#include <cmath>
#include <new>
#include <vector>

namespace Malvor {
namespace Graphics {

using namespace Gdiplus;
using namespace Gdiplus::DllExports;

namespace {

GpPointF pointF(const Geometry::VPoint<double>& p) { return GpPointF(REAL(p.x), REAL(p.y)); }

// Tested on the doubles, before pointF narrows them to REAL.
bool isPathPoint(const Geometry::VPoint<double>& p) { return isGdiPlusNumber(p.x) && isGdiPlusNumber(p.y); }

Geometry::VPoint<double> widened(const GpPointF& p) { return {double(p.X), double(p.Y)}; }

// The record GdipGetPathData fills (the mingw headers declare it opaque).
struct PathPoints {
  // The order and types of these fields must match GDI+'s own PathData, because iterate passes
  // this struct through a reinterpret_cast.
  INT Count;
  GpPointF* Points;
  BYTE* Types;
};

}  // namespace

IGraphicsPath* GdiPlusGraphicsPath::create() {
  auto* path = new (std::nothrow) GdiPlusGraphicsPath;
  if (!path) return nullptr;
  path->native.track(GdipCreatePath(FillModeAlternate, path->native.out()));
  return path;
}

ResultCode GdiPlusGraphicsPath::queryInterface(const uint8 iid[16], void** obj) {
  if (!queryArgumentsValid(iid, obj)) return E_INVALIDARG;
  FUnknown* part = nullptr;
  if (fuidBytesEqual(iid, fuidData(IGraphicsPath::iid)))
    part = static_cast<IGraphicsPath*>(this);
  else if (fuidBytesEqual(iid, fuidData(IGraphicsPathIterator::iid)))
    part = static_cast<IGraphicsPathIterator*>(this);
  else if (fuidBytesEqual(iid, fuidData(IGdiPlusGraphicsPath::iid)))
    part = static_cast<IGdiPlusGraphicsPath*>(this);
  return answerPart(part, iid, obj);
}

IGraphicsPathAccessor* GdiPlusGraphicsPath::beginEdit() {
  return new (std::nothrow) GdiPlusPathAccessor(this);
}

ResultCode GdiPlusGraphicsPath::getBounds(Geometry::VRect<double>& out) {
  INT count = 0;
  // A failed count and an empty path both end here, so S_FALSE does not tell them apart; the
  // native status does.
  if (native.track(GdipGetPointCount(native.get(), &count)) != Ok || count <= 0) return S_FALSE;
  GpRectF bounds;
  if (native.track(GdipGetPathWorldBounds(native.get(), &bounds, nullptr, nullptr)) != Ok) return S_FALSE;
  out = {double(bounds.X), double(bounds.Y), double(bounds.Width), double(bounds.Height)};
  return S_OK;
}

ResultCode GdiPlusGraphicsPath::iterate(IGraphicsPathAccessor* sink) {
  if (!sink) return E_INVALIDARG;
  INT count = 0;
  native.track(GdipGetPointCount(native.get(), &count));
  if (count <= 0) return S_OK;
  std::vector<GpPointF> points;
  std::vector<BYTE> types;
  // Running out of memory is turned into a tracked status, so no exception leaves the interface
  // call and the sink has received nothing yet.
  try {
    points.resize(size_t(count));
    types.resize(size_t(count));
  } catch (const std::bad_alloc&) {
    native.track(OutOfMemory);
    return S_FALSE;
  }
  PathPoints data;
  // Count goes in as the size of both arrays and is read again after the call.
  data.Count = count;
  data.Points = points.data();
  data.Types = types.data();
  if (native.track(GdipGetPathData(native.get(), reinterpret_cast<GpPathData*>(&data))) != Ok) return S_FALSE;
  // GDI+ may answer fewer points than it counted a moment ago; never more.
  if (data.Count < count) count = data.Count;
  GpFillMode fillMode = FillModeAlternate;
  // The fill mode belongs to the whole path, so every figure reports the same winding; if the
  // query fails, alternate stands.
  native.track(GdipGetPathFillMode(native.get(), &fillMode));
  const bool winding = fillMode == FillModeWinding;

  bool figureOpen = false;
  for (INT i = 0; i < count; ++i) {
    switch (types[size_t(i)] & PathPointTypePathTypeMask) {
      case PathPointTypeStart:
        // A start point met while a figure is open means the previous one had no close flag, so it
        // is ended as open before the next begins.
        if (figureOpen) sink->closeFigure(false);
        sink->beginFigure(widened(points[size_t(i)]), winding);
        figureOpen = true;
        break;
      case PathPointTypeLine:
        sink->addLine(widened(points[size_t(i)]));
        break;
      case PathPointTypeBezier:
        // A cubic's three points; a truncated one at the end is dropped.
        if (i + 2 >= count) {
          // Jumping to the last point ends the loop after this pass, yet still lets the close flag
          // below be looked at.
          i = count - 1;
          break;
        }
        sink->addBezier(widened(points[size_t(i)]), widened(points[size_t(i + 1)]), widened(points[size_t(i + 2)]));
        i += 2;
        break;
      default:
        break;
    }
    // After a cubic, i already stands on its third point, which is where GDI+ puts the close flag.
    // With a cubic at 1, 2 and 3, the flag is read from types[3].
    if (types[size_t(i)] & PathPointTypeCloseSubpath) {
      sink->closeFigure(true);
      figureOpen = false;
    }
  }
  if (figureOpen) sink->closeFigure(false);
  return S_OK;
}

// path refers to the native wrapper inside the edited object; the reference held in edited keeps
// it valid for the accessor's life.
GdiPlusPathAccessor::GdiPlusPathAccessor(GdiPlusGraphicsPath* edited)
    : edited(IPtr<GdiPlusGraphicsPath>::share(edited)), path(*edited->getGdiplusPath()) {}

ResultCode GdiPlusPathAccessor::queryInterface(const uint8 iid[16], void** obj) {
  if (!queryArgumentsValid(iid, obj)) return E_INVALIDARG;
  if (!fuidBytesEqual(iid, fuidData(IGraphicsPathAccessor::iid))) return FObject::queryInterface(iid, obj);
  addRef();
  *obj = static_cast<IGraphicsPathAccessor*>(this);
  return S_OK;
}

ResultCode GdiPlusPathAccessor::beginFigure(const Geometry::VPoint<double>& start, bool winding) {
  if (!isPathPoint(start)) return E_INVALIDARG;
  path.track(GdipSetPathFillMode(path.get(), winding ? FillModeWinding : FillModeAlternate));
  // This adds no point. The start is only remembered and enters the path with the first line or
  // curve, so a figure begun and then left empty leaves no trace.
  path.track(GdipStartPathFigure(path.get()));
  currentPoint = start;
  return S_OK;
}

ResultCode GdiPlusPathAccessor::closeFigure(bool closed) {
  // An open end needs no call: the next GdipStartPathFigure separates the figures.
  if (closed) path.track(GdipClosePathFigure(path.get()));
  return S_OK;
}

ResultCode GdiPlusPathAccessor::addLine(const Geometry::VPoint<double>& to) {
  if (!isPathPoint(to)) return E_INVALIDARG;
  GpPointF from = pointF(currentPoint), end = pointF(to);
  path.track(GdipAddPathLine(path.get(), from.X, from.Y, end.X, end.Y));
  currentPoint = to;
  return S_OK;
}

ResultCode GdiPlusPathAccessor::addBezier(const Geometry::VPoint<double>& control1,
                                          const Geometry::VPoint<double>& control2,
                                          const Geometry::VPoint<double>& to) {
  if (!isPathPoint(control1) || !isPathPoint(control2) || !isPathPoint(to)) return E_INVALIDARG;
  GpPointF p0 = pointF(currentPoint), c1 = pointF(control1), c2 = pointF(control2), p3 = pointF(to);
  path.track(GdipAddPathBezier(path.get(), p0.X, p0.Y, c1.X, c1.Y, c2.X, c2.Y, p3.X, p3.Y));
  // Taken from GDI+ so that the next segment starts exactly at the float the path holds, leaving
  // no tiny gap from rounding.
  readCurrentPointBack();
  return S_OK;
}

ResultCode GdiPlusPathAccessor::addQuadBezier(const Geometry::VPoint<double>& control,
                                              const Geometry::VPoint<double>& to) {
  if (!isPathPoint(control) || !isPathPoint(to)) return E_INVALIDARG;
  // Raises the quadratic to an equal cubic: each control point lies two thirds of the way from an
  // end to the quadratic's control. From (0,0) over (3,3) to (6,0), the controls become about
  // (2,2) and (4,2).
  const double k = 2.0 / 3.0;
  const Geometry::VPoint<double> p0 = currentPoint;
  Geometry::VPoint<double> c1{p0.x + k * (control.x - p0.x), p0.y + k * (control.y - p0.y)};
  Geometry::VPoint<double> c2{to.x + k * (control.x - to.x), to.y + k * (control.y - to.y)};
  return addBezier(c1, c2, to);
}

// Sweeps already within 0 to 360 pass unchanged. 0 to 450 gives 90, 0 to 720 gives 360 because a
// whole number of turns must not vanish, 350 to 10 gives -340 and so 20, and 90 to -270 gives 0.
double GdiPlusPathAccessor::arcSweep(double startAngle, double endAngle) {
  double sweep = endAngle - startAngle;
  if (sweep > 360.0) {
    sweep = std::fmod(sweep, 360.0);
    if (sweep == 0.0) sweep = 360.0;
  } else if (sweep < 0.0) {
    sweep = std::fmod(sweep, 360.0);
    sweep = sweep < 0.0 ? sweep + 360.0 : 0.0;
  }
  return sweep;
}

ResultCode GdiPlusPathAccessor::addArc(const Geometry::VRect<double>& bounds, double startAngle, double endAngle) {
  // Refused before anything is added: no sweep can be made of these angles.
  if (!std::isfinite(startAngle) || !std::isfinite(endAngle) || !std::isfinite(endAngle - startAngle))
    return E_INVALIDARG;
  // The far corner is tested as a sum, since an origin and a size that are each in range can still
  // add up beyond it.
  if (!isPathPoint({bounds.x, bounds.y}) || !isPathPoint({bounds.x + bounds.width, bounds.y + bounds.height}))
    return E_INVALIDARG;
  // Reduced in double precision: as floats, large angles lose the part
  // that places the arc (or become infinite).
  const double sweep = arcSweep(startAngle, endAngle);
  // fmod keeps the sign, so 725 becomes 5 and -30 stays -30, which names the same direction.
  const double start = std::fmod(startAngle, 360.0);
  // GDI+ measures angles clockwise on the screen, as the interface does.
  path.track(GdipAddPathArc(path.get(), REAL(bounds.x), REAL(bounds.y), REAL(bounds.width), REAL(bounds.height),
                            REAL(start), REAL(sweep)));
  // The caller gives angles, not an end point, so only GDI+ knows where the arc stopped and the
  // next segment must start.
  readCurrentPointBack();
  return S_OK;
}

void GdiPlusPathAccessor::readCurrentPointBack() {
  GpPointF last(0, 0);
  // A path without a last point, or a failed call, puts the current point at the origin.
  if (path.track(GdipGetPathLastPoint(path.get(), &last)) != Ok) last = GpPointF(0, 0);
  currentPoint = widened(last);
}

}  // namespace Graphics
}  // namespace Malvor
