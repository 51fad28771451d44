// What a client of the default back end holds for each composition visual:
// a root visual of a window or a child below another swap chain's visual.
#pragma once

#include "graphics/dcomp/visual.h"
#include "graphics/dcomp/visual_accessor.h"
#include "graphics/interfaces/presentation.h"

namespace Malvor {
namespace Graphics {
namespace DirectComposition {

class SwapChain : public FUnknownImpl::ImplementsImpl<QueryInterfaceEnd<RefCounted>,
                                                      Directly<IDirectCompositionSwapChain, IVisualAccessor>> {
 public:
  using DetachCallback = std::function<void(std::shared_ptr<IVisual>&)>;

  // Keeps a copy of `visual`; `onDetach` runs with it when the swap chain is
  // destroyed. Holds a reference to `owner`, the factory whose visual tree
  // the visual lives in, until the visual is gone.
  SwapChain(const std::shared_ptr<IVisual>& visual, DetachCallback onDetach, FUnknown* owner);
  ~SwapChain() override;

  // IDirectCompositionSwapChain
  int32 paint(Geometry::VRect<int32> rect, IDirectCompositionSwapChainPaintCallback& callback) override;
  ResultCode scroll(Geometry::VRect<int32> rect, Geometry::VPoint<int32> delta) override;
  ResultCode setOpacity(float opacity, float duration) override;
  ResultCode setZOrder(int32 z) override;
  ResultCode setPosition(const Geometry::VPoint<int32>* position) override;
  ResultCode setSize(const Geometry::VSize<int32>* size) override;
  ResultCode commit() override;

  // IVisualAccessor
  std::shared_ptr<IVisual> getVisual() override;

 private:
  IPtr<FUnknown> owner_;  // first: released after the visual
  std::shared_ptr<IVisual> visual_;
  DetachCallback onDetach_;
};

}  // namespace DirectComposition
}  // namespace Graphics
}  // namespace Malvor
