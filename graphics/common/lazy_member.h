// A factory member made once, on first request, and kept until the factory
// goes: several threads may ask at once, one of them makes it.
#pragma once

#include "foundation/ftypes.h"

#include <atomic>
#include <thread>

namespace Malvor {
namespace Graphics {

// Holds one reference to an FUnknown-derived member under a three-state
// flag: 0 absent, 1 being created, 2 ready.
template <class T>
class LazyMember {
 public:
  enum : int32 { kAbsent = 0, kCreating = 1, kReady = 2 };

  LazyMember() = default;
  LazyMember(const LazyMember&) = delete;
  LazyMember& operator=(const LazyMember&) = delete;
  ~LazyMember() { reset(); }

  // The member (borrowed), made by `create` (returning T* with one reference,
  // or null) when this is the first request. A caller that loses the race
  // yields while the flag reads 1 (being created) instead of spinning, since
  // making a member may take a while (a system font collection, say).
  template <class Create>
  T* get(Create&& create) {
    if (flag.load(std::memory_order_acquire) == kReady) return member;
    int32 expected = kAbsent;
    while (!flag.compare_exchange_strong(expected, kCreating, std::memory_order_acq_rel)) {
      if (expected == kReady) return member;
      waitWhileCreating();
      expected = kAbsent;
    }
    T* made = create();
    if (made != member) {
      T* old = member;
      member = made;
      if (old) old->release();
    }
    flag.store(kReady, std::memory_order_release);
    return member;
  }

  // Releases the member; only while no get runs (the owner's destruction).
  void reset() {
    T* old = member;
    member = nullptr;
    flag.store(kAbsent, std::memory_order_release);
    if (old) old->release();
  }

 private:
  // Yields while another thread makes the member, then sleeps between looks
  // if that takes long. (The standard library's atomic wait can miss its
  // wake-up on this platform and leave the loser asleep for good.)
  void waitWhileCreating() {
    for (int looks = 0; flag.load(std::memory_order_acquire) == kCreating; ++looks) {
      if (looks < 64)
        std::this_thread::yield();
      else
        Sleep(1);
    }
  }

  T* member = nullptr;
  std::atomic<int32> flag{kAbsent};
};

}  // namespace Graphics
}  // namespace Malvor
