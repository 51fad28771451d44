// The program's operator new and delete, replaced for every test program:
// they count the blocks alive and can be made to fail one allocation, so
// that tests see what a host sees when memory runs out.
#pragma once

#include "foundation/ftypes.h"

namespace Malvor {
namespace TestSupport {

// The number of blocks allocated through operator new and not yet freed,
// counted over the whole program.
int64 liveHeapBlocks();

// The number of allocations made through operator new so far.
int64 allocationsMade();

// While it lives, allocation number `index` (counting from 0, on any thread)
// through operator new fails: the throwing forms throw std::bad_alloc, the
// nothrow forms give null. One at a time.
class FailingAllocation {
 public:
  explicit FailingAllocation(int64 index);
  ~FailingAllocation();
  FailingAllocation(const FailingAllocation&) = delete;
  FailingAllocation& operator=(const FailingAllocation&) = delete;

  // Whether the allocation was reached (and failed).
  bool hit() const;
};

}  // namespace TestSupport
}  // namespace Malvor
