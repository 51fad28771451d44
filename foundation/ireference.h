// The toolkits' own reference counting, separate from FUnknown.
#pragma once

#include "foundation/ftypes.h"

#include <atomic>

namespace Malvor {
namespace Core {

// Counted object of the toolkits and the XML reader and writer.
class IReference {
 public:
  virtual ~IReference() {}
  virtual uint32 addRef() = 0;
  virtual uint32 release() = 0;
  virtual void onFinalRelease() = 0;
};

// IReference used as a virtual base.
class IVirtualReference : public virtual IReference {};

namespace Detail {
template <class Counter>
struct CounterOps;

template <>
struct CounterOps<std::atomic<int32>> {
  static int32 increment(std::atomic<int32>& c) { return c.fetch_add(1) + 1; }
  static int32 decrement(std::atomic<int32>& c) { return c.fetch_sub(1); }
  static void store(std::atomic<int32>& c, int32 v) { c.store(v); }
  static int32 load(const std::atomic<int32>& c) { return c.load(); }
};

template <>
struct CounterOps<int32> {
  static int32 increment(int32& c) { return ++c; }
  static int32 decrement(int32& c) { return c--; }
  static void store(int32& c, int32 v) { c = v; }
  static int32 load(const int32& c) { return c; }
};
}  // namespace Detail

using AtomicCounter = std::atomic<int32>;
using PlainCounter = int32;

// Implements IReference (or an interface derived from it) with a count that
// starts at 1. Counter is AtomicCounter or PlainCounter.
template <class I = IReference, class Counter = AtomicCounter>
class ReferenceImpl : public I {
 public:
  template <class... Args>
  ReferenceImpl(Args&&... args) : I(static_cast<Args&&>(args)...), count(1) {}

  // Returns the new count, or 0 when the new count is below 2.
  uint32 addRef() override {
    uint32 now = uint32(Ops::increment(count));
    return now < 2 ? 0 : now;
  }
  uint32 release() override {
    int32 old = Ops::decrement(count);
    if (old != 1) return uint32(old - 1);
    onFinalRelease();
    Ops::store(count, -1000);
    delete this;
    return 0;
  }
  void onFinalRelease() override {}

  int32 referenceCount() const { return Ops::load(count); }

 private:
  using Ops = Detail::CounterOps<Counter>;
  Counter count;
};

}  // namespace Core
}  // namespace Malvor
