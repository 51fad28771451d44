// The factory of the back-end names "DComp" and "default": a Direct2D
// factory that also makes DirectComposition visuals.
#pragma once

#include "graphics/d2d/d2d_factory.h"
#include "graphics/interfaces/factory.h"

namespace Malvor {
namespace Graphics {

// Answers IFactoryDirectCompositionSwapChain (and FUnknown with that part)
// before every interface of D2DFactory. Its composition calls come from one
// thread, the one whose message loop runs the composition timers.
class DCompFactory
    : public FUnknownImpl::ImplementsImpl<D2DFactory, Directly<IFactoryDirectCompositionSwapChain>> {
 public:
  DCompFactory() = default;

  // IFactoryDirectCompositionSwapChain
  IDirectCompositionSwapChain* createCompositionSwapChain(HWND window) override;
  IDirectCompositionSwapChain* createChildCompositionSwapChain(IDirectCompositionSwapChain* parent) override;
  ResultCode isRedrawAreaVisualizationEnabled() override;
  ResultCode setRedrawAreaVisualization(bool on) override;
  ResultCode waitForCommitCompletion() override;
  ResultCode getFrameStatistics(DCOMPOSITION_FRAME_STATISTICS* statistics) override;
};

// A new "DComp" factory, its IFactory2 part with one reference; null when
// its memory is not available.
IFactory2* createDCompFactory();

}  // namespace Graphics
}  // namespace Malvor
