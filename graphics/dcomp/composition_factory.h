// The composition factory of the default back end: its own Direct3D,
// Direct2D and DirectComposition devices, the root visuals of windows and
// their child visuals, and the redraw-area visualisation. Used from one
// thread, the one whose message loop runs the composition timers.
#pragma once

#include "graphics/dcomp/factory_record.h"

#include <memory>

namespace Malvor {
namespace Graphics {
namespace DirectComposition {

class Factory {
 public:
  // A factory drawing with `direct2DFactory` (a reference of its own) that
  // reports to `context` (borrowed, outlives the factory); null when its
  // devices cannot be made.
  static std::unique_ptr<Factory> create(ID2D1Factory1* direct2DFactory, IContext* context);
  ~Factory();

  // The root visual of the window, or null.
  std::shared_ptr<IVisual> createVisualForHWND(HWND window);
  // A child of `parent` of that size, or null (also for a parent that is not
  // in a tree).
  std::shared_ptr<IVisual> createChildVisual(const std::shared_ptr<IVisual>& parent, int32 width, int32 height);

  bool setRedrawAreaVisualization(bool on);
  bool redrawAreaVisualization() const { return record_->redrawAreaVisualization; }

  ResultCode waitForCommitCompletion();
  ResultCode getFrameStatistics(DCOMPOSITION_FRAME_STATISTICS* statistics);

 private:
  explicit Factory(std::unique_ptr<FactoryRecord> record);
  std::unique_ptr<FactoryRecord> record_;
};

}  // namespace DirectComposition
}  // namespace Graphics
}  // namespace Malvor
