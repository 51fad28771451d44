// The repaint-debug switch of the GDI back end.
#pragma once

#include "foundation/funknown.h"

namespace Malvor {
namespace Graphics {

// Answered by the "GDI" factory. While the debug mode is on, every
// double-buffered window device created afterwards fills its update
// rectangle on the window with pure red before drawing; devices that exist
// already are not affected.
class IDebugFactory : public FUnknown {
 public:
  // Slot 3: sets the mode, then passes it on to every listener in the order
  // they were added.
  virtual void setDebugMode(bool on) = 0;
  // Slot 4: the current mode.
  virtual bool getDebugMode() = 0;
  // Slot 5: adds a listener that setDebugMode passes the mode on to. No
  // reference is taken: remove the listener before it goes away.
  virtual void addListener(IDebugFactory* other) = 0;
  // Slot 6: removes the first entry equal to other; nothing when there is
  // none.
  virtual void removeListener(IDebugFactory* other) = 0;

  MALVOR_DECLARE_IID("{142DABAE-0AD4-431D-8582-20479BD55850}");
};

}  // namespace Graphics
}  // namespace Malvor
