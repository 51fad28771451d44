// The accessor that edits a Direct2D path: figures go straight into the
// path geometry's open sink.
#pragma once

#include "graphics/d2d/d2d_path_geometry.h"

namespace Malvor {
namespace Graphics {

class D2DGeometrySinkImpl
    : public FUnknownImpl::ImplementsImpl<QueryInterfaceEnd<RefCounted>, Directly<IGraphicsPathAccessor>> {
 public:
  // An accessor editing path (a reference is held).
  explicit D2DGeometrySinkImpl(D2DPathGeometryImpl* path);
  ~D2DGeometrySinkImpl() override;

  // Opens the path's geometry for editing, with the winding fill rule.
  bool openSink();

  ResultCode beginFigure(const Geometry::VPoint<double>& start, bool filled) override;
  ResultCode closeFigure(bool closed) override;
  ResultCode addLine(const Geometry::VPoint<double>& to) override;
  ResultCode addBezier(const Geometry::VPoint<double>& control1, const Geometry::VPoint<double>& control2,
                       const Geometry::VPoint<double>& to) override;
  ResultCode addQuadBezier(const Geometry::VPoint<double>& control, const Geometry::VPoint<double>& to) override;
  ResultCode addArc(const Geometry::VRect<double>& bounds, double startAngle, double endAngle) override;
  ResultCode addPath(IGraphicsPath* other, const Geometry::VTransform<double>* matrix) override;

 private:
  // Ends an open figure as an open one and closes the sink.
  void close();

  IPtr<D2DPathGeometryImpl> path;
  Microsoft::WRL::ComPtr<ID2D1GeometrySink> sink;
  bool figureOpen = false;
};

}  // namespace Graphics
}  // namespace Malvor
