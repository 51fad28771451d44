/*
 * Backs the replaced allocation operators with malloc and free and keeps atomic counters beside
 * them. Each operator ends in allocate or release, so array, sized and nothrow forms share the
 * same counts. FailingAllocation does no allocating itself: it sets a countdown that allocate uses
 * up, and reads back whether it ran out.
 */
#include "tests/support/heap_control.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace Malvor {
namespace TestSupport {

namespace {
std::atomic<int64> liveBlocks{0};
std::atomic<int64> allocations{0};
// Allocations left before the one that fails; negative when none is to fail.
std::atomic<int64> untilFailure{-1};
std::atomic<bool> failureHit{false};

void* allocate(size_t size) {
  // An index of 2 is fetched as 2, 1, 0: two allocations pass, the third fails and leaves -1,
  // which disarms the countdown. The load in front keeps an idle counter from sinking.
  if (untilFailure.load(std::memory_order_relaxed) >= 0 && untilFailure.fetch_sub(1) == 0) {
    failureHit = true;
    return nullptr;
  }
  ++allocations;
  // malloc(0) may return null, which the throwing form would report as exhausted memory.
  void* p = std::malloc(size ? size : 1);
  if (p) ++liveBlocks;
  return p;
}

void release(void* p) {
  if (!p) return;
  --liveBlocks;
  std::free(p);
}
}  // namespace

int64 liveHeapBlocks() { return liveBlocks.load(); }

int64 allocationsMade() { return allocations.load(); }

FailingAllocation::FailingAllocation(int64 index) {
  // Cleared before arming, so a hit on another thread is not erased.
  failureHit = false;
  untilFailure = index;
}

FailingAllocation::~FailingAllocation() { untilFailure = -1; }

bool FailingAllocation::hit() const { return failureHit.load(); }

}  // namespace TestSupport
}  // namespace Malvor

void* operator new(size_t size) {
  if (void* p = Malvor::TestSupport::allocate(size)) return p;
  throw std::bad_alloc();
}
void* operator new[](size_t size) { return operator new(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return Malvor::TestSupport::allocate(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return Malvor::TestSupport::allocate(size); }
void operator delete(void* p) noexcept { Malvor::TestSupport::release(p); }
void operator delete[](void* p) noexcept { Malvor::TestSupport::release(p); }
void operator delete(void* p, size_t) noexcept { Malvor::TestSupport::release(p); }
void operator delete[](void* p, size_t) noexcept { Malvor::TestSupport::release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Malvor::TestSupport::release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Malvor::TestSupport::release(p); }
