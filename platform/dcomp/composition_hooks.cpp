/*
 * Keeps two process-wide hook pointers, a clock and a commit interceptor, and falls back to the
 * performance counter or to S_OK while none is installed.
 */
#include "platform/dcomp/composition_hooks.h"

#include <atomic>

namespace Malvor {
namespace Platform {

namespace {

std::atomic<CompositionClock*> installedClock{nullptr};
std::atomic<CommitInterceptor*> installedInterceptor{nullptr};

double systemSeconds() {
  LARGE_INTEGER counter, frequency;
  QueryPerformanceCounter(&counter);
  QueryPerformanceFrequency(&frequency);
  return double(counter.QuadPart) / double(frequency.QuadPart);
}

}  // namespace

void installCompositionClock(CompositionClock* clock) { installedClock = clock; }

double compositionTime() {
  // A single load, so the null test and the call use the same pointer even if another thread
  // installs a different clock in between.
  CompositionClock* clock = installedClock;
  return clock ? clock->now() : systemSeconds();
}

void installCommitInterceptor(CommitInterceptor* interceptor) { installedInterceptor = interceptor; }

ResultCode interceptCommit() {
  CommitInterceptor* interceptor = installedInterceptor;
  return interceptor ? interceptor->beforeCommit() : S_OK;
}

}  // namespace Platform
}  // namespace Malvor
