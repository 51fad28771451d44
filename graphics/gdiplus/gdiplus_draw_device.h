// The draw device of the GDI+ back end, on a GDI+ graphics of a window (in
// part double-buffered), a device context or a GDI+ bitmap. The GDI draw
// device also draws through one what GDI cannot (antialiased and
// translucent geometry and text).
#pragma once

#include "foundation/fobject.h"
#include "graphics/gdiplus/gdiplus_back_buffer.h"
#include "graphics/gdiplus/gdiplus_dash_cuts.h"
#include "graphics/gdiplus/gdiplus_native.h"
#include "graphics/interfaces/drawdevice.h"

#include <vector>

namespace Malvor {
namespace Graphics {

// Marks the GDI+ device; no operations, not answered by queries.
class IGdiPlusDrawDevice {};

class GdiPlusDrawDevice : public FObject, public IDrawDevice, public IGdiPlusDrawDevice {
 public:
  MALVOR_FOBJECT_CLASS("GdiPlusDrawDevice")
  MALVOR_FOBJECT_REFCOUNT

  // A device drawing on target, which it owns from then on. With an update
  // rectangle (x, y, width, height) it draws into a back buffer and copies
  // that rectangle to target when it ends. ownedDC, when given, is deleted
  // at the end. Null when out of memory: target is then deleted, ownedDC
  // stays the caller's (so also for createInBounds).
  static IDrawDevice* create(Gdiplus::GpGraphics* target, const int32* updateRect, HDC ownedDC);

  // A device drawing on target over bounds only (device pixels): the origin
  // of user space is bounds' top-left corner and nothing is drawn outside.
  static IDrawDevice* createInBounds(Gdiplus::GpGraphics* target, const Gdiplus::Rect& bounds, HDC ownedDC);

  // Keeps keepAlive (the bitmap under the graphics) until the device ends.
  void holdUntilEnd(FUnknown* keepAlive);

  ResultCode queryInterface(const uint8 iid[16], void** obj) override;

  ResultCode drawLine(const Geometry::VPoint<double>& start, const Geometry::VPoint<double>& end) override;
  ResultCode drawRect(const Geometry::VRect<double>& rect, uint8 drawMode) override;
  ResultCode drawEllipse(const Geometry::VRect<double>& rect, uint8 drawMode) override;
  // E_INVALIDARG for a null path or one of another back end.
  ResultCode drawPath(IGraphicsPath* path, uint8 drawMode, const Geometry::VTransform<double>* matrix) override;
  // E_INVALIDARG for null text or a null or foreign font.
  ResultCode drawString(const char16* text, const Geometry::VRect<double>& rect, IFontFace* font, ColorARGB color,
                        uint32 alignment) override;
  // S_FALSE for a null bitmap or one that is not a GDI+ bitmap.
  ResultCode drawBitmap(IBitmap* bitmap, const Geometry::VRect<double>& sourceRect,
                        const Geometry::VPoint<double>& destPoint, double alpha) override;
  ResultCode drawBitmapStretched(IBitmap* bitmap, const Geometry::VRect<double>& destRect, double alpha) override;
  ResultCode clearRect(const Geometry::VRect<double>& rect) override;
  ResultCode setDrawAntialiased(bool on) override;
  ResultCode setPenColor(ColorARGB color) override;
  ResultCode setPenWidth(double width) override;
  ResultCode setLineStyle(const LineStyle& style) override;
  ResultCode setBrushColor(ColorARGB color) override;
  ResultCode concatTransformMatrix(const Geometry::VTransform<double>& matrix) override;
  ResultCode setClip(const Geometry::VRect<double>& rect) override;
  ResultCode saveGlobalState() override;
  // S_FALSE when nothing was saved.
  ResultCode restoreGlobalState() override;
  IFastLines* createFastLines(uint32 count) override;
  // E_INVALIDARG for a null batch or one this back end did not make.
  ResultCode drawFastLines(IFastLines* lines) override;
  IFastRects* createFastRects(uint32 count) override;
  // E_INVALIDARG for a null batch or one this back end did not make.
  ResultCode drawFastRects(IFastRects* rects, uint8 drawMode) override;
  ResultCode getFontMetrics(IFontFace*, FontMetrics*) override { return E_NOTIMPL; }
  ResultCode getStringWidth(IFontFace*, const char16*, double*) override { return E_NOTIMPL; }
  ResultCode getStringExtent(IFontFace*, const char16*, Geometry::VRect<double>*) override { return E_NOTIMPL; }

  // The graphics everything is drawn on (the back buffer's when
  // double-buffered); lent.
  Gdiplus::GpGraphics* drawingGraphics() const { return drawing ? drawing->get() : nullptr; }

 private:
  struct State {
    Gdiplus::GraphicsState graphicsState;
    double penWidth;
    LineStyle lineStyle;
    Geometry::VTransform<double> transform;
    ColorARGB penColor;
    ColorARGB brushColor;
    bool antialias;
  };

  GdiPlusDrawDevice(Gdiplus::GpGraphics* target, HDC ownedDC);
  ~GdiPlusDrawDevice() override;

  void useBackBuffer(const int32* updateRect);
  void prepareDrawing();
  // The GDI+ world transform: t after the origin offset.
  void applyWorldTransform(const Geometry::VTransform<double>& t);
  // Limits the clip to the device's bounds, when it has some.
  void intersectBounds();
  // Gives the pen the line style's dash offset and lengths, which are in
  // user units, in the pen widths GDI+ measures them in.
  void applyDashes();
  // True with the pen's dash pattern when the pen is dashed.
  bool penDashes(DashPattern& pattern);
  // The world area, under placing, where the pen's strokes can show: the
  // visible clip grown by the pen's reach. False when there is none.
  bool strokeArea(const Geometry::VTransform<double>& placing, Geometry::VRect<double>& area);
  // For a stroke of this world length placed by placing: true when the pen
  // is dashed and the stroke has too many dashes to be drawn whole; then
  // the pen's pattern and the area where the stroke can show.
  bool dashCutsNeeded(double length, const Geometry::VTransform<double>& placing, DashPattern& pattern,
                      Geometry::VRect<double>& area);
  // Strokes the parts of the polyline inside area, each on its own.
  // E_OUTOFMEMORY when the parts cannot be held.
  ResultCode strokeDashedRuns(const Geometry::VPoint<double>* points, size_t count, const DashPattern& pattern,
                              const Geometry::VRect<double>& area);
  // The frames of rects as they are stroked: when dashed with too many
  // dashes to be drawn whole, with the sides outside what can show moved
  // towards it by whole dash periods (see dashedFrameInside).
  void limitDashedFrames(Gdiplus::RectF* rects, size_t count);
  // What placing places on the device's target in its pixels.
  Geometry::VTransform<double> toDevice(const Geometry::VTransform<double>& placing) const;
  // Strokes the outline of a GDI+ path placed by placing (the world
  // transform GDI+ has) in the parts that can show, when the pen is dashed
  // and the outline has too many dashes to be drawn whole, or its curves
  // reach too far out for GDI+ to flatten: true then (answer becomes
  // E_OUTOFMEMORY when the parts cannot be held, and is left as it is
  // otherwise), false when GDI+ is to stroke it whole.
  bool strokeOutlineCut(Gdiplus::GpPath* path, const Geometry::VTransform<double>& placing, ResultCode& answer);
  // Likewise for the ellipse inscribed in rect, under the device transform.
  bool strokeEllipseCut(const Gdiplus::RectF& rect, ResultCode& answer);
  // Strokes a line with the pen, cut to what can show when dashed.
  ResultCode strokeLine(const Geometry::VPoint<double>& start, const Geometry::VPoint<double>& end);
  void drawImageWithAlpha(Gdiplus::GpImage* image, const Gdiplus::Rect& source, const Gdiplus::Rect& dest,
                          double alpha);
  Gdiplus::GpGraphics* g() const { return drawing->get(); }

  IPtr<FUnknown> keepAlive;
  GdiPlusNativeGraphics target;
  GdiPlusBackBufferHolder backBuffer;
  GdiPlusNativeGraphics backGraphics;
  GdiPlusNativeGraphics* drawing;
  int32 updateRect[4] = {0, 0, 0, 0};
  bool hasBounds = false;
  Gdiplus::Rect bounds;
  GdiPlusNativePen pen;
  int32 penWidth = 1;
  LineStyle lineStyle;
  GdiPlusNativeBrush brush;
  ColorARGB penColor = 0xFF000000;
  ColorARGB brushColor = 0xFF000000;
  Geometry::VTransform<double> transform;
  bool antialias = false;
  std::vector<State> savedStates;
  HDC ownedDC;
};

}  // namespace Graphics
}  // namespace Malvor
