// Direct2D draw devices that draw into a library bitmap: on the GPU with the
// pixels copied back when the device goes, or in software on the bitmap's
// own pixels, optionally GDI-compatible with a device context onto them.
// Both are made by D2DDrawDevice::createForBitmap.
#pragma once

#include "graphics/d2d/d2d_draw_device.h"

namespace Malvor {
namespace Graphics {

// Renders into a GPU bitmap that is the target of its device context; the
// library bitmap shows the drawing only once the last reference is gone.
class D2DBitmapDrawDevice : public D2DDrawDevice {
 public:
  // A device drawing into source through a new device context on device,
  // its pass begun; null when the context or its target cannot be made.
  static D2DBitmapDrawDevice* create(ID2D1Device* device, ID2DBitmap* source);

 protected:
  D2DBitmapDrawDevice() = default;
  // Ends the pass and copies the GPU pixels into the source bitmap.
  ~D2DBitmapDrawDevice() override;

 private:
  void copyBack();

  ID2D1DeviceContext* context = nullptr;  // the render target itself
  IPtr<ID2DBitmap> source;
  ComPtr<ID2D1Bitmap1> target;
};

// Renders in software on a GDI-compatible target over the bitmap's pixels
// and lends a device context onto them. The context is given back before
// the next call that draws or changes the drawing state, before a new one
// is lent, and before the pass ends, so GDI drawing is never lost.
class GDIInterOpDrawDevice : public FUnknownImpl::ImplementsImpl<D2DDrawDevice, Directly<IGDIInterOpDrawDevice>> {
 public:
  // A device over the GDI-compatible target (a reference of its own), its
  // pass begun.
  static GDIInterOpDrawDevice* create(ID2D1RenderTarget* target);

  // IGDIInterOpDrawDevice
  HDC getDC() override;

 protected:
  GDIInterOpDrawDevice() = default;
  ~GDIInterOpDrawDevice() override;
  void beforeTargetUse() override { giveBackDC(); }

 private:
  void giveBackDC();

  // The target that lent a device context, while it is out.
  ComPtr<ID2D1GdiInteropRenderTarget> lender;
};

}  // namespace Graphics
}  // namespace Malvor
