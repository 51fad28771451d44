// Trying again after the device chain was lost, a bounded number of times.
#pragma once

#include "foundation/ftypes.h"

#include <dxgi.h>

namespace Malvor {
namespace Graphics {

inline bool isLostDevice(HRESULT hr) { return hr == DXGI_ERROR_DEVICE_REMOVED || hr == DXGI_ERROR_DEVICE_RESET; }

// Calls `attempt` (returning an HRESULT) until it answers anything but a
// removed or reset device; after each such answer `rebuild` runs and the
// attempt is repeated, at most `maxRebuilds` times. Returns the last answer.
template <class Attempt, class Rebuild>
HRESULT retryAfterLostDevice(int maxRebuilds, Attempt&& attempt, Rebuild&& rebuild) {
  HRESULT hr = attempt();
  for (int rebuilds = 0; isLostDevice(hr) && rebuilds < maxRebuilds; ++rebuilds) {
    rebuild();
    hr = attempt();
  }
  return hr;
}

}  // namespace Graphics
}  // namespace Malvor
