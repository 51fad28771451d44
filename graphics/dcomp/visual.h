// The composition visual tree: layers (a composition visual with a virtual
// surface of its own), the visual interface the swap chains drive, and child
// visuals.
#pragma once

#include "foundation/ftypes.h"
#include "graphics/interfaces/geometry.h"
#include "platform/dcomp/dcomp_declarations.h"

#include <d2d1_1.h>
#include <wrl/client.h>

#include <functional>
#include <memory>
#include <vector>

namespace Malvor {
namespace Graphics {
namespace DirectComposition {

template <class T>
using ComPtr = Microsoft::WRL::ComPtr<T>;

// A composition visual showing a virtual surface of its size.
struct VisualSurfacePair {
  ComPtr<IDCompositionVisual2> visual;
  ComPtr<IDCompositionVirtualSurface> surface;
  ComPtr<IDCompositionAnimation> animation;  // child visuals only
  int32 x = 0;  // offset in the parent
  int32 y = 0;
  int32 width = 0;
  int32 height = 0;
  float opacity = 1.0f;
};

using Layer = std::shared_ptr<VisualSurfacePair>;

// False for a layer whose visual or surface could not be made (after a
// failed rebuild): such a visual draws nothing and answers false.
inline bool usableLayer(const Layer& layer) { return layer && layer->visual && layer->surface; }

// Called while a surface is open for drawing: the device context, the
// rectangle being drawn and the offset of its top-left corner in the context.
using PaintFunction = std::function<void(ID2D1DeviceContext* context, const Geometry::VRect<int32>& rect,
                                         int32 offsetX, int32 offsetY)>;

class IVisual {
 public:
  virtual bool setPosition(int32 x, int32 y) = 0;
  // Fades to the opacity over `duration` seconds (0: at once).
  virtual bool setOpacity(float opacity, float duration) = 0;
  virtual bool setZOrder(int32 z) = 0;
  virtual bool setSize(int32 width, int32 height) = 0;
  // Draws the rectangle of the surface at once through `paint`.
  virtual bool paint(const Geometry::VRect<int32>& rect, const PaintFunction& paint) = 0;
  virtual bool scroll(const Geometry::VRect<int32>& rect, const Geometry::VPoint<int32>& delta) = 0;
  // Hands the tree's changes to the composition; false when the commit failed
  // (the devices may have been rebuilt: paint again).
  virtual bool commit() = 0;
  virtual ~IVisual() = default;
  virtual bool removeFromParent() = 0;
  // The root of the tree (borrowed), or null for a visual taken out of it.
  virtual IVisual* getRoot() = 0;
  // Shows the rectangle (in this visual's coordinates) as repainted.
  virtual void addRedrawArea(const Geometry::VRect<int32>& rect, uint32 depth) = 0;
  // The composition visual below which new children go (borrowed), or null.
  virtual IDCompositionVisual2* getOverlayVisual() = 0;
};

// Opens `area` of the layer's surface for Direct2D drawing, calls `paint` and
// ends the drawing; the first failure.
HRESULT paintSurface(const Layer& layer, const RECT& area, const PaintFunction& paint);

// setOpacity of both visual classes, on their layer.
bool setLayerOpacity(VisualSurfacePair& layer, float opacity, float duration);

class RootVisual;

class Visual : public IVisual {
 public:
  Visual(std::shared_ptr<IVisual> parent, Layer layer);

  bool setPosition(int32 x, int32 y) override;
  bool setOpacity(float opacity, float duration) override;
  bool setZOrder(int32 z) override;
  bool setSize(int32 width, int32 height) override;
  bool paint(const Geometry::VRect<int32>& rect, const PaintFunction& paint) override;
  bool scroll(const Geometry::VRect<int32>& rect, const Geometry::VPoint<int32>& delta) override;
  bool commit() override;
  bool removeFromParent() override;
  IVisual* getRoot() override;
  void addRedrawArea(const Geometry::VRect<int32>& rect, uint32 depth) override;
  IDCompositionVisual2* getOverlayVisual() override;

  // Adds the child's layer visual below its lowest sibling whose z-order is
  // not lower than its own (the first in list order among equals; none: below
  // the parent's overlay, or in front) and lists it last.
  static bool insertChild(Visual& parent, Visual& child);
  static void removeChild(Visual& parent, Visual& child);

  const Layer& layer() const { return layer_; }

 protected:
  friend class RootVisual;
  std::shared_ptr<IVisual> parent_;
  Layer layer_;
  std::vector<Visual*> children_;
  int32 zOrder_ = 0;

 private:
  Visual* parentVisual() const;
};

}  // namespace DirectComposition
}  // namespace Graphics
}  // namespace Malvor
