// The stand-in's composition surface (virtual or of fixed size). Its pixels
// live in memory; each BeginDraw hands out a Direct2D device context (or the
// DXGI surface) of a scratch bitmap on the rendering device, with the update
// rectangle placed at the returned offset, and EndDraw copies the update
// rectangle back. Drawing outside the update rectangle is thus discarded, as
// on the platform.
#pragma once

#include "platform/dcomp/dcomp_declarations.h"
#include "platform/dcomp/device_core.h"
#include "platform/dcomp/tiled_image.h"

namespace Malvor {
namespace Platform {

class StandInSurface final : public IDCompositionVirtualSurface, public IStandInObject {
 public:
  static constexpr StandInKind kKind = StandInKind::surface;

  // Checks the arguments as the platform does and makes the surface; `out`
  // gets IDCompositionVirtualSurface (virtual) or IDCompositionSurface.
  static HRESULT create(std::shared_ptr<DeviceCore> device, std::shared_ptr<RenderingDevice> rendering, UINT width,
                        UINT height, DXGI_FORMAT format, DXGI_ALPHA_MODE alphaMode, bool isVirtual, void** out);

  const TiledImage& image() const { return image_; }
  bool ignoresAlpha() const { return ignoreAlpha_; }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return count_.addRef(); }
  ULONG STDMETHODCALLTYPE Release() override;
  StandInKind STDMETHODCALLTYPE standInKind() override { return kKind; }

  HRESULT STDMETHODCALLTYPE BeginDraw(const RECT* updateRect, REFIID iid, void** updateObject,
                                      POINT* updateOffset) override;
  HRESULT STDMETHODCALLTYPE EndDraw() override;
  HRESULT STDMETHODCALLTYPE SuspendDraw() override;
  HRESULT STDMETHODCALLTYPE ResumeDraw() override;
  HRESULT STDMETHODCALLTYPE Scroll(const RECT* scrollRect, const RECT* clipRect, int offsetX, int offsetY) override;
  HRESULT STDMETHODCALLTYPE Resize(UINT width, UINT height) override;
  HRESULT STDMETHODCALLTYPE Trim(const RECT* rectangles, UINT count) override;

 private:
  enum class State { idle, drawing, suspended };

  StandInSurface(std::shared_ptr<DeviceCore> device, std::shared_ptr<RenderingDevice> rendering, UINT width,
                 UINT height, bool ignoreAlpha, bool isVirtual);
  ~StandInSurface();
  HRESULT prepareScratch(ID2D1DeviceContext* context, uint32 width, uint32 height);
  HRESULT copyBack();
  bool otherSurfaceDrawing() const { return device_->drawingSurface && device_->drawingSurface != this; }

  ComReferenceCount count_;
  std::shared_ptr<DeviceCore> device_;
  std::shared_ptr<RenderingDevice> rendering_;
  TiledImage image_;
  bool ignoreAlpha_;
  bool virtual_;
  State state_ = State::idle;
  RECT update_{};
  uint32 margin_ = 0;
  ComPtr<ID2D1DeviceContext> context_;  // only while drawing through Direct2D
  ComPtr<ID2D1Bitmap1> scratch_;
  ComPtr<ID2D1Bitmap1> readback_;
  uint32 scratchWidth_ = 0;
  uint32 scratchHeight_ = 0;
};

}  // namespace Platform
}  // namespace Malvor
