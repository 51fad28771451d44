// Rectangle arithmetic of the composition stand-ins (right and bottom
// edges excluded, as the platform's RECTs).
#pragma once

#include <windows.h>

#include <algorithm>

namespace Malvor {
namespace Platform {

inline RECT intersect(const RECT& a, const RECT& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

inline bool isEmpty(const RECT& r) { return r.left >= r.right || r.top >= r.bottom; }

}  // namespace Platform
}  // namespace Malvor
