#include "graphics/dcomp/surface_redraw_area.h"

#include <algorithm>
#include <utility>

namespace Malvor {
namespace Graphics {
namespace DirectComposition {

namespace {

// Yellow for the root, then red, magenta, cyan and green for deeper visuals.
const D2D1_COLOR_F kDepthColors[] = {{1, 1, 0, 1}, {1, 0, 0, 1}, {1, 0, 1, 1}, {0, 1, 1, 1}, {0, 1, 0, 1}};

constexpr uint32 kFadeMilliseconds = 250;

}  // namespace

SurfaceRedrawArea::SurfaceRedrawArea(IDCompositionDesktopDevice* device, Layer layer,
                                     const Geometry::VRect<int32>& rect, uint32 depth, IContext* context,
                                     RemovalCallback onRemove)
    : layer_(std::move(layer)), onRemove_(std::move(onRemove)), context_(context), rect_(rect) {
  // Composition applies a visual's transform after its offset, so the
  // position goes into the transform with the scale: an offset would be
  // scaled by the rectangle's size.
  layer_->visual->SetTransform(
      D2D1::Matrix3x2F(float(rect.width), 0, 0, float(rect.height), float(rect.x), float(rect.y)));
  layer_->surface->Resize(1, 1);
  const D2D1_COLOR_F& color = kDepthColors[std::min<uint32>(depth, 4)];
  paintSurface(layer_, RECT{0, 0, 1, 1},
               [&color](ID2D1DeviceContext* context, const Geometry::VRect<int32>& drawn, int32 dx, int32 dy) {
                 ComPtr<ID2D1SolidColorBrush> brush;
                 if (FAILED(context->CreateSolidColorBrush(color, &brush))) return;
                 float left = float(drawn.x + dx), top = float(drawn.y + dy);
                 context->FillRectangle(
                     D2D1::RectF(left, top, left + float(drawn.width), top + float(drawn.height)), brush.Get());
               });
  device->CreateAnimation(&animation_);
}

SurfaceRedrawArea::~SurfaceRedrawArea() {
  if (timerId_ != 0 && context_) context_->killTimer(timerId_);
  finish();
}

void SurfaceRedrawArea::restart() {
  ComPtr<IDCompositionVisual3> visual;
  if (animation_ && SUCCEEDED(layer_->visual.As(&visual))) {
    // Linear from 0.8 to 0 in a quarter of a second.
    animation_->Reset();
    animation_->AddCubic(0, 0.8f, -3.2f, 0, 0);
    animation_->End(0.25, 0);
    visual->SetOpacity(animation_.Get());
  }
  if (context_) {
    if (timerId_ != 0) context_->killTimer(timerId_);
    timerId_ = context_->setTimer(kFadeMilliseconds, [this](uint64) {
      timerId_ = 0;
      finish();
    });
  }
  if (timerId_ == 0) finish();
}

void SurfaceRedrawArea::finish() {
  RemovalCallback callback = std::move(onRemove_);
  onRemove_ = nullptr;
  if (callback) callback(this);
}

}  // namespace DirectComposition
}  // namespace Graphics
}  // namespace Malvor
