/*
 * Counts the holds on GDI+ in one process-wide record, whose mutex keeps start-up and shutdown
 * from overlapping. Only the steps from 0 to 1 and from 1 to 0 holders reach GDI+. The running
 * flag is atomic, so it is read without the mutex.
 */
#include "graphics/gdiplus/gdiplus_runtime.h"

#include "foundation/ftypes.h"

#include <gdiplus.h>

#include <atomic>
#include <mutex>

namespace Malvor {
namespace Graphics {

namespace {

struct GdiPlusState {
  std::mutex lock;
  int holders = 0;
  ULONG_PTR gdiPlusToken = 0;
  ULONG_PTR gdiPlusHookToken = 0;
  Gdiplus::GdiplusStartupOutput startupOutput{};
  std::atomic<bool> running{false};
};

GdiPlusState& state() {
  // Built on the first call, so static objects elsewhere can use it during their own construction.
  static GdiPlusState s;
  return s;
}

}  // namespace

bool acquireGdiPlus() {
  GdiPlusState& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  if (s.holders > 0) {
    ++s.holders;
    return true;
  }
  Gdiplus::GdiplusStartupInput input;
  input.GdiplusVersion = 1;
  input.DebugEventCallback = nullptr;
  input.SuppressBackgroundThread = TRUE;
  input.SuppressExternalCodecs = FALSE;
  Gdiplus::GdiplusStartupOutput output{};
  ULONG_PTR token = 0;
  // Nothing in s has changed yet: after a failure holders is still 0 and the next call tries
  // again.
  if (Gdiplus::GdiplusStartup(&token, &input, &output) != Gdiplus::Ok || token == 0) return false;
  s.gdiPlusToken = token;
  s.startupOutput = output;
  s.gdiPlusHookToken = 0;
  // Without the background thread GDI+ needs its hook called by us.
  if (output.NotificationHook) output.NotificationHook(&s.gdiPlusHookToken);
  s.running = true;
  s.holders = 1;
  return true;
}

void releaseGdiPlus() {
  GdiPlusState& s = state();
  std::lock_guard<std::mutex> guard(s.lock);
  // At 0 the first test stops before the decrement, so a surplus release cannot make the count -1.
  if (s.holders == 0 || --s.holders > 0) return;
  if (s.gdiPlusToken != 0) {
    // The hook must be undone, with the token it gave, before GdiplusShutdown.
    if (s.startupOutput.NotificationUnhook) s.startupOutput.NotificationUnhook(s.gdiPlusHookToken);
    Gdiplus::GdiplusShutdown(s.gdiPlusToken);
  }
  s.gdiPlusToken = 0;
  s.gdiPlusHookToken = 0;
  s.startupOutput = Gdiplus::GdiplusStartupOutput{};
  s.running = false;
}

bool gdiPlusRunning() { return state().running.load(); }

}  // namespace Graphics
}  // namespace Malvor
