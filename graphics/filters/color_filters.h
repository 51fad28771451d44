// The filters that change colours pixel by pixel: "AdjustHSL",
// "Desaturate", "ReplaceColor", "Tint" and "MeanColor".
#pragma once

#include "graphics/filters/color_math.h"
#include "graphics/filters/filter_base.h"

namespace Malvor {
namespace Graphics {
namespace BitmapFilterImplementation {

// Hue rotation, saturation and lightness shift on premultiplied pixels.
class AdjustHSL : public FilterBase {
 public:
  explicit AdjustHSL(IFactory* context) : FilterBase(context, true) {}
  void declareParameters() override;
  // A change of "saturationShift" or "luminanceShift" marks the lightness
  // table for rebuilding, even when the base then refuses the value.
  ResultCode setParameter(const char* name, const FVariant& value) override;
  void computeResult() override;

 private:
  HslAdjustment adjustment;
  bool tableDirty = true;
};

// Grey from the mean of red, green and blue, and scaled alpha.
class Desaturate : public FilterBase {
 public:
  explicit Desaturate(IFactory* context) : FilterBase(context, true) {}
  void declareParameters() override;
  void computeResult() override;
};

// Exact replacement of one 32-bit colour, alpha included.
class ReplaceColor : public FilterBase {
 public:
  explicit ReplaceColor(IFactory* context) : FilterBase(context, true) {}
  void declareParameters() override;
  void computeResult() override;
};

// Re-colouring with a tint colour that keeps each pixel's luma.
class Tint : public FilterBase {
 public:
  explicit Tint(IFactory* context) : FilterBase(context, true) {}
  void declareParameters() override;
  void computeResult() override;
};

// One colour for the whole input, read as the output "color".
class MeanColor : public FilterBase {
 public:
  explicit MeanColor(IFactory* context) : FilterBase(context, true) {}
  void declareParameters() override {}
  // A new input makes the next read of "color" walk the pixels again.
  ResultCode setParameter(const char* name, const FVariant& value) override;
  // Answers only the output "color", an integer ColorARGB; E_INVALIDARG for
  // everything else.
  ResultCode getParameter(const char* name, FVariant& value, int32 output) override;
  void computeResult() override;

 private:
  void computeColor(IBitmap* input);

  uint32 color = 0;
  bool colorComputed = false;
};

}  // namespace BitmapFilterImplementation
}  // namespace Graphics
}  // namespace Malvor
