// Gives the visual behind a composition swap chain to the library itself
// (the factory uses it to make child visuals).
#pragma once

#include "foundation/funknown.h"

#include <memory>

namespace Malvor {
namespace Graphics {
namespace DirectComposition {

class IVisual;

class IVisualAccessor : public FUnknown {
 public:
  // Slot 3: a copy of the shared pointer to the visual.
  virtual std::shared_ptr<IVisual> getVisual() = 0;

  MALVOR_DECLARE_IID_BYTES("{A38B4B15-6736-1E42-AE41-0F152C038C44}");
};

}  // namespace DirectComposition
}  // namespace Graphics
}  // namespace Malvor
