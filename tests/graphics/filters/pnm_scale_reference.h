// The area-averaging scaler written out step by step as a plain loop in
// 32-bit integers, for differential checks of the real one. Pixels are
// premultiplied {r, g, b, a}; pixels it does not write stay unset.
#pragma once

#include "foundation/ftypes.h"

#include <array>
#include <optional>
#include <vector>

namespace Malvor {
namespace TestSupport {

using RefPixel = std::array<int32, 4>;
using RefImage = std::vector<std::vector<RefPixel>>;
using RefResult = std::vector<std::vector<std::optional<RefPixel>>>;

RefResult referencePnmScale(const RefImage& source, int32 dw, int32 dh);

}  // namespace TestSupport
}  // namespace Malvor
