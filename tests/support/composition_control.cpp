/*
 * Plugs a test-held clock and a one-shot failure code into the compositor's hooks.
 */
#include "tests/support/composition_control.h"

#include <atomic>

namespace Malvor {
namespace TestSupport {

namespace {

class FailOnce : public Platform::CommitInterceptor {
 public:
  // The exchange hands out the stored code and puts S_OK back in one step, so later commits pass
  // until it is set again.
  ResultCode beforeCommit() override { return pending.exchange(S_OK); }
  std::atomic<ResultCode> pending{S_OK};
};

FailOnce failOnce;

}  // namespace

FrozenCompositionClock::FrozenCompositionClock() : now_(Platform::compositionTime()) {
  Platform::installCompositionClock(this);
}

FrozenCompositionClock::~FrozenCompositionClock() { Platform::installCompositionClock(nullptr); }

void failNextCompositionCommit(ResultCode code) {
  failOnce.pending = code;
  Platform::installCommitInterceptor(&failOnce);
}

}  // namespace TestSupport
}  // namespace Malvor
