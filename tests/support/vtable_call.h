// Calls an interface slot through the object's virtual table by number, as a
// host built with another compiler does on Windows x64.
#pragma once

#include <cstddef>

namespace Malvor {
namespace TestSupport {

inline void* slotAddress(void* object, int slot) { return (*static_cast<void***>(object))[slot]; }

// A slot returning a scalar or a pointer: `this` first, then the arguments.
template <class R, class... A>
R callSlot(void* object, int slot, A... args) {
  using Fn = R (*)(void*, A...);
  return reinterpret_cast<Fn>(slotAddress(object, slot))(object, args...);
}

// A slot returning a record by value under the Windows compilers'
// member-function convention: the record comes back through a hidden pointer
// passed right after `this`, and the slot returns that pointer.
template <class R, class... A>
R callSlotReturningRecord(void* object, int slot, A... args) {
  R result{};
  using Fn = R* (*)(void*, R*, A...);
  R* returned = reinterpret_cast<Fn>(slotAddress(object, slot))(object, &result, args...);
  return returned == &result ? result : R{};
}

}  // namespace TestSupport
}  // namespace Malvor
