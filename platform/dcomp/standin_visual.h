// The stand-in's visual: the properties the compositor reads (offsets,
// transform, clip, opacity, visibility, content) and the ordered list of
// children, bottom first. A visual holds a reference on each child and on
// its content; a child knows its parent without holding it.
#pragma once

#include "platform/dcomp/animation_function.h"
#include "platform/dcomp/dcomp_declarations.h"

#include <vector>

namespace Malvor {
namespace Platform {

// Declared only, since a pointer is all that is needed here; standin_target.h includes this
// header, so including it back would be circular.
class StandInTarget;

// The compositor reads the public fields directly, while callers change them through the COM
// setters, which do the checking. Code writing a field directly skips those checks.
class StandInVisual final : public IDCompositionVisual3, public IStandInObject {
 public:
  static constexpr StandInKind kKind = StandInKind::visual;

  StandInVisual() = default;

  // What the compositor reads.
  AnimatedValue offsetX{0};
  AnimatedValue offsetY{0};
  // Fully opaque until set. Like the offsets it may hold a constant or an animation function, and
  // setting one replaces the other.
  AnimatedValue opacity{1};
  // Identity. The values are _11, _12, _21, _22, _31, _32, with points as row vectors: x' = x *
  // _11 + y * _21 + _31. So {2, 0, 0, 2, 10, 0} takes (3, 4) to (16, 8).
  D2D_MATRIX_3X2_F transform = {1, 0, 0, 1, 0, 0};
  // Says whether clip applies. It is needed because the default clip is an empty rectangle, which
  // would otherwise hide everything.
  bool clipped = false;
  D2D_RECT_F clip = {};
  bool visible = true;
  DCOMPOSITION_BITMAP_INTERPOLATION_MODE interpolation = DCOMPOSITION_BITMAP_INTERPOLATION_MODE_INHERIT;
  DCOMPOSITION_OPACITY_MODE opacityMode = DCOMPOSITION_OPACITY_MODE_INHERIT;
  // Borrowed pointer, null when there is no content; a caller that keeps it must add a reference.
  IStandInObject* content() const { return content_.Get(); }
  // Bottom first, so drawing in list order paints later siblings over earlier ones. The reference
  // is to the live list, and adding or removing visuals invalidates its iterators.
  const std::vector<StandInVisual*>& children() const { return children_; }
  // Null for a target's root as well as for a visual that is not in any tree.
  StandInVisual* parent() const { return parent_; }

  // Kept by the target whose root this visual is.
  StandInTarget* rootOf = nullptr;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return count_.addRef(); }
  // Deletes the visual at zero, which also releases its content and children.
  ULONG STDMETHODCALLTYPE Release() override;
  StandInKind STDMETHODCALLTYPE standInKind() override { return kKind; }

  // IDCompositionVisual
  HRESULT STDMETHODCALLTYPE SetOffsetX(IDCompositionAnimation* animation) override;
  HRESULT STDMETHODCALLTYPE SetOffsetX(float offsetX) override;
  HRESULT STDMETHODCALLTYPE SetOffsetY(IDCompositionAnimation* animation) override;
  HRESULT STDMETHODCALLTYPE SetOffsetY(float offsetY) override;
  HRESULT STDMETHODCALLTYPE SetTransform(IDCompositionTransform* transform) override;
  HRESULT STDMETHODCALLTYPE SetTransform(const D2D_MATRIX_3X2_F& matrix) override;
  HRESULT STDMETHODCALLTYPE SetTransformParent(IDCompositionVisual* visual) override;
  HRESULT STDMETHODCALLTYPE SetEffect(IDCompositionEffect* effect) override;
  HRESULT STDMETHODCALLTYPE SetBitmapInterpolationMode(DCOMPOSITION_BITMAP_INTERPOLATION_MODE mode) override;
  HRESULT STDMETHODCALLTYPE SetBorderMode(DCOMPOSITION_BORDER_MODE mode) override;
  HRESULT STDMETHODCALLTYPE SetClip(IDCompositionClip* clip) override;
  HRESULT STDMETHODCALLTYPE SetClip(const D2D_RECT_F& rect) override;
  HRESULT STDMETHODCALLTYPE SetContent(IUnknown* content) override;
  HRESULT STDMETHODCALLTYPE AddVisual(IDCompositionVisual* visual, BOOL insertAbove,
                                      IDCompositionVisual* referenceVisual) override;
  HRESULT STDMETHODCALLTYPE RemoveVisual(IDCompositionVisual* visual) override;
  HRESULT STDMETHODCALLTYPE RemoveAllVisuals() override;
  HRESULT STDMETHODCALLTYPE SetCompositeMode(DCOMPOSITION_COMPOSITE_MODE mode) override;
  // IDCompositionVisual2
  HRESULT STDMETHODCALLTYPE SetOpacityMode(DCOMPOSITION_OPACITY_MODE mode) override;
  HRESULT STDMETHODCALLTYPE SetBackFaceVisibility(DCOMPOSITION_BACKFACE_VISIBILITY visibility) override;
  // IDCompositionVisualDebug
  HRESULT STDMETHODCALLTYPE EnableHeatMap(const D2D1_COLOR_F& color) override;
  HRESULT STDMETHODCALLTYPE DisableHeatMap() override;
  HRESULT STDMETHODCALLTYPE EnableRedrawRegions() override;
  HRESULT STDMETHODCALLTYPE DisableRedrawRegions() override;
  // IDCompositionVisual3
  HRESULT STDMETHODCALLTYPE SetDepthMode(DCOMPOSITION_DEPTH_MODE mode) override;
  HRESULT STDMETHODCALLTYPE SetOffsetZ(IDCompositionAnimation* animation) override;
  HRESULT STDMETHODCALLTYPE SetOffsetZ(float offsetZ) override;
  HRESULT STDMETHODCALLTYPE SetOpacity(IDCompositionAnimation* animation) override;
  HRESULT STDMETHODCALLTYPE SetOpacity(float opacity) override;
  HRESULT STDMETHODCALLTYPE SetTransform(IDCompositionTransform3D* transform) override;
  HRESULT STDMETHODCALLTYPE SetTransform(const D2D_MATRIX_4X4_F& matrix) override;
  HRESULT STDMETHODCALLTYPE SetVisible(BOOL visible) override;

 private:
  // Private, so that a visual ends only through Release().
  ~StandInVisual();
  HRESULT animate(AnimatedValue& value, IDCompositionAnimation* animation);
  bool isAncestorOf(const StandInVisual* visual) const;

  // Shared by both base interfaces, so a reference taken through one may be released through the
  // other.
  ComReferenceCount count_;
  ComPtr<IStandInObject> content_;
  // Raw pointers, each backed by one reference that AddVisual() takes and removal gives back.
  // Changing the list in any other way would leak a child or leave it dangling.
  std::vector<StandInVisual*> children_;
  // Not counted: a reference upwards would form a cycle with the parent's reference on the child,
  // and neither would ever be freed.
  StandInVisual* parent_ = nullptr;
};

}  // namespace Platform
}  // namespace Malvor
