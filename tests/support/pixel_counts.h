// Counts over pixels read back as 32-bit words, for comparing a drawing
// with a reference drawn another way.
#pragma once

#include "foundation/ftypes.h"

#include <cstddef>
#include <vector>

namespace Malvor {
namespace TestSupport {

// Pixels that differ, the words one has beyond the other counted as well.
inline size_t differingPixels(const std::vector<uint32>& a, const std::vector<uint32>& b) {
  size_t count = a.size() > b.size() ? a.size() - b.size() : b.size() - a.size();
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) count += a[i] != b[i];
  return count;
}

// Pixels whose bits under mask are not the background's.
inline size_t pixelsOtherThan(const std::vector<uint32>& pixels, uint32 background, uint32 mask = 0xFFFFFFFF) {
  size_t count = 0;
  for (uint32 pixel : pixels) count += (pixel & mask) != (background & mask);
  return count;
}

}  // namespace TestSupport
}  // namespace Malvor
