/*
 * Replays a Direct2D geometry stream as accessor calls, widening the float points to double.
 * figureOpen keeps the accessor's figures paired: a begin that arrives while a figure is under way
 * first closes that one as open. Fill mode and segment flags are not passed on.
 */
#include "graphics/d2d/d2d_iterate_sink.h"

#include <cstring>

namespace Malvor {
namespace Graphics {

namespace {

Geometry::VPoint<double> point(D2D1_POINT_2F p) { return {double(p.x), double(p.y)}; }

}  // namespace

ResultCode IterateSink::queryInterface(const uint8 iid[16], void** obj) {
  if (!queryArgumentsValid(iid, obj)) return E_INVALIDARG;
  // Only the Direct2D sink identifier is answered here, with a reference added for the caller;
  // other requests go to the base class.
  if (std::memcmp(iid, &__uuidof(ID2D1SimplifiedGeometrySink), 16) == 0) {
    AddRef();
    *obj = static_cast<ID2D1SimplifiedGeometrySink*>(this);
    return S_OK;
  }
  return FObject::queryInterface(iid, obj);
}

HRESULT IterateSink::QueryInterface(REFIID iid, void** obj) {
  // A GUID is 16 bytes in memory, so both query methods can share one byte-wise lookup.
  return queryInterface(reinterpret_cast<const uint8*>(&iid), obj);
}

void IterateSink::BeginFigure(D2D1_POINT_2F start, D2D1_FIGURE_BEGIN begin) {
  if (figureOpen) accessor->closeFigure(false);
  accessor->beginFigure(point(start), begin == D2D1_FIGURE_BEGIN_FILLED);
  figureOpen = true;
}

void IterateSink::AddLines(const D2D1_POINT_2F* points, UINT count) {
  for (UINT i = 0; i < count; ++i) accessor->addLine(point(points[i]));
}

void IterateSink::AddBeziers(const D2D1_BEZIER_SEGMENT* beziers, UINT count) {
  for (UINT i = 0; i < count; ++i)
    accessor->addBezier(point(beziers[i].point1), point(beziers[i].point2), point(beziers[i].point3));
}

void IterateSink::EndFigure(D2D1_FIGURE_END end) {
  accessor->closeFigure(end == D2D1_FIGURE_END_CLOSED);
  figureOpen = false;
}

}  // namespace Graphics
}  // namespace Malvor
