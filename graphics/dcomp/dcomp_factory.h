// The factory of the back-end names "DComp" and "default": a Direct2D
// factory that also makes DirectComposition visuals.
#pragma once

#include "graphics/d2d/d2d_factory.h"
#include "graphics/dcomp/composition_factory.h"
#include "graphics/dcomp/dcomp_context.h"
#include "graphics/interfaces/factory.h"

#include <memory>

namespace Malvor {
namespace Graphics {

// Answers IFactoryDirectCompositionSwapChain (and FUnknown with that part)
// before every interface of D2DFactory. Its composition calls come from one
// thread, the one whose message loop runs the composition timers. The
// composition factory reaches it through the private IContext part.
class DCompFactory
    : public FUnknownImpl::ImplementsImpl<D2DFactory, Directly<IFactoryDirectCompositionSwapChain>>,
      private DirectComposition::IContext {
 public:
  DCompFactory() = default;
  ~DCompFactory() override;

  // IFactoryDirectCompositionSwapChain
  IDirectCompositionSwapChain* createCompositionSwapChain(HWND window) override;
  IDirectCompositionSwapChain* createChildCompositionSwapChain(IDirectCompositionSwapChain* parent) override;
  ResultCode isRedrawAreaVisualizationEnabled() override;
  ResultCode setRedrawAreaVisualization(bool on) override;
  ResultCode waitForCommitCompletion() override;
  ResultCode getFrameStatistics(DCOMPOSITION_FRAME_STATISTICS* statistics) override;

 private:
  // The composition factory, made on first use; null without a GPU context
  // or while its devices cannot be made (a later call tries again).
  DirectComposition::Factory* getCompositionFactory();
  IDirectCompositionSwapChain* wrap(const std::shared_ptr<DirectComposition::IVisual>& visual);

  // DirectComposition::IContext
  void deviceLost(FUnknown* direct2DDevice) override;
  uint64 setTimer(uint32 milliseconds, DirectComposition::TimerCallback callback) override;
  void killTimer(uint64 timerId) override;

  std::unique_ptr<DirectComposition::Factory> compositionFactory;
};

// A new "DComp" factory, its IFactory2 part with one reference; null when
// its memory is not available.
IFactory2* createDCompFactory();

}  // namespace Graphics
}  // namespace Malvor
