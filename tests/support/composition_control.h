// Test controls of the stand-in compositor: a clock that stands still until
// the test moves it, and a commit that fails once.
#pragma once

#include "platform/dcomp/composition_hooks.h"

namespace Malvor {
namespace TestSupport {

// While it lives, the compositor's clock stands at the time it was made and
// moves only by advance().
class FrozenCompositionClock : public Platform::CompositionClock {
 public:
  FrozenCompositionClock();
  ~FrozenCompositionClock() override;
  double now() override { return now_; }
  void advance(double seconds) { now_ += seconds; }

 private:
  double now_;
};

// The next stand-in Commit (on any device) returns `code` without composing.
void failNextCompositionCommit(ResultCode code);

}  // namespace TestSupport
}  // namespace Malvor
