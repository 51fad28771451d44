/*
 * Translates path-editing calls into Direct2D sink calls. openSink must succeed first; without a
 * sink, figure and segment calls with valid arguments change nothing and answer S_FALSE.
 * figureOpen tracks whether a figure is under way, because Direct2D takes segments only between
 * BeginFigure and EndFigure. A figure ended without being closed is reported to the path through
 * figureLeftOpen. Destruction closes the sink, which Direct2D requires before the geometry can be
 * read.
 */
#include "graphics/d2d/d2d_geometry_sink.h"

#include "graphics/d2d/d2d_conversions.h"
#include "graphics/d2d/d2d_limits.h"

#include <cfloat>
#include <cmath>

namespace Malvor {
namespace Graphics {

using Microsoft::WRL::ComPtr;

namespace {

constexpr double kPi = 3.14159265358979323846;

// The sweep from start to end brought into [0, 360] in one step, as adding or
// subtracting whole turns would: a positive multiple of 360 stays a full turn.
double sweepOf(double startAngle, double endAngle) {
  // From 350 to 10, d is -340 and 360 is added, giving 20. From 30 to 390 the remainder is 0 but d
  // is positive, so the sweep is 360. Equal angles give 0.
  const double d = endAngle - startAngle;
  double r = std::fmod(d, 360.0);
  if (r < 0) r += 360.0;
  if (r == 0 && d > 0) r = 360.0;
  return r;
}

bool isPathPoint(const Geometry::VPoint<double>& p) { return isD2DNumber(p.x) && isD2DNumber(p.y); }

}  // namespace

D2DGeometrySinkImpl::D2DGeometrySinkImpl(D2DPathGeometryImpl* path) : path(IPtr<D2DPathGeometryImpl>::share(path)) {}

D2DGeometrySinkImpl::~D2DGeometrySinkImpl() { close(); }

bool D2DGeometrySinkImpl::openSink() {
  ID2D1PathGeometry* geometry = path->getGeometry();
  // Direct2D lets a path geometry be opened only once, so one that was already written fails here.
  if (!geometry || FAILED(geometry->Open(&sink))) return false;
  sink->SetFillMode(D2D1_FILL_MODE_WINDING);
  return true;
}

void D2DGeometrySinkImpl::close() {
  if (!sink) return;
  // The figure has to end before the sink closes, and closeFigure does nothing once the sink is
  // gone.
  if (figureOpen) closeFigure(false);
  sink->Close();
  sink.Reset();
}

ResultCode D2DGeometrySinkImpl::beginFigure(const Geometry::VPoint<double>& start, bool filled) {
  if (!isPathPoint(start)) return E_INVALIDARG;
  if (!sink) return S_FALSE;
  // Figures cannot nest, so one still under way is ended as an open figure before the next begins.
  if (figureOpen) {
    sink->EndFigure(D2D1_FIGURE_END_OPEN);
    path->figureLeftOpen();
  }
  sink->BeginFigure(toD2DPoint(start), filled ? D2D1_FIGURE_BEGIN_FILLED : D2D1_FIGURE_BEGIN_HOLLOW);
  figureOpen = true;
  return S_OK;
}

ResultCode D2DGeometrySinkImpl::closeFigure(bool closed) {
  if (!sink || !figureOpen) return S_FALSE;
  figureOpen = false;
  if (!closed) path->figureLeftOpen();
  sink->EndFigure(closed ? D2D1_FIGURE_END_CLOSED : D2D1_FIGURE_END_OPEN);
  return S_OK;
}

ResultCode D2DGeometrySinkImpl::addLine(const Geometry::VPoint<double>& to) {
  if (!isPathPoint(to)) return E_INVALIDARG;
  if (!sink || !figureOpen) return S_FALSE;
  sink->AddLine(toD2DPoint(to));
  return S_OK;
}

ResultCode D2DGeometrySinkImpl::addBezier(const Geometry::VPoint<double>& control1,
                                          const Geometry::VPoint<double>& control2,
                                          const Geometry::VPoint<double>& to) {
  if (!isPathPoint(control1) || !isPathPoint(control2) || !isPathPoint(to)) return E_INVALIDARG;
  if (!sink || !figureOpen) return S_FALSE;
  const D2D1_BEZIER_SEGMENT segment = {toD2DPoint(control1), toD2DPoint(control2), toD2DPoint(to)};
  sink->AddBezier(&segment);
  return S_OK;
}

ResultCode D2DGeometrySinkImpl::addQuadBezier(const Geometry::VPoint<double>& control,
                                              const Geometry::VPoint<double>& to) {
  if (!isPathPoint(control) || !isPathPoint(to)) return E_INVALIDARG;
  if (!sink || !figureOpen) return S_FALSE;
  const D2D1_QUADRATIC_BEZIER_SEGMENT segment = {toD2DPoint(control), toD2DPoint(to)};
  sink->AddQuadraticBezier(&segment);
  return S_OK;
}

ResultCode D2DGeometrySinkImpl::addArc(const Geometry::VRect<double>& bounds, double startAngle, double endAngle) {
  // Refused before anything is added: no sweep can be made of these angles.
  if (!std::isfinite(startAngle) || !std::isfinite(endAngle) || !std::isfinite(endAngle - startAngle))
    return E_INVALIDARG;
  // Both corners are checked, not just the origin: x and width may each fit a float while their
  // sum does not.
  if (!isPathPoint({bounds.x, bounds.y}) || !isPathPoint({bounds.x + bounds.width, bounds.y + bounds.height}))
    return E_INVALIDARG;
  if (!sink) return S_FALSE;
  const double rx = bounds.width / 2;
  const double ry = bounds.height / 2;
  const double cx = bounds.x + rx;
  const double cy = bounds.y + ry;
  // Angles are in degrees and grow clockwise, as y points down. For bounds (0, 0, 100, 50) the
  // centre is (50, 25), 0 degrees gives (100, 25) and 90 degrees gives (50, 50).
  auto pointAt = [&](double degrees) {
    const double a = degrees * kPi / 180.0;
    return Geometry::VPoint<double>{cx + rx * std::cos(a), cy + ry * std::sin(a)};
  };
  const Geometry::VPoint<double> p0 = pointAt(startAngle);
  // Unlike the other segments, an arc needs no figure under way: it starts a filled one at its
  // first point, or joins the current one with a straight line to that point.
  if (!figureOpen) {
    beginFigure(p0, true);
  } else {
    sink->AddLine(toD2DPoint(p0));
  }
  const double d = sweepOf(startAngle, endAngle);
  const D2D1_SIZE_F radii = {float(rx), float(ry)};
  // Doubles just below 360 are about 5.7e-14 apart, far more than DBL_EPSILON, so only a sweep of
  // exactly 360 takes the other branch.
  if (std::fabs(d - 360.0) > DBL_EPSILON) {
    const D2D1_ARC_SEGMENT arc = {toD2DPoint(pointAt(endAngle)), radii, 0.0f, D2D1_SWEEP_DIRECTION_CLOCKWISE,
                                  d > 180 ? D2D1_ARC_SIZE_LARGE : D2D1_ARC_SIZE_SMALL};
    sink->AddArc(&arc);
  } else {
    // An arc segment that ends where it starts does not determine an ellipse, so a full turn is
    // drawn as two half turns, through the opposite point and back to p0.
    const D2D1_ARC_SEGMENT first = {toD2DPoint(pointAt(startAngle + 180)), radii, 0.0f,
                                    D2D1_SWEEP_DIRECTION_CLOCKWISE, D2D1_ARC_SIZE_SMALL};
    const D2D1_ARC_SEGMENT back = {toD2DPoint(p0), radii, 0.0f, D2D1_SWEEP_DIRECTION_CLOCKWISE,
                                   D2D1_ARC_SIZE_SMALL};
    sink->AddArc(&first);
    sink->AddArc(&back);
  }
  return S_OK;
}

ResultCode D2DGeometrySinkImpl::addPath(IGraphicsPath* other, const Geometry::VTransform<double>* matrix) {
  QueryPtr<D2DPathGeometry> source(other);
  if (!source) return E_INVALIDARG;
  if (!source->getGeometry()) return E_FAIL;
  if (!sink) return S_FALSE;
  // The figures appended stay as open or closed as they were.
  const bool sourceClosed = source->hasOnlyClosedFigures();
  // The path's own geometry is read below, which needs its sink closed. This also ends a figure
  // under way, so after a successful addPath a new beginFigure must come before addLine has any
  // effect. If a later step fails, no sink is left and further edits answer S_FALSE.
  close();

  ID2D1Factory* factory = path->getFactory();
  ComPtr<ID2D1PathGeometry> combined;
  ComPtr<ID2D1GeometrySink> combinedSink;
  if (FAILED(factory->CreatePathGeometry(&combined)) || FAILED(combined->Open(&combinedSink))) return E_FAIL;
  combinedSink->SetFillMode(D2D1_FILL_MODE_WINDING);
  const D2D1_MATRIX_3X2_F m = toD2DMatrix(matrix ? *matrix : Geometry::VTransform<double>{});
  // The path's own figures go first, then the other path's under the matrix. The path takes the
  // combined geometry only when both streams succeed.
  if (FAILED(streamAsCubics(path->getGeometry(), nullptr, combinedSink.Get())) ||
      FAILED(streamAsCubics(source->getGeometry(), &m, combinedSink.Get())))
    return E_FAIL;
  if (!sourceClosed) path->figureLeftOpen();
  path->replaceGeometry(combined);
  // The combined sink stays open, so editing goes on behind the copied figures.
  sink = combinedSink;
  return S_OK;
}

}  // namespace Graphics
}  // namespace Malvor
