// Runs one host call with each of its allocations failing in turn.
#pragma once

#include "tests/support/heap_control.h"

#include <gtest/gtest.h>

namespace Malvor {
namespace TestSupport {

// Calls `call` (which answers whether it got what it asked for) with
// allocation 0, step, 2 step, ... of the call failing, until a run reaches no
// failing allocation; that run must succeed. After each run `check` is
// called with memory there again, for what must hold whether or not the
// call got what it asked for. An exception that leaves the call fails the
// test. The number of runs with a failure, or -1 when `limit` runs did not
// get through.
template <class Call, class Check>
int runWithEachAllocationFailingThen(Call call, Check check, int step = 1, int limit = 20000) {
  for (int n = 0; n < limit * step; n += step) {
    bool made = false;
    bool hit = false;
    {
      FailingAllocation failing(n);
      made = call();
      hit = failing.hit();
    }
    check();
    if (!hit) {
      EXPECT_TRUE(made) << "the call fails with no allocation failing";
      return n / step;
    }
  }
  ADD_FAILURE() << "the call still allocates after " << limit << " allocations";
  return -1;
}

// The same with nothing to check after each run.
template <class Call>
int runWithEachAllocationFailing(Call call, int step = 1, int limit = 20000) {
  return runWithEachAllocationFailingThen(call, [] {}, step, limit);
}

}  // namespace TestSupport
}  // namespace Malvor
