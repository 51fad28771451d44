// A path accessor that writes down the calls a path's iteration makes.
#pragma once

#include "graphics/interfaces/path.h"

#include <string>
#include <vector>

namespace Malvor {
namespace TestSupport {

// Arguments are flattened to doubles in parameter order: points as x, y, rectangles as x, y,
// width, height, and bools as 1 or 0.
struct AccessorCall {
  std::string name;
  std::vector<double> values;
};

class RecordingAccessor
    : public FUnknownImpl::ImplementsImpl<QueryInterfaceEnd<RefCounted>, Directly<Graphics::IGraphicsPathAccessor>> {
 public:
  using Point = Geometry::VPoint<double>;
  ResultCode beginFigure(const Point& p, bool filled) override {
    return add("beginFigure", {p.x, p.y, filled ? 1.0 : 0.0});
  }
  ResultCode closeFigure(bool closed) override { return add("closeFigure", {closed ? 1.0 : 0.0}); }
  ResultCode addLine(const Point& p) override { return add("addLine", {p.x, p.y}); }
  ResultCode addBezier(const Point& a, const Point& b, const Point& c) override {
    return add("addBezier", {a.x, a.y, b.x, b.y, c.x, c.y});
  }
  ResultCode addQuadBezier(const Point& a, const Point& b) override { return add("addQuadBezier", {a.x, a.y, b.x, b.y}); }
  ResultCode addArc(const Geometry::VRect<double>& r, double s, double e) override {
    return add("addArc", {r.x, r.y, r.width, r.height, s, e});
  }
  // Notes only that the call came; neither the path nor the transform is kept, so two addPath
  // entries look the same.
  ResultCode addPath(Graphics::IGraphicsPath*, const Geometry::VTransform<double>*) override {
    return add("addPath", {});
  }

  // Grows in call order and is not cleared here, so a second iteration is appended to the first.
  std::vector<AccessorCall> calls;

 private:
  // Always answers S_OK, so no recorded call gives the iterating path a failure to stop at.
  ResultCode add(const char* name, std::vector<double> values) {
    calls.push_back({name, std::move(values)});
    return S_OK;
  }
};

}  // namespace TestSupport
}  // namespace Malvor
