// A colour gradient of the Direct2D back ends, its stops kept as Direct2D
// gradient stops so that fills use them as they are.
#pragma once

#include "graphics/d2d/d2d_native_interfaces.h"
#include "graphics/interfaces/gradient.h"

#include <vector>

namespace Malvor {
namespace Graphics {

class D2DGradientImpl
    : public FUnknownImpl::ImplementsImpl<QueryInterfaceEnd<RefCounted>,
                                          Directly<IGradient, IGradientIterator, D2DGradient>> {
 public:
  // A gradient of count stops in the caller's order (positions neither
  // sorted nor clamped), with one reference for the caller; null when count
  // is below 2 or an array is missing.
  static IGradient* create(uint32 count, const ColorARGB* colors, const double* positions);

  ResultCode iterate(IGradientAccessor* sink) override;
  const D2D1_GRADIENT_STOP* getStops() override { return stops.data(); }
  uint32 getStopCount() override { return uint32(stops.size()); }

 private:
  std::vector<D2D1_GRADIENT_STOP> stops;
};

}  // namespace Graphics
}  // namespace Malvor
