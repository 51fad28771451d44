// Growth rules for the toolkits' raw buffers (Structures::vector).
#pragma once

#include "foundation/ftypes.h"

namespace Malvor {
namespace Core {
namespace policy {
namespace buffer {

// Grows fast for small objects: never below room for four objects, and at
// least doubling, so that appending one object at a time costs amortised
// constant time.
struct grow_obj_fast {
  // The capacity in bytes to allocate when `required` bytes are needed and
  // `capacity` bytes are held; `objectSize` is the size of one element.
  // Answers `capacity` itself when the request already fits.
  static constexpr uint64 nextCapacity(uint64 required, uint64 capacity, uint64 objectSize) {
    if (required <= capacity) return capacity;
    const uint64 minimum = 4 * objectSize;
    if (required < minimum) return minimum;
    const uint64 doubled = capacity > UINT64_MAX / 2 ? UINT64_MAX : 2 * capacity;
    return required > doubled ? required : doubled;
  }
};

}  // namespace buffer
}  // namespace policy
}  // namespace Core
}  // namespace Malvor
