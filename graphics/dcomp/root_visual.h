// The root visual of a window: bound to the window by a composition target,
// with a surface over the client area, the redraw-area overlay, and the
// commit that recovers the whole tree from a lost device.
#pragma once

#include "graphics/dcomp/factory_record.h"
#include "graphics/dcomp/surface_redraw_area.h"

namespace Malvor {
namespace Graphics {
namespace DirectComposition {

class RootVisual : public Visual {
 public:
  using RemovalCallback = std::function<void(RootVisual*)>;

  RootVisual(FactoryRecord* factory, RemovalCallback onRemove, HWND window);
  ~RootVisual() override;

  // Binds a new layer over the client area to the window (also after a lost
  // device); false at the first step that fails.
  bool createTarget();
  // A new layer of that size on the root's devices, or null.
  Layer createLayer(int32 width, int32 height);
  // Gives every child below `visual` a new layer of its old size at its old
  // position, recursively.
  static void rebuildChildren(RootVisual& root, Visual& visual);
  bool setRedrawAreaOverlay(bool on);
  bool hasOverlay() const { return overlay_ != nullptr; }
  // True while the factory's devices are there; otherwise tries to rebuild
  // them (and the tree) and answers false.
  bool devicesReadyOrRecover();

  bool setPosition(int32 x, int32 y) override;
  bool setOpacity(float opacity, float duration) override;
  bool setZOrder(int32 z) override;
  bool paint(const Geometry::VRect<int32>& rect, const PaintFunction& paint) override;
  bool commit() override;
  bool removeFromParent() override;
  IVisual* getRoot() override;
  void addRedrawArea(const Geometry::VRect<int32>& rect, uint32 depth) override;
  IDCompositionVisual2* getOverlayVisual() override;

 private:
  void removeArea(SurfaceRedrawArea* area);
  Geometry::VSize<int32> clientSize() const;

  FactoryRecord* factory_;
  RemovalCallback onRemove_;
  HWND window_;
  ComPtr<IDCompositionTarget> target_;
  ComPtr<IDCompositionSurfaceFactory> surfaceFactory_;
  Layer overlay_;
  std::vector<std::shared_ptr<SurfaceRedrawArea>> pendingAreas_;
};

}  // namespace DirectComposition
}  // namespace Graphics
}  // namespace Malvor
