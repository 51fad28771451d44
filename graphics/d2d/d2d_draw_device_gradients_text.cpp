// Gradient paint of paths and text at a point on the Direct2D draw device.
#include "graphics/d2d/d2d_conversions.h"
#include "graphics/d2d/d2d_draw_device.h"
#include "graphics/d2d/d2d_limits.h"
#include "graphics/d2d/pos_text_renderer.h"
#include "graphics/interfaces/font.h"
#include "graphics/interfaces/gradient.h"
#include "graphics/interfaces/path.h"
#include "platform/com_adopt.h"

#include <cwchar>
#include <new>

namespace Malvor {
namespace Graphics {

// ---------------------------------------------------------------------------
// Gradients

ResultCode D2DDrawDevice::paintWithGradient(IGraphicsPath* path, IGradient* gradient, double opacity,
                                            const Geometry::VTransform<double>* matrix, uint8 drawMode,
                                            const GradientBrushMaker& makeBrush) {
  // Both objects must offer the Direct2D interfaces, because the native geometry and the native
  // stop array are read below. A path or gradient of another implementation ends here, before a
  // resource is made on the target.
  QueryPtr<D2DPathGeometry> nativePath(path);
  QueryPtr<D2DGradient> nativeGradient(gradient);
  if (!nativePath || !nativePath->getGeometry() || !nativeGradient) return E_INVALIDARG;
  // Opacity and matrix are narrowed to float for the brush, so they are tested while still
  // doubles. A null matrix is allowed and stands for the default transform.
  if (!isD2DNumber(opacity) || (matrix && !isD2DTransform(*matrix))) return E_INVALIDARG;
  ComPtr<ID2D1Geometry> geometry = nativePath->getGeometry();
  // Unlike drawPath, the even-odd bit only selects the rule here: without
  // the fill bit nothing is filled.
  if (drawMode & kDrawEvenOdd) {
    // Direct2D keeps the fill rule in the geometry and not in the fill call, so another rule needs
    // another geometry. Only the local pointer changes; the path keeps its own.
    ComPtr<ID2D1PathGeometry> evenOdd = makeAlternateFillGeometry(geometry.Get());
    if (!evenOdd) return E_FAIL;
    geometry = evenOdd;
  }
  ComPtr<ID2D1GradientStopCollection> stops;
  // Clamping continues the colour of the first and last stop beyond the ends of the gradient.
  if (FAILED(renderTarget->CreateGradientStopCollection(nativeGradient->getStops(), nativeGradient->getStopCount(),
                                                        D2D1_GAMMA_2_2, D2D1_EXTEND_MODE_CLAMP, &stops)))
    return E_INVALIDARG;
  // The matrix moves the gradient within the shape; the outline itself does not move with it.
  const D2D1_BRUSH_PROPERTIES properties{float(opacity), toD2DMatrix(matrix ? *matrix : Geometry::VTransform<double>())};
  // The linear and radial callers differ only in this callback. They drop the creation result, so
  // a null brush is the one sign of failure.
  ComPtr<ID2D1Brush> brush = makeBrush(properties, stops.Get());
  if (!brush) return E_FAIL;
  const State& state = top();
  // The fill comes before the frame because a stroke is centred on the outline: with a pen width
  // of 4, 2 units lie inside and must cover the fill. With neither bit set nothing is drawn and
  // the result is still S_OK.
  if (drawMode & kDrawFill) renderTarget->FillGeometry(geometry.Get(), brush.Get(), nullptr);
  if (drawMode & kDrawFrame)
    renderTarget->DrawGeometry(geometry.Get(), brush.Get(), state.penWidth, state.strokeStyle.Get());
  return S_OK;
}

ResultCode D2DDrawDevice::drawLinearGradient(IGraphicsPath* path, IGradient* gradient,
                                             const Geometry::VPoint<double>& startPoint,
                                             const Geometry::VPoint<double>& endPoint, double opacity,
                                             const Geometry::VTransform<double>* matrix, uint8 drawMode) {
  beforeTargetUse();
  const Geometry::VTransform<double> gradientSpace;
  if (!isD2DPoint(startPoint, gradientSpace) || !isD2DPoint(endPoint, gradientSpace)) return E_INVALIDARG;
  return paintWithGradient(path, gradient, opacity, matrix, drawMode,
                           [&](const D2D1_BRUSH_PROPERTIES& properties, ID2D1GradientStopCollection* stops) {
                             // Capturing by reference works because paintWithGradient runs the
                             // callback before it returns. From (0,0) to (100,0), a stop at 0.25
                             // lies at x = 25.
                             const D2D1_LINEAR_GRADIENT_BRUSH_PROPERTIES line{toD2DPoint(startPoint),
                                                                               toD2DPoint(endPoint)};
                             ComPtr<ID2D1LinearGradientBrush> brush;
                             renderTarget->CreateLinearGradientBrush(&line, &properties, stops, &brush);
                             return ComPtr<ID2D1Brush>(brush);
                           });
}

ResultCode D2DDrawDevice::drawRadialGradient(IGraphicsPath* path, IGradient* gradient,
                                             const Geometry::VPoint<double>& centerPoint, double radius,
                                             const Geometry::VPoint<double>& innerPoint, double opacity,
                                             const Geometry::VTransform<double>* matrix, uint8 drawMode) {
  beforeTargetUse();
  const Geometry::VTransform<double> gradientSpace;
  // The differences need a test of their own: 3e38 and -3e38 each fit a float, but their distance
  // of 6e38 does not.
  if (!isD2DPoint(centerPoint, gradientSpace) || !isD2DPoint(innerPoint, gradientSpace) || !isD2DNumber(radius) ||
      !isD2DNumber(innerPoint.x - centerPoint.x) || !isD2DNumber(innerPoint.y - centerPoint.y))
    return E_INVALIDARG;
  return paintWithGradient(
      path, gradient, opacity, matrix, drawMode,
      [&](const D2D1_BRUSH_PROPERTIES& properties, ID2D1GradientStopCollection* stops) {
        // Direct2D wants the inner point as an offset from the centre: centre (50,50) and inner
        // point (60,45) give (10,-5).
        const D2D1_RADIAL_GRADIENT_BRUSH_PROPERTIES circle{
            toD2DPoint(centerPoint),
            toD2DPoint(Geometry::VPoint<double>{innerPoint.x - centerPoint.x, innerPoint.y - centerPoint.y}),
            float(radius), float(radius)};
        ComPtr<ID2D1RadialGradientBrush> brush;
        renderTarget->CreateRadialGradientBrush(&circle, &properties, stops, &brush);
        return ComPtr<ID2D1Brush>(brush);
      });
}

// ---------------------------------------------------------------------------
// Text at a point

ResultCode D2DDrawDevice::drawText(const char16* text, const Geometry::VPoint<double>& position, IFontFace* font,
                                   ColorARGB color) {
  beforeTargetUse();
  // The position is tested under the current transform, unlike the gradient points, which are
  // tested under a default one.
  if (!text || !font || !isD2DPoint(position, top().transform)) return E_INVALIDARG;
  QueryPtr<ID2DFontFace> face(font);
  if (!face || !face->getTextFormat()) return E_INVALIDARG;
  setTextColor(color);
  FontMetrics metrics;
  font->getMetrics(&metrics);
  // The box is one line high: ascent 12 and descent 4 give 16.
  const Geometry::VSize<double> box{1000.0, metrics.ascent + metrics.descent};
  ComPtr<IDWriteTextLayout> layout = adoptCom(face->createTextLayout(text, &box));
  if (!layout) return S_FALSE;
  if (font->getStyle() & kFontUnderline) layout->SetUnderline(TRUE, DWRITE_TEXT_RANGE{0, UINT32(std::wcslen(text))});
  // Leading alignment starts left-to-right text at the left edge of the box, so the width of 1000
  // does not shift it from position.x.
  layout->SetTextAlignment(DWRITE_TEXT_ALIGNMENT_LEADING);
  PosTextRenderer* renderer = new (std::nothrow) PosTextRenderer(this, color);
  if (!renderer) return S_FALSE;
  // Draw takes the top left corner of the layout, not a baseline, and calls the renderer back
  // before it returns; the reference held since its creation can then be released.
  layout->Draw(nullptr, renderer, float(position.x), float(position.y));
  renderer->Release();
  return S_OK;
}

}  // namespace Graphics
}  // namespace Malvor
