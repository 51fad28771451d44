/*
 * Stores what callers set on a visual and maintains the tree of visuals. Setters check their
 * argument first and leave the old value alone when they refuse it. In general E_INVALIDARG marks
 * a value that is not acceptable, and E_NOTIMPL a recognised feature this compositor does not
 * draw. AddVisual() and the two remove methods keep each child's parent pointer and reference in
 * step with the children list, and nothing here triggers drawing.
 */
#include "platform/dcomp/standin_visual.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace Malvor {
namespace Platform {

namespace {

bool finite(float v) { return std::isfinite(v); }

}  // namespace

// Children held elsewhere can outlive this visual; removing them clears their parent pointers,
// which would otherwise dangle.
StandInVisual::~StandInVisual() { RemoveAllVisuals(); }

HRESULT StandInVisual::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // The visual interfaces form one inheritance chain, so a single pointer answers for all of them.
  if (iid == __uuidof(IUnknown) || iid == __uuidof(IDCompositionVisual) || iid == __uuidof(IDCompositionVisual2) ||
      iid == __uuidof(IDCompositionVisualDebug) || iid == __uuidof(IDCompositionVisual3))
    return answerInterface(static_cast<IDCompositionVisual3*>(this), out);
  if (iid == __uuidof(IStandInObject)) return answerInterface(static_cast<IStandInObject*>(this), out);
  return E_NOINTERFACE;
}

ULONG StandInVisual::Release() {
  ULONG left = count_.release();
  if (left == 0) delete this;
  return left;
}

// Shared by the animated offset and opacity setters. An animation from which no function can be
// obtained is refused and the value stays as it was.
HRESULT StandInVisual::animate(AnimatedValue& value, IDCompositionAnimation* animation) {
  const AnimationFunction* function = animationFunctionOf(animation);
  if (!function) return E_INVALIDARG;
  value.set(*function);
  return S_OK;
}

HRESULT StandInVisual::SetOffsetX(IDCompositionAnimation* animation) { return animate(offsetX, animation); }
HRESULT StandInVisual::SetOffsetY(IDCompositionAnimation* animation) { return animate(offsetY, animation); }

// Infinity and NaN are refused here because they would spread through any position computed from
// the offset.
HRESULT StandInVisual::SetOffsetX(float value) {
  if (!finite(value)) return E_INVALIDARG;
  offsetX.set(value);
  return S_OK;
}

HRESULT StandInVisual::SetOffsetY(float value) {
  if (!finite(value)) return E_INVALIDARG;
  offsetY.set(value);
  return S_OK;
}

// Transform, clip and effect objects are not made by this compositor, so
// only null (no object) can be set.
HRESULT StandInVisual::SetTransform(IDCompositionTransform* object) {
  if (object) return E_INVALIDARG;
  // Null restores the identity matrix, the same value a new visual starts with.
  transform = {1, 0, 0, 1, 0, 0};
  return S_OK;
}

HRESULT StandInVisual::SetTransform(IDCompositionTransform3D* object) {
  if (object) return E_INVALIDARG;
  transform = {1, 0, 0, 1, 0, 0};
  return S_OK;
}

HRESULT StandInVisual::SetTransform(const D2D_MATRIX_3X2_F& matrix) {
  for (float v : {matrix._11, matrix._12, matrix._21, matrix._22, matrix._31, matrix._32})
    if (!finite(v)) return E_INVALIDARG;
  transform = matrix;
  return S_OK;
}

HRESULT StandInVisual::SetTransform(const D2D_MATRIX_4X4_F& m) {
  // A matrix that keeps z apart from x and y projects onto the plane as the
  // 2-D transform its x and y rows give; anything else needs depth.
  bool planar = m._13 == 0 && m._23 == 0 && m._31 == 0 && m._32 == 0 && m._14 == 0 && m._24 == 0 && m._34 == 0 &&
                m._44 == 1;
  if (!planar) return E_NOTIMPL;
  // The x and y rows and the translation in row 4 survive; z scale and z shift are dropped. A move
  // by (30, 20, 5) has _41 = 30, _42 = 20 and _43 = 5 and becomes {1, 0, 0, 1, 30, 20}. The 2-D
  // overload then checks that the values are finite.
  return SetTransform(D2D_MATRIX_3X2_F{m._11, m._12, m._21, m._22, m._41, m._42});
}

// Null asks for no transform parent, which is already the case, so it succeeds without doing
// anything.
HRESULT StandInVisual::SetTransformParent(IDCompositionVisual* visual) { return visual ? E_NOTIMPL : S_OK; }
HRESULT StandInVisual::SetEffect(IDCompositionEffect* effect) { return effect ? E_INVALIDARG : S_OK; }

HRESULT StandInVisual::SetBitmapInterpolationMode(DCOMPOSITION_BITMAP_INTERPOLATION_MODE mode) {
  if (mode != DCOMPOSITION_BITMAP_INTERPOLATION_MODE_NEAREST_NEIGHBOR &&
      mode != DCOMPOSITION_BITMAP_INTERPOLATION_MODE_LINEAR && mode != DCOMPOSITION_BITMAP_INTERPOLATION_MODE_INHERIT)
    return E_INVALIDARG;
  interpolation = mode;
  return S_OK;
}

HRESULT StandInVisual::SetBorderMode(DCOMPOSITION_BORDER_MODE mode) {
  // Edges are sampled at pixel centres either way; the mode changes nothing
  // this compositor draws.
  if (mode != DCOMPOSITION_BORDER_MODE_SOFT && mode != DCOMPOSITION_BORDER_MODE_HARD &&
      mode != DCOMPOSITION_BORDER_MODE_INHERIT)
    return E_INVALIDARG;
  return S_OK;
}

HRESULT StandInVisual::SetClip(IDCompositionClip* object) {
  if (object) return E_INVALIDARG;
  // Only the flag is cleared; the old rectangle stays in clip and means nothing until a new one is
  // set.
  clipped = false;
  return S_OK;
}

HRESULT StandInVisual::SetClip(const D2D_RECT_F& rect) {
  // Unlike the offsets, infinite edges are accepted, which leaves that side unbounded. Only NaN,
  // which compares false with everything, is refused.
  for (float v : {rect.left, rect.top, rect.right, rect.bottom})
    if (std::isnan(v)) return E_INVALIDARG;
  clip = rect;
  clipped = true;
  return S_OK;
}

// Content must answer for IStandInObject and be a surface or swap chain. A refused object leaves
// the earlier content in place.
HRESULT StandInVisual::SetContent(IUnknown* content) {
  if (!content) {
    content_.Reset();
    return S_OK;
  }
  ComPtr<IStandInObject> own;
  if (FAILED(content->QueryInterface(__uuidof(IStandInObject), reinterpret_cast<void**>(own.GetAddressOf()))))
    return E_INVALIDARG;
  StandInKind kind = own->standInKind();
  if (kind != StandInKind::surface && kind != StandInKind::swapChain) return E_INVALIDARG;
  // Holds a reference, so the content lives at least until it is replaced, cleared or the visual
  // goes.
  content_ = own;
  return S_OK;
}

// Walks up the parent pointers from the given visual, which counts as its own ancestor.
bool StandInVisual::isAncestorOf(const StandInVisual* visual) const {
  for (const StandInVisual* v = visual; v; v = v->parent_)
    if (v == this) return true;
  return false;
}

HRESULT StandInVisual::AddVisual(IDCompositionVisual* visual, BOOL insertAbove, IDCompositionVisual* referenceVisual) {
  StandInVisual* child = standInCast<StandInVisual>(visual);
  // A visual has one place at most: under one parent or as one target's root. The ancestor test
  // prevents cycles: with A over B over C, adding A to C walks C, B, A and is refused, as is
  // adding a visual to itself.
  if (!child || child->parent_ || child->rootOf || child->isAncestorOf(this)) return E_INVALIDARG;
  // Without a reference and with insertAbove false, the child goes to the end of the list, which
  // is the top.
  auto position = children_.end();
  if (referenceVisual) {
    StandInVisual* reference = standInCast<StandInVisual>(referenceVisual);
    position = std::find(children_.begin(), children_.end(), reference);
    if (!reference || position == children_.end()) return E_INVALIDARG;
    // insert() places before the position, so "above" steps one further. For children A, B and
    // reference A, the result is A, new, B; with insertAbove false it is new, A, B.
    if (insertAbove) ++position;
  } else if (insertAbove) {
    // No reference: "above" means above no sibling, so at the bottom.
    position = children_.begin();
  }
  try {
    children_.insert(position, child);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  // Reference and parent are set only once the insertion has succeeded, so running out of memory
  // leaves the child untouched.
  child->AddRef();
  child->parent_ = this;
  return S_OK;
}

HRESULT StandInVisual::RemoveVisual(IDCompositionVisual* visual) {
  StandInVisual* child = standInCast<StandInVisual>(visual);
  auto position = std::find(children_.begin(), children_.end(), child);
  if (!child || position == children_.end()) return E_INVALIDARG;
  children_.erase(position);
  // Cleared before Release, which may delete the child.
  child->parent_ = nullptr;
  child->Release();
  return S_OK;
}

HRESULT StandInVisual::RemoveAllVisuals() {
  std::vector<StandInVisual*> removed;
  // The list is emptied before any child is released, so this visual no longer points at children
  // that a Release may destroy, along with their own subtrees.
  removed.swap(children_);
  for (StandInVisual* child : removed) {
    child->parent_ = nullptr;
    child->Release();
  }
  return S_OK;
}

// Plain source-over is accepted without being stored. Known blend modes that are not drawn get
// E_NOTIMPL, values outside the enumeration E_INVALIDARG.
HRESULT StandInVisual::SetCompositeMode(DCOMPOSITION_COMPOSITE_MODE mode) {
  if (mode == DCOMPOSITION_COMPOSITE_MODE_SOURCE_OVER || mode == DCOMPOSITION_COMPOSITE_MODE_INHERIT) return S_OK;
  return mode == DCOMPOSITION_COMPOSITE_MODE_DESTINATION_INVERT || mode == DCOMPOSITION_COMPOSITE_MODE_MIN_BLEND
             ? E_NOTIMPL
             : E_INVALIDARG;
}

HRESULT StandInVisual::SetOpacityMode(DCOMPOSITION_OPACITY_MODE mode) {
  if (mode != DCOMPOSITION_OPACITY_MODE_LAYER && mode != DCOMPOSITION_OPACITY_MODE_MULTIPLY &&
      mode != DCOMPOSITION_OPACITY_MODE_INHERIT)
    return E_INVALIDARG;
  opacityMode = mode;
  return S_OK;
}

HRESULT StandInVisual::SetBackFaceVisibility(DCOMPOSITION_BACKFACE_VISIBILITY visibility) {
  // Without 3-D transforms no content ever turns its back to the viewer.
  if (visibility != DCOMPOSITION_BACKFACE_VISIBILITY_VISIBLE && visibility != DCOMPOSITION_BACKFACE_VISIBILITY_HIDDEN &&
      visibility != DCOMPOSITION_BACKFACE_VISIBILITY_INHERIT)
    return E_INVALIDARG;
  return S_OK;
}

HRESULT StandInVisual::EnableHeatMap(const D2D1_COLOR_F&) { return E_NOTIMPL; }
HRESULT StandInVisual::DisableHeatMap() { return E_NOTIMPL; }
HRESULT StandInVisual::EnableRedrawRegions() { return E_NOTIMPL; }
HRESULT StandInVisual::DisableRedrawRegions() { return E_NOTIMPL; }

HRESULT StandInVisual::SetDepthMode(DCOMPOSITION_DEPTH_MODE mode) {
  if (mode == DCOMPOSITION_DEPTH_MODE_TREE || mode == DCOMPOSITION_DEPTH_MODE_INHERIT) return S_OK;
  return mode == DCOMPOSITION_DEPTH_MODE_SPATIAL || mode == DCOMPOSITION_DEPTH_MODE_SORTED ? E_NOTIMPL : E_INVALIDARG;
}

// Without perspective, depth offsets move nothing on the screen.
HRESULT StandInVisual::SetOffsetZ(IDCompositionAnimation* animation) {
  // The animation is checked but not kept.
  return animationFunctionOf(animation) ? S_OK : E_INVALIDARG;
}
HRESULT StandInVisual::SetOffsetZ(float offsetZ) { return finite(offsetZ) ? S_OK : E_INVALIDARG; }

HRESULT StandInVisual::SetOpacity(IDCompositionAnimation* animation) { return animate(opacity, animation); }

// Only finiteness is checked; a value outside 0 to 1 is passed on as given.
HRESULT StandInVisual::SetOpacity(float value) {
  if (!finite(value)) return E_INVALIDARG;
  opacity.set(value);
  return S_OK;
}

HRESULT StandInVisual::SetVisible(BOOL value) {
  visible = value != FALSE;
  return S_OK;
}

}  // namespace Platform
}  // namespace Malvor
