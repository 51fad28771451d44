/*
 * Draws into composition surfaces and keeps child visuals stacked by z-order. A visual shares
 * ownership of its parent, and commit(), getRoot() and addRedrawArea() climb through parent_ to
 * the root. The parent lists its children as raw pointers, so a child must be removed before it
 * dies. Moves, fades and drawing need a later commit() to show, while setZOrder() commits by
 * itself when it restacks.
 */
#include "graphics/dcomp/visual.h"

#include "graphics/dcomp/root_visual.h"

#include <algorithm>
#include <utility>

namespace Malvor {
namespace Graphics {
namespace DirectComposition {

HRESULT paintSurface(const Layer& layer, const RECT& area, const PaintFunction& paint) {
  ComPtr<ID2D1DeviceContext> context;
  POINT offset = {};
  HRESULT hr = layer->surface->BeginDraw(&area, __uuidof(ID2D1DeviceContext),
                                         reinterpret_cast<void**>(context.GetAddressOf()), &offset);
  if (FAILED(hr)) return hr;
  Geometry::VRect<int32> drawn{area.left, area.top, area.right - area.left, area.bottom - area.top};
  paint(context.Get(), drawn, offset.x, offset.y);
  return layer->surface->EndDraw();
}

bool setLayerOpacity(VisualSurfacePair& layer, float opacity, float duration) {
  if (layer.opacity == opacity) return true;
  ComPtr<IDCompositionVisual3> visual;
  if (FAILED(layer.visual.As(&visual))) return false;
  HRESULT hr;
  if (layer.animation && duration > 0) {
    // Half a cosine wave from the current opacity to the new one.
    float current = layer.opacity;
    float half = (opacity - current) * 0.5f;
    layer.animation->Reset();
    // From opacity 1 to 0.5 in 2 seconds: half is -0.25, the wave is centred on 0.75 and runs at
    // 0.25 Hz. At -90 degrees it starts at 1, and half a period later it reaches 0.5, where End()
    // holds it.
    layer.animation->AddSinusoidal(0, current + half, half, 1.0f / (2.0f * duration), -90.0f);
    hr = layer.animation->End(duration, opacity);
    visual->SetOpacity(layer.animation.Get());
  } else {
    hr = visual->SetOpacity(opacity);
  }
  // Stored while the fade still runs, so asking for the same opacity again returns early and does
  // not restart it.
  layer.opacity = opacity;
  return SUCCEEDED(hr);
}

Visual::Visual(std::shared_ptr<IVisual> parent, Layer layer) : parent_(std::move(parent)), layer_(std::move(layer)) {}

// The cast requires that a parent is a Visual, not some other IVisual.
Visual* Visual::parentVisual() const { return static_cast<Visual*>(parent_.get()); }

bool Visual::setPosition(int32 x, int32 y) {
  if (layer_->x == x && layer_->y == y) return true;
  if (!usableLayer(layer_)) return false;
  layer_->x = x;
  layer_->y = y;
  if (FAILED(layer_->visual->SetOffsetX(float(x)))) return false;
  return SUCCEEDED(layer_->visual->SetOffsetY(float(y)));
}

bool Visual::setOpacity(float opacity, float duration) {
  return usableLayer(layer_) && setLayerOpacity(*layer_, opacity, duration);
}

bool Visual::setZOrder(int32 z) {
  if (zOrder_ == z) return true;
  zOrder_ = z;
  Visual* parent = parentVisual();
  if (!parent || parent->children_.size() == 1) return true;
  // Taken out first, or insertChild() would compare the child with itself and list it twice.
  removeChild(*parent, *this);
  insertChild(*parent, *this);
  parent->commit();
  return true;
}

bool Visual::setSize(int32 width, int32 height) {
  if (layer_->width == width && layer_->height == height) return true;
  // The size is recorded only after Resize() worked, so a failed call can be repeated and is not
  // mistaken for no change.
  if (width < 0 || height < 0 || !usableLayer(layer_) || FAILED(layer_->surface->Resize(UINT(width), UINT(height)))) return false;
  layer_->width = width;
  layer_->height = height;
  return true;
}

bool Visual::paint(const Geometry::VRect<int32>& rect, const PaintFunction& paint) {
  if (!paint || rect.width < 1 || rect.height < 1 || !usableLayer(layer_)) return false;
  // The cast holds because only RootVisual returns itself here; a detached visual gets null.
  auto* root = static_cast<RootVisual*>(getRoot());
  if (!root || !root->devicesReadyOrRecover()) return false;
  RECT area = {rect.x, rect.y, rect.x + rect.width, rect.y + rect.height};
  if (FAILED(paintSurface(layer_, area, paint))) return false;
  addRedrawArea(rect, 0);
  return true;
}

bool Visual::scroll(const Geometry::VRect<int32>& rect, const Geometry::VPoint<int32>& delta) {
  if (!usableLayer(layer_)) return false;
  RECT area = {rect.x, rect.y, rect.x + rect.width, rect.y + rect.height};
  // The same rectangle is source and clip, so pixels pushed past its edge are dropped. The strip
  // uncovered by the move is not repainted here.
  return SUCCEEDED(layer_->surface->Scroll(&area, &area, delta.x, delta.y));
}

bool Visual::commit() { return parent_ ? parent_->commit() : false; }

bool Visual::removeFromParent() {
  Visual* parent = parentVisual();
  if (!parent) return false;
  // Needs the parent alive, and parent_ may be its last owner, so the reset comes after.
  removeChild(*parent, *this);
  parent_.reset();
  return true;
}

IVisual* Visual::getRoot() { return parent_ ? parent_->getRoot() : nullptr; }

void Visual::addRedrawArea(const Geometry::VRect<int32>& rect, uint32 depth) {
  if (!parent_) return;
  // A rectangle at (5, 5) in a child at (30, 40) reaches the parent at (35, 45), one level deeper.
  Geometry::VRect<int32> inParent = rect;
  inParent.x += layer_->x;
  inParent.y += layer_->y;
  parent_->addRedrawArea(inParent, depth + 1);
}

IDCompositionVisual2* Visual::getOverlayVisual() { return nullptr; }

bool Visual::insertChild(Visual& parent, Visual& child) {
  IDCompositionVisual2* reference = parent.getOverlayVisual();
  const Visual* below = nullptr;
  // With siblings at 1, 5 and 3, a child at 2 first finds 5, then 3, and goes right below 3.
  for (const Visual* sibling : parent.children_)
    if (sibling->zOrder_ >= child.zOrder_ && (!below || sibling->zOrder_ < below->zOrder_)) below = sibling;
  if (below) reference = below->layer_->visual.Get();
  parent.children_.push_back(&child);
  if (!parent.layer_->visual || !child.layer_->visual) return false;
  return SUCCEEDED(parent.layer_->visual->AddVisual(child.layer_->visual.Get(), FALSE, reference));
}

void Visual::removeChild(Visual& parent, Visual& child) {
  auto found = std::find(parent.children_.begin(), parent.children_.end(), &child);
  if (found == parent.children_.end()) return;
  // A child without a visual was listed but never added, so only its list entry goes.
  if (parent.layer_->visual && child.layer_->visual) parent.layer_->visual->RemoveVisual(child.layer_->visual.Get());
  parent.children_.erase(found);
}

}  // namespace DirectComposition
}  // namespace Graphics
}  // namespace Malvor
