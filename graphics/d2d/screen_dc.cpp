/*
 * Shares one screen DC, which a static object's destructor gives back.
 */
#include "graphics/d2d/screen_dc.h"

#include <mutex>

namespace Malvor {
namespace Graphics {

namespace {

std::once_flag screenDCOnce;
HDC sharedScreenDC = nullptr;

struct ScreenDCRelease {
  ~ScreenDCRelease() { releaseScreenDC(); }
} screenDCRelease;

}  // namespace

HDC screenDC() {
  std::call_once(screenDCOnce, [] { sharedScreenDC = GetDC(nullptr); });
  return sharedScreenDC;
}

void releaseScreenDC() {
  // A second release does nothing; the once flag stays set, so screenDC answers null afterwards.
  if (!sharedScreenDC) return;
  ReleaseDC(nullptr, sharedScreenDC);
  sharedScreenDC = nullptr;
}

}  // namespace Graphics
}  // namespace Malvor
