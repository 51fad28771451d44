/*
 * Collects line segments and later either draws them one by one or replays them to an accessor, in
 * the order they were added. Points are narrowed to float on entry and widened again on replay, so
 * a coordinate can come back slightly changed: 0.1 returns as about 0.100000001.
 */
#include "graphics/d2d/d2d_fast_lines.h"

#include <new>

namespace Malvor {
namespace Graphics {

D2DFastLines::D2DFastLines(int32 capacity) {
  // The reservation only saves growing later; a refused one is not a failure.
  if (capacity > 0) {
    try {
      segments.reserve(size_t(capacity));
    } catch (const std::exception&) {
    }
  }
}

ResultCode D2DFastLines::addLine(const Geometry::VPoint<double>& start, const Geometry::VPoint<double>& end) {
  try {
    segments.push_back({float(start.x), float(start.y), float(end.x), float(end.y)});
  } catch (const std::bad_alloc&) {
    // A push_back that cannot grow leaves the vector as it was, so the segments added earlier
    // still draw.
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

void D2DFastLines::draw(ID2D1RenderTarget* target, ID2D1Brush* brush, float width, ID2D1StrokeStyle* style) {
  if (!target || !brush) return;
  for (const Segment& s : segments) target->DrawLine({s.x0, s.y0}, {s.x1, s.y1}, brush, width, style);
}

ResultCode D2DFastLines::iterate(IFastLinesAccessor* sink) {
  if (!sink) return E_INVALIDARG;
  for (const Segment& s : segments)
    sink->addLine({double(s.x0), double(s.y0)}, {double(s.x1), double(s.y1)});
  return S_OK;
}

}  // namespace Graphics
}  // namespace Malvor
