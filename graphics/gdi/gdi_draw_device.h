// The draw device of the GDI back end, on a window DC (double-buffered when
// it has an update rectangle), on a caller's DC limited to a device
// rectangle, or on a GDI bitmap. GDI draws what it can (aliased, opaque,
// integer geometry); a GDI+ helper device on the same DC draws the rest.
#pragma once

#include "foundation/fobject.h"
#include "graphics/gdi/igdi_bitmap.h"
#include "graphics/interfaces/drawdevice.h"
#include "graphics/interfaces/factory.h"

#include <vector>

namespace Malvor {
namespace Graphics {

class IGdiFontFace;

// Marks the GDI device; no operations, not answered by queries.
class IGdiDrawDevice {};

class GdiDrawDevice : public FObject, public ITextDevice, public IDrawDevice, public IGdiDrawDevice {
 public:
  MALVOR_FOBJECT_CLASS("GdiDrawDevice")
  MALVOR_FOBJECT_REFCOUNT

  // A device drawing on target (a window DC whose owner window gets it back
  // through ReleaseDC at the end, in the state it had, or any DC when owner
  // is null). With an
  // update rectangle it draws into the shared back buffer and copies that
  // rectangle to target when it ends. ownedDC, when given, is deleted at the
  // end. gdiPlus: the GDI+ factory whose fonts translucent text uses (a
  // reference is kept; may be null).
  static IDrawDevice* create(HDC target, HWND owner, const Geometry::VRect<double>* updateRect, HDC ownedDC,
                             IFactory2* gdiPlus);
  // A device drawing into target's DIB, which must exist; the device keeps a
  // reference to target and repairs the alpha of what GDI drew. Null while
  // another device draws on target (GDI gives a DIB to one DC at a time).
  static IDrawDevice* createForBitmap(IGdiBitmap* target, IFactory2* gdiPlus);

  ResultCode queryInterface(const uint8 iid[16], void** obj) override;

  ResultCode drawLine(const Geometry::VPoint<double>& start, const Geometry::VPoint<double>& end) override;
  // S_FALSE when a GDI object cannot be made, or when only a fill was asked
  // for with a transparent brush.
  ResultCode drawRect(const Geometry::VRect<double>& rect, uint8 drawMode) override;
  ResultCode drawEllipse(const Geometry::VRect<double>& rect, uint8 drawMode) override;
  // E_INVALIDARG for a null path or one of another back end.
  ResultCode drawPath(IGraphicsPath* path, uint8 drawMode, const Geometry::VTransform<double>* matrix) override;
  // E_INVALIDARG for null text or a font that is not a GDI font.
  ResultCode drawString(const char16* text, const Geometry::VRect<double>& rect, IFontFace* font, ColorARGB color,
                        uint32 alignment) override;
  // E_INVALIDARG for a bitmap without an HBITMAP interface, S_FALSE when it
  // has no HBITMAP or a device draws on it. Only the part of sourceRect
  // inside the bitmap is drawn. alpha is held to 0..1; E_INVALIDARG for a
  // NaN alpha.
  ResultCode drawBitmap(IBitmap* bitmap, const Geometry::VRect<double>& sourceRect,
                        const Geometry::VPoint<double>& destPoint, double alpha) override;
  // S_FALSE for a bitmap without HBITMAP or one a device draws on. alpha is
  // held to 0..1; E_INVALIDARG for a NaN alpha.
  ResultCode drawBitmapStretched(IBitmap* bitmap, const Geometry::VRect<double>& destRect, double alpha) override;
  ResultCode clearRect(const Geometry::VRect<double>& rect) override;
  ResultCode setDrawAntialiased(bool on) override;
  ResultCode setPenColor(ColorARGB color) override;
  ResultCode setPenWidth(double width) override;
  ResultCode setLineStyle(const LineStyle& style) override;
  ResultCode setBrushColor(ColorARGB color) override;
  // The matrix acts after the current transform: a point p is drawn at
  // matrix(old(p)).
  ResultCode concatTransformMatrix(const Geometry::VTransform<double>& matrix) override;
  // The rectangle's device-pixel bounds under the current transform become
  // the clip.
  ResultCode setClip(const Geometry::VRect<double>& rect) override;
  ResultCode saveGlobalState() override;
  // S_FALSE when nothing was saved.
  ResultCode restoreGlobalState() override;
  IFastLines* createFastLines(uint32 count) override;
  // E_INVALIDARG for a null batch or one no GDI or GDI+ device made.
  ResultCode drawFastLines(IFastLines* lines) override;
  IFastRects* createFastRects(uint32) override { return nullptr; }
  ResultCode drawFastRects(IFastRects*, uint8) override { return S_FALSE; }
  // E_INVALIDARG for a null out or a font that is not a GDI font.
  ResultCode getFontMetrics(IFontFace* font, FontMetrics* out) override;
  ResultCode getStringWidth(IFontFace* font, const char16* text, double* width) override;
  ResultCode getStringExtent(IFontFace* font, const char16* text, Geometry::VRect<double>* out) override;

  ResultCode drawText(const char16* text, const Geometry::VPoint<double>& position, IFontFace* font,
                      ColorARGB color) override;
  bool canDrawTextColor(ColorARGB color) override;

 protected:
  struct State {
    double penWidth = 1.0;
    ColorARGB penColor = 0xFF000000;
    LineStyle lineStyle;
    ColorARGB brushColor = 0;
    bool antialias = false;
    // Device pixels; zero width and height: not clipped.
    Geometry::VRect<double> clip;
    Geometry::VTransform<double> transform;
  };

  GdiDrawDevice(HDC target, HWND owner, HDC ownedDC, IFactory2* gdiPlus);
  ~GdiDrawDevice() override;

  // Selects the clip (device pixels) into the drawing DC, within the clip
  // limit when there is one. An unclipped state removes the clip region when
  // removeWhenNone is set, or selects the limit.
  void applyClip(const Geometry::VRect<double>& deviceClip, bool removeWhenNone);
  void applyWorldTransform();

  HDC drawingDC;
  // Device pixels every clip is kept within (a device on part of a caller's
  // DC); unset for the other devices.
  bool clipLimited = false;
  Geometry::VRect<double> clipLimit;
  // SaveDC's level of the state a window's or caller's DC had before the
  // device, restored at its end; 0 when none was saved.
  int savedTargetState = 0;
  // The DC refused the current transform (it has no inverse) and still
  // holds the one before: GDI must then draw nothing itself.
  bool worldRefused = false;
  HGDIOBJ previousFont = nullptr;
  State current;
  std::vector<State> savedStates;

 private:
  enum HelperNeeds : uint32 { kNeedsPen = 1, kNeedsBrush = 2 };

  // The GDI+ helper for an operation with these needs, created on demand;
  // null when GDI can draw it itself (the helper is then released) or the
  // helper cannot be made.
  IDrawDevice* getGdiPlusHelper(uint32 needs);
  IDrawDevice* makeGdiPlusHelper();
  void releaseGdiPlusHelper() { gdiPlusHelper.reset(); }
  bool selectPen();
  bool selectBrush();
  void releasePen();
  void releaseBrush();
  // The GDI+ face that draws text in the GDI font, made on first use and
  // kept with the font; null when the GDI+ factory has no such family.
  IFontFace* gdiPlusFontFor(IFontFace* font, IGdiFontFace* gdiFont);

  int32 rangeLow() const;
  int32 clipRangeMax() const;
  // Limits the integer line to the range square in device pixels; false
  // when nothing of it remains.
  bool limitLineToRange(POINT line[2]) const;
  // The rectangle as GDI draws it in user space, limited to the range
  // square in device pixels.
  RECT rectInRange(const Geometry::VRect<double>& rect) const;
  // The colour GDI is given for an opaque colour: on a bitmap device opaque
  // black becomes RGB 0, 0, 1 so that the alpha repair finds its pixels.
  ColorARGB gdiColor(ColorARGB color) const;

  // The width GDI inks with the current pen: a pen of width 1 or less
  // (0 included) still draws one pixel wide.
  double inkedPenWidth() const { return current.penWidth >= 1.0 ? current.penWidth : 1.0; }

  // Alpha repair of the target bitmap.
  void addDirtyRect(int32 x, int32 y, int32 width, int32 height);
  // The device-pixel bounds of a user-space rectangle under the current
  // transform, added as dirty.
  void addDirtyBounds(const Geometry::VRect<double>& userRect);
  void addDirtyClip();
  void flushDirtyRect();

  ResultCode blitBitmap(IBitmap* bitmap, const RECT& source, const RECT& dest, double alpha, bool stretch,
                        const Geometry::VRect<double>& userDest);

  HDC targetDC;
  HDC ownedDC;
  HDC memoryDC = nullptr;
  HWND ownerWindow;
  HGDIOBJ previousBitmap = nullptr;
  Geometry::VRect<double> updateRect;
  Geometry::VRect<int32> pendingAlphaRect;
  IPtr<IDrawDevice> gdiPlusHelper;
  IPtr<IGdiBitmap> targetBitmap;
  HBRUSH brush = nullptr;
  IPtr<IGdiBitmap> fillTile;
  HPEN pen = nullptr;
  IPtr<IGdiBitmap> backBuffer;
  IPtr<IFactory2> gdiPlusFactory;
};

// A device on a caller's DC limited to a device rectangle, whose origin is
// the origin of user space.
class GdiDrawDeviceWithDeviceRect : public GdiDrawDevice {
 public:
  // ownedDC (dc or null) is deleted at the end; otherwise dc is handed back
  // in the state it had. Null for a null dc.
  static IDrawDevice* create(HDC dc, const Geometry::VRect<double>& deviceRect, HDC ownedDC, IFactory2* gdiPlus);

  // S_FALSE also when only the device's own starting state is left: the
  // device rectangle's clip and origin stay.
  ResultCode restoreGlobalState() override;

 private:
  GdiDrawDeviceWithDeviceRect(HDC dc, const Geometry::VRect<double>& deviceRect, HDC ownedDC, IFactory2* gdiPlus);
  ~GdiDrawDeviceWithDeviceRect() override;

  Geometry::VPoint<double> origin;
};

}  // namespace Graphics
}  // namespace Malvor
