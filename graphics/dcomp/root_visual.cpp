/*
 * Ties a composition tree to one window and has the factory rebuild it when the devices are lost.
 * createTarget() makes the target, visual and surface, and createLayer() makes further layers on
 * the same devices. Painting fills the surface, but the result shows only after a commit. When the
 * devices are gone or a commit fails, recover() runs and the caller gets false, even if the
 * rebuild worked. While the overlay is on, painted areas wait in pendingAreas_ until their fade
 * ends.
 */
#include "graphics/dcomp/root_visual.h"

#include <algorithm>
#include <utility>

namespace Malvor {
namespace Graphics {
namespace DirectComposition {

// Starts with neither parent nor layer, so paint() and setOpacity() answer false until
// createTarget() has made a layer. The factory is borrowed and still used in the destructor, so it
// must outlive the root.
RootVisual::RootVisual(FactoryRecord* factory, RemovalCallback onRemove, HWND window)
    : Visual(nullptr, nullptr), factory_(factory), onRemove_(std::move(onRemove)), window_(window) {}

RootVisual::~RootVisual() {
  // Out of the factory's list first: a failing commit below rebuilds the other
  // roots, never this half-destroyed one.
  if (onRemove_) onRemove_(this);
  // Comes before the layer is taken apart: the listed areas call back into this root, and the
  // overlay is removed from the layer's visual.
  setRedrawAreaOverlay(false);
  if (target_) target_->SetRoot(nullptr);
  if (layer_ && layer_->visual) layer_->visual->SetContent(nullptr);
  if (layer_) layer_->surface.Reset();
  surfaceFactory_.Reset();
  if (layer_) layer_->visual.Reset();
  target_.Reset();
  if (factory_->devicesReady() && FAILED(factory_->desktop->Commit())) factory_->recover();
}

Geometry::VSize<int32> RootVisual::clientSize() const {
  RECT client = {};
  if (!GetClientRect(window_, &client)) return {};
  return {client.right - client.left, client.bottom - client.top};
}

bool RootVisual::createTarget() {
  IDCompositionDesktopDevice* desktop = factory_->desktop.Get();
  if (!desktop) return false;
  // The old target goes first, because a window takes just one composition target for each topmost
  // setting.
  target_.Reset();
  if (FAILED(desktop->CreateTargetForHwnd(window_, FALSE, &target_))) return false;
  layer_ = std::make_shared<VisualSurfacePair>();
  if (FAILED(desktop->CreateVisual(&layer_->visual))) return false;
  surfaceFactory_.Reset();
  if (FAILED(desktop->CreateSurfaceFactory(factory_->direct2D.Get(), &surfaceFactory_))) return false;
  Geometry::VSize<int32> size = clientSize();
  layer_->width = size.width;
  layer_->height = size.height;
  if (FAILED(surfaceFactory_->CreateVirtualSurface(UINT(size.width), UINT(size.height), DXGI_FORMAT_B8G8R8A8_UNORM,
                                                   DXGI_ALPHA_MODE_PREMULTIPLIED, &layer_->surface)))
    return false;
  if (FAILED(layer_->visual->SetContent(layer_->surface.Get())) || FAILED(target_->SetRoot(layer_->visual.Get())))
    return false;
  commit();
  return true;
}

Layer RootVisual::createLayer(int32 width, int32 height) {
  // A negative size would become a huge UINT below; zero is let through.
  if (!factory_->devicesReady() || !surfaceFactory_ || width < 0 || height < 0) return nullptr;
  auto layer = std::make_shared<VisualSurfacePair>();
  if (FAILED(factory_->desktop->CreateVisual(&layer->visual))) return nullptr;
  if (FAILED(surfaceFactory_->CreateVirtualSurface(UINT(width), UINT(height), DXGI_FORMAT_B8G8R8A8_UNORM,
                                                   DXGI_ALPHA_MODE_PREMULTIPLIED, &layer->surface)))
    return nullptr;
  layer->visual->SetContent(layer->surface.Get());
  layer->width = width;
  layer->height = height;
  return layer;
}

void RootVisual::rebuildChildren(RootVisual& root, Visual& visual) {
  // insertChild() appends to visual.children_, so the loop runs over a list moved out of it, not
  // one that grows meanwhile.
  std::vector<Visual*> children = std::move(visual.children_);
  visual.children_.clear();
  for (Visual* child : children) {
    const VisualSurfacePair& old = *child->layer_;
    Layer layer = root.createLayer(old.width, old.height);
    if (!layer) {
      // Keeps size and position for the next rebuild; the child shows nothing.
      layer = std::make_shared<VisualSurfacePair>();
      layer->width = old.width;
      layer->height = old.height;
    }
    // Replacing child->layer_ may free the old layer, so `old` is read for the last time here.
    layer->x = old.x;
    layer->y = old.y;
    child->layer_ = layer;
    if (layer->visual && SUCCEEDED(layer->visual->SetOffsetX(float(layer->x))))
      layer->visual->SetOffsetY(float(layer->y));
    // Lists the child even when its new layer has no visual, so the next rebuild still finds it.
    insertChild(visual, *child);
    rebuildChildren(root, *child);
  }
}

bool RootVisual::setRedrawAreaOverlay(bool on) {
  if (on == (overlay_ != nullptr)) return true;
  if (on) {
    if (!usableLayer(layer_)) return false;
    overlay_ = createLayer(layer_->width, layer_->height);
    if (!overlay_) return false;
    return SUCCEEDED(layer_->visual->AddVisual(overlay_->visual.Get(), FALSE, nullptr));
  }
  // finish() leads to removeArea(), which takes the area off the list. The pop covers an area
  // whose callback has already run, which would otherwise keep the loop from ending.
  while (!pendingAreas_.empty()) {
    std::shared_ptr<SurfaceRedrawArea> last = pendingAreas_.back();
    last->finish();
    if (!pendingAreas_.empty() && pendingAreas_.back() == last) pendingAreas_.pop_back();
  }
  HRESULT hr = layer_ && layer_->visual ? layer_->visual->RemoveVisual(overlay_->visual.Get()) : E_FAIL;
  overlay_.reset();
  return SUCCEEDED(hr);
}

bool RootVisual::setPosition(int32, int32) { return false; }

// createTarget() gives the layer no animation, so the duration has no effect and the opacity
// changes at once.
bool RootVisual::setOpacity(float opacity, float duration) {
  return usableLayer(layer_) && setLayerOpacity(*layer_, opacity, duration);
}

bool RootVisual::setZOrder(int32) { return false; }

bool RootVisual::paint(const Geometry::VRect<int32>& rect, const PaintFunction& paint) {
  if (!paint || !devicesReadyOrRecover() || !usableLayer(layer_)) return false;
  Geometry::VRect<int32> drawn = rect;
  // An empty rectangle stands for the whole client area: {0, 0, 0, 0} in an 800 by 600 client area
  // paints {0, 0, 800, 600}.
  if (rect.width <= 0 || rect.height <= 0) {
    Geometry::VSize<int32> size = clientSize();
    drawn = {0, 0, size.width, size.height};
  }
  RECT area = {drawn.x, drawn.y, drawn.x + drawn.width, drawn.y + drawn.height};
  if (FAILED(paintSurface(layer_, area, paint))) return false;
  addRedrawArea(drawn, 0);
  return true;
}

bool RootVisual::devicesReadyOrRecover() {
  if (factory_->devicesReady()) return true;
  factory_->recover();
  return false;
}

bool RootVisual::commit() {
  if (!devicesReadyOrRecover()) return false;
  if (SUCCEEDED(factory_->desktop->Commit())) return true;
  factory_->recover();
  return false;
}

bool RootVisual::removeFromParent() { return true; }

IVisual* RootVisual::getRoot() { return this; }

void RootVisual::addRedrawArea(const Geometry::VRect<int32>& rect, uint32 depth) {
  if (!overlay_) return;
  // Painting the same rectangle again restarts its fade instead of stacking a second area. The
  // depth is not compared, so the first colour stays.
  for (const std::shared_ptr<SurfaceRedrawArea>& pending : pendingAreas_) {
    if (pending->rect() == rect) {
      // A copy, since restart() may erase the list entry that `pending` refers to.
      std::shared_ptr<SurfaceRedrawArea> area = pending;
      area->restart();
      return;
    }
  }
  Layer layer = createLayer(rect.width, rect.height);
  if (!layer) return;
  auto area = std::make_shared<SurfaceRedrawArea>(factory_->desktop.Get(), std::move(layer), rect, depth,
                                                  factory_->context,
                                                  [this](SurfaceRedrawArea* done) { removeArea(done); });
  overlay_->visual->AddVisual(area->visual(), TRUE, nullptr);
  pendingAreas_.push_back(area);
  // Listed before its timer starts: an area whose timer cannot be set is
  // removed again at once.
  area->restart();
}

IDCompositionVisual2* RootVisual::getOverlayVisual() { return overlay_ ? overlay_->visual.Get() : nullptr; }

void RootVisual::removeArea(SurfaceRedrawArea* area) {
  auto found = std::find_if(pendingAreas_.begin(), pendingAreas_.end(),
                            [area](const std::shared_ptr<SurfaceRedrawArea>& p) { return p.get() == area; });
  if (found == pendingAreas_.end()) return;
  // Erasing could destroy the area inside its own finish(), so it is held until the commit is
  // done. The destructor's second finish() finds the callback moved out and does not come back
  // here.
  std::shared_ptr<SurfaceRedrawArea> keep = *found;
  if (overlay_) overlay_->visual->RemoveVisual(area->visual());
  pendingAreas_.erase(found);
  commit();
}

}  // namespace DirectComposition
}  // namespace Graphics
}  // namespace Malvor
