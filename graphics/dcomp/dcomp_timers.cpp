#include "graphics/dcomp/dcomp_timers.h"

#include <new>
#include <unordered_map>
#include <utility>

namespace Malvor {
namespace Graphics {
namespace DirectComposition {

namespace {

// Only the thread of the visual tree uses it, so it takes no lock.
std::unordered_map<uint64, TimerCallback> dcompTimerCallbacks;

// Every timer fires once: the entry and the system timer go before the
// callback runs, so a callback may set new timers.
void CALLBACK timerProc(HWND, UINT, UINT_PTR id, DWORD) {
  auto found = dcompTimerCallbacks.find(id);
  if (found == dcompTimerCallbacks.end()) return;
  TimerCallback callback = std::move(found->second);
  dcompTimerCallbacks.erase(found);
  KillTimer(nullptr, id);
  if (callback) callback(id);
}

}  // namespace

uint64 setThreadTimer(uint32 milliseconds, TimerCallback callback) {
  UINT_PTR id = SetTimer(nullptr, 0, milliseconds, timerProc);
  if (id == 0) return 0;
  try {
    dcompTimerCallbacks.emplace(uint64(id), std::move(callback));
  } catch (const std::bad_alloc&) {
    KillTimer(nullptr, id);
    return 0;
  }
  return id;
}

void killThreadTimer(uint64 timerId) {
  auto found = dcompTimerCallbacks.find(timerId);
  if (found == dcompTimerCallbacks.end()) return;
  dcompTimerCallbacks.erase(found);
  KillTimer(nullptr, UINT_PTR(timerId));
}

}  // namespace DirectComposition
}  // namespace Graphics
}  // namespace Malvor
