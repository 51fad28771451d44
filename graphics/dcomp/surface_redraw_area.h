// One repainted area shown on the redraw-area overlay: a 1 by 1 surface in
// the colour of its depth, scaled to the area, fading out over a quarter of a
// second; a thread timer removes it when the fade has ended.
#pragma once

#include "graphics/dcomp/dcomp_context.h"
#include "graphics/dcomp/visual.h"

namespace Malvor {
namespace Graphics {
namespace DirectComposition {

class SurfaceRedrawArea {
 public:
  using RemovalCallback = std::function<void(SurfaceRedrawArea*)>;

  // Places and paints the layer; the fade and its timer start with restart().
  SurfaceRedrawArea(IDCompositionDesktopDevice* device, Layer layer, const Geometry::VRect<int32>& rect,
                    uint32 depth, IContext* context, RemovalCallback onRemove);
  ~SurfaceRedrawArea();

  // Starts the fade and the timer again; without a timer the area is removed
  // at once (the removal may destroy the area: touch it no more after this).
  void restart();
  // Runs the removal callback once.
  void finish();

  const Geometry::VRect<int32>& rect() const { return rect_; }
  IDCompositionVisual2* visual() const { return layer_->visual.Get(); }

 private:
  Layer layer_;
  RemovalCallback onRemove_;
  ComPtr<IDCompositionAnimation> animation_;
  IContext* context_;
  uint64 timerId_ = 0;
  Geometry::VRect<int32> rect_;
};

}  // namespace DirectComposition
}  // namespace Graphics
}  // namespace Malvor
