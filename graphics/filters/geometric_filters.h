// The filters that move pixels: "Mirror", "Rotate" and "PNMScale".
#pragma once

#include "graphics/filters/filter_base.h"

namespace Malvor {
namespace Graphics {
namespace BitmapFilterImplementation {

// Flips left-right ("horizontal" >= 0.5) and/or top-bottom ("vertical").
class Mirror : public FilterBase {
 public:
  explicit Mirror(IFactory* context) : FilterBase(context, true) {}
  void declareParameters() override;
  void computeResult() override;
};

// Turns the bitmap about "center" by "angle" turns.
class Rotate : public FilterBase {
 public:
  explicit Rotate(IFactory* context) : FilterBase(context, true) {}
  void declareParameters() override;
  void computeResult() override;
};

// Area-averaging resampling to "destinationSize".
class PNMScale : public FilterBase {
 public:
  explicit PNMScale(IFactory* context) : FilterBase(context, true) {}
  void declareParameters() override;
  void computeResult() override;
};

}  // namespace BitmapFilterImplementation
}  // namespace Graphics
}  // namespace Malvor
