// Conversions of a caller's doubles to the 32-bit integers of GDI and GDI+.
#pragma once

#include "foundation/ftypes.h"

#include <cstdint>

namespace Malvor {
namespace Graphics {

// Truncation toward zero, held inside the int32 range (NaN gives 0) so that
// huge coordinates stay defined.
inline int32 truncToInt(double v) {
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return int32(v);
}

}  // namespace Graphics
}  // namespace Malvor
