// Colour gradients (IFactory::createGradient) and the reading of their stops.
#pragma once

#include "foundation/funknown.h"
#include "graphics/interfaces/forward.h"
#include "graphics/interfaces/graphicstypes.h"

namespace Malvor {
namespace Graphics {

// A colour gradient, drawn through IDrawDeviceGradient; no slots of its own.
class IGradient : public FUnknown {
 public:
  MALVOR_DECLARE_IID("{ABE9FCF9-8749-407D-A595-6E2858184A82}");
};

// Answered by gradients.
class IGradientIterator : public FUnknown {
 public:
  // Slot 3: one IGradientAccessor::addColorStop per stop, in order;
  // E_INVALIDARG for a null sink.
  virtual ResultCode iterate(IGradientAccessor* sink) = 0;

  MALVOR_DECLARE_IID("{7EF2DB03-C3D7-44F5-8BB7-9BFAAC3F262B}");
};

// Implemented by whoever reads a gradient.
class IGradientAccessor : public FUnknown {
 public:
  // Slot 3: receives one stop: its colour and its position from 0 to 1.
  virtual void addColorStop(ColorARGB color, double position) = 0;

  MALVOR_DECLARE_IID("{142684D2-5DD6-4733-BED3-1118FC06850F}");
};

}  // namespace Graphics
}  // namespace Malvor
