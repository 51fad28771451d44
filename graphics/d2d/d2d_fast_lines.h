// A batch of line segments made by a Direct2D draw device, kept as float
// quadruples and drawn one line call per segment.
#pragma once

#include "graphics/d2d/d2d_native_interfaces.h"
#include "graphics/interfaces/batches.h"

#include <vector>

namespace Malvor {
namespace Graphics {

class D2DFastLines : public FUnknownImpl::ImplementsImpl<QueryInterfaceEnd<RefCounted>,
                                                         Directly<IFastLines, ID2DFastLines, IFastLinesIterator>> {
 public:
  // An empty batch with room for capacity segments when capacity > 0.
  explicit D2DFastLines(int32 capacity);

  ResultCode addLine(const Geometry::VPoint<double>& start, const Geometry::VPoint<double>& end) override;
  void draw(ID2D1RenderTarget* target, ID2D1Brush* brush, float width, ID2D1StrokeStyle* style) override;
  ResultCode iterate(IFastLinesAccessor* sink) override;

 private:
  struct Segment {
    float x0, y0, x1, y1;
  };
  std::vector<Segment> segments;
};

}  // namespace Graphics
}  // namespace Malvor
