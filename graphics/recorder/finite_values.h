// What the recording device checks before it records a call: a value that
// is not finite is drawn by no device (each answers E_INVALIDARG), so the
// recording device answers the same, records nothing and passes nothing on.
// Finite values are recorded as given: each device has its own range.
#pragma once

#include "graphics/interfaces/geometry.h"
#include "graphics/interfaces/linestyle.h"

#include <cmath>

namespace Malvor {
namespace Graphics {
namespace Recorder {

inline bool isFiniteValue(double v) { return std::isfinite(v); }
inline bool isFiniteValue(const Geometry::VPoint<double>& p) { return std::isfinite(p.x) && std::isfinite(p.y); }
inline bool isFiniteValue(const Geometry::VRect<double>& r) {
  return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) && std::isfinite(r.height);
}
inline bool isFiniteValue(const Geometry::VTransform<double>& t) {
  return std::isfinite(t.xx) && std::isfinite(t.xy) && std::isfinite(t.yx) && std::isfinite(t.yy) &&
         std::isfinite(t.dx) && std::isfinite(t.dy);
}
// An absent matrix is no value.
inline bool isFiniteValue(const Geometry::VTransform<double>* t) { return !t || isFiniteValue(*t); }
// The miter limit, the dash offset and the dash lengths in use.
inline bool isFiniteValue(const LineStyle& style) {
  if (!std::isfinite(style.miterLimit) || !std::isfinite(style.dashOffset)) return false;
  const uint32 used = style.dashCount < uint32(LineStyle::kMaxDashes) ? style.dashCount : uint32(LineStyle::kMaxDashes);
  for (uint32 i = 0; i < used; ++i)
    if (!std::isfinite(style.dashLengths[i])) return false;
  return true;
}

template <class First, class... Rest>
bool allFinite(const First& first, const Rest&... rest) {
  return isFiniteValue(first) && (isFiniteValue(rest) && ...);
}

}  // namespace Recorder
}  // namespace Graphics
}  // namespace Malvor
