// Shared pieces of the composition swap-chain tests: a window, a "DComp"
// factory's swap-chain part, paint callbacks that fill with a colour, and
// the frame the stand-in compositor last composed.
#pragma once

#include "tests/support/message_pump.h"

#include "graphics/interfaces/drawdevice.h"
#include "graphics/interfaces/factory.h"
#include "graphics/interfaces/presentation.h"
#include "platform/dcomp/composition_hooks.h"

#include <functional>

namespace Malvor {
namespace TestSupport {

// A visible pop-up window whose client area is width by height.
class CompositionTestWindow {
 public:
  CompositionTestWindow(int width, int height);
  ~CompositionTestWindow();
  HWND handle() const { return window_; }

 private:
  HWND window_;
};

// Calls the function for every paint and counts the calls.
class PaintWith : public Graphics::IDirectCompositionSwapChainPaintCallback {
 public:
  using Function = std::function<void(Graphics::IDrawDevice*, Geometry::VRect<int32>)>;
  explicit PaintWith(Function function) : function_(std::move(function)) {}
  virtual ~PaintWith() = default;
  void onPaint(Graphics::IDrawDevice* device, Geometry::VRect<int32> rect) override;

  int calls = 0;
  Geometry::VRect<int32> lastRect;

 private:
  Function function_;
};

// Fills the painted rectangle with the opaque colour 0xRRGGBB.
class FillPaint : public PaintWith {
 public:
  explicit FillPaint(Graphics::ColorARGB color);
};

// Premultiplied BGRA word of an opaque colour 0xRRGGBB shown at `opacity`
// over opaque `below`.
uint32 blendOver(uint32 below, uint32 color, double opacity);

bool nearColor(uint32 a, uint32 b, int tolerance = 3);

}  // namespace TestSupport
}  // namespace Malvor
