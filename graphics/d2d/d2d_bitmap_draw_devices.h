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

  // Every slot that reaches the render target gives the context back first.
  ResultCode drawLine(const Geometry::VPoint<double>& start, const Geometry::VPoint<double>& end) override;
  ResultCode drawRect(const Geometry::VRect<double>& rect, uint8 drawMode) override;
  ResultCode drawEllipse(const Geometry::VRect<double>& rect, uint8 drawMode) override;
  ResultCode drawPath(IGraphicsPath* path, uint8 drawMode, const Geometry::VTransform<double>* matrix) override;
  ResultCode drawString(const char16* text, const Geometry::VRect<double>& rect, IFontFace* font, ColorARGB color,
                        uint32 alignment) override;
  ResultCode drawBitmap(IBitmap* bitmap, const Geometry::VRect<double>& sourceRect,
                        const Geometry::VPoint<double>& destPoint, double alpha) override;
  ResultCode drawBitmapStretched(IBitmap* bitmap, const Geometry::VRect<double>& destRect, double alpha) override;
  ResultCode clearRect(const Geometry::VRect<double>& rect) override;
  ResultCode setDrawAntialiased(bool on) override;
  ResultCode setPenColor(ColorARGB color) override;
  ResultCode setBrushColor(ColorARGB color) override;
  ResultCode concatTransformMatrix(const Geometry::VTransform<double>& matrix) override;
  ResultCode setClip(const Geometry::VRect<double>& rect) override;
  ResultCode saveGlobalState() override;
  ResultCode restoreGlobalState() override;
  ResultCode drawFastLines(IFastLines* lines) override;
  void beginDraw() override;
  ResultCode endDraw() override;
  ResultCode resize(const Geometry::VSize<double>& size) override;
  ResultCode scroll(const Geometry::VRect<double>& area, int32 dx, int32 dy) override;
  ResultCode fillRectWithBitmap(const Geometry::VRect<double>& destRect, IBitmap* bitmap, double alpha) override;
  ResultCode setClippingMask(IBitmap* bitmap, const Geometry::VRect<double>& target, IGraphicsPath* path,
                             bool pathEvenOdd) override;
  ResultCode drawBitmapExt2(IBitmap* bitmap, double scaleFactor, const Geometry::VRect<double>& sourceRect,
                            const Geometry::VPoint<double>& destPoint, double alpha) override;
  ResultCode drawLinearGradient(IGraphicsPath* path, IGradient* gradient, const Geometry::VPoint<double>& startPoint,
                                const Geometry::VPoint<double>& endPoint, double opacity,
                                const Geometry::VTransform<double>* matrix, uint8 drawMode) override;
  ResultCode drawRadialGradient(IGraphicsPath* path, IGradient* gradient,
                                const Geometry::VPoint<double>& centerPoint, double radius,
                                const Geometry::VPoint<double>& innerPoint, double opacity,
                                const Geometry::VTransform<double>* matrix, uint8 drawMode) override;
  ResultCode drawText(const char16* text, const Geometry::VPoint<double>& position, IFontFace* font,
                      ColorARGB color) override;
  ResultCode fillMesh(const float* coordinates, uint32 count) override;
  ResultCode drawTexture(ITexture* texture, const Geometry::VRect<double>& sourceRect,
                         const Geometry::VRect<double>& destRect, double alpha, TextureReleaseCallback callback,
                         void* userData) override;
  ResultCode drawOneTimePath(const OneTimePath* path) override;

 protected:
  GDIInterOpDrawDevice() = default;
  ~GDIInterOpDrawDevice() override;

 private:
  void giveBackDC();

  // The target that lent a device context, while it is out.
  ComPtr<ID2D1GdiInteropRenderTarget> lender;
};

}  // namespace Graphics
}  // namespace Malvor
