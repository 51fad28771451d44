// How the composition visual tree reaches the factory that owns it: lost
// devices and the thread timers that end the redraw-area fades.
#pragma once

#include "foundation/funknown.h"

#include <functional>

namespace Malvor {
namespace Graphics {
namespace DirectComposition {

using TimerCallback = std::function<void(uint64 timerId)>;

class IContext {
 public:
  virtual ~IContext() = default;
  // The tree no longer uses this Direct2D device.
  virtual void deviceLost(FUnknown* direct2DDevice) = 0;
  // A timer of this thread that runs `callback` once after `milliseconds`;
  // its id, or 0 when none was set.
  virtual uint64 setTimer(uint32 milliseconds, TimerCallback callback) = 0;
  // Stops the timer; an id that already fired (or 0) does nothing.
  virtual void killTimer(uint64 timerId) = 0;
};

}  // namespace DirectComposition
}  // namespace Graphics
}  // namespace Malvor
