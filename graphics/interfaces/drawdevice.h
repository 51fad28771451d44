// The drawing interface that every draw device of every back end implements,
// its long-lived variant, and the optional extensions a device may also
// answer (query the device for them; a device that lacks one answers
// E_NOINTERFACE).
//
// Conventions of every slot below:
// - The result is a ResultCode (S_OK on success) unless another type is given.
// - Text is a NUL-terminated UTF-16 string; colours are ColorARGB words.
// - Value records are passed by const reference unless a pointer is named.
// - Interface arguments are borrowed for the call; a device keeps its own
//   reference where it needs one longer.
// - A returned interface marked "new" carries one reference for the caller,
//   who releases it; "borrowed" carries none.
// - Paths, bitmaps, fonts, gradients and batches must come from the same back
//   end as the device; a foreign argument gives E_INVALIDARG (S_FALSE for
//   bitmaps).
// - Numbers no device can draw are refused where they enter the device,
//   before anything changes: a value that is NaN or infinite, or beyond the
//   range of the back end's numbers, makes the slot answer E_INVALIDARG and
//   draw nothing; a state slot (setPenWidth, setLineStyle,
//   concatTransformMatrix, setClip) keeps the state it had. The device stays
//   usable. The range is the float range (about 3.4e38) on the Direct2D
//   devices and the int32 range (-2147483647 to 2147483647) on the GDI and
//   GDI+ devices, which draw in integer device pixels. It holds for
//   coordinates and sizes, for their device positions under the current
//   transform (on GDI and GDI+ also for a drawn path's bounds under the
//   transform or drawPath's matrix), for the six entries of a transform
//   after concatenation and of drawPath's matrix, for pen widths, miter
//   limits, dash offsets and dash lengths, opacities, gradient points and
//   radii. Pen widths and dash lengths below 0 are refused on every device;
//   on GDI and GDI+ so are dash lengths between 0 and 1/16 (GDI+ cuts a
//   dashed line into one piece per dash).
//   Where a device limits the shape to the device range itself, any finite
//   value is drawn: the rectangles of the GDI and GDI+ devices (under a
//   transform without rotation or shear on GDI+), and the lines the GDI
//   device draws itself (aliased, opaque, at most 1 wide).
//   The recording device refuses values that are NaN or infinite, in its
//   slots and in the items of its batches, as every device does
//   (E_INVALIDARG, nothing recorded, nothing passed on to its target); finite values it records as given, and the device a recording
//   is played onto refuses those beyond its own range.
//   A dashed line, line batch, rectangle frame, rectangle batch frame,
//   ellipse outline or path outline on GDI+ (or a line, ellipse or path
//   drawn through GDI+ by the GDI device) with more dashes than GDI+ is
//   given whole is stroked only where it can be seen, with its dashes in the
//   same places: curves are flattened to a device pixel first, as GDI+
//   flattens those it strokes, and each figure's dashes start where GDI+
//   starts them (a closed figure's at its last point, along its closing
//   line first). So is an ellipse or path outline, solid or dashed, whose
//   curves reach more than 16384 device pixels from the target's origin
//   (GDI+ cannot flatten such curves itself); a solid closed figure keeps
//   its joins where it can be seen.
#pragma once

#include "foundation/funknown.h"
#include "graphics/interfaces/forward.h"
#include "graphics/interfaces/geometry.h"
#include "graphics/interfaces/graphicstypes.h"
#include "graphics/interfaces/linestyle.h"

namespace Malvor {
namespace Graphics {

// IPermanentDrawDevice::endDraw's answer when the render target was lost: the
// owner must make a new device.
constexpr ResultCode kRecreateTarget = -42;

// The central drawing interface.
class IDrawDevice : public FUnknown {
 public:
  // Slot 3: a straight line with the current pen (colour, width, line style).
  virtual ResultCode drawLine(const Geometry::VPoint<double>& start, const Geometry::VPoint<double>& end) = 0;
  // Slot 4: the rectangle filled with the brush colour (kDrawFill) and/or
  // framed with the pen (kDrawFrame), fill first.
  virtual ResultCode drawRect(const Geometry::VRect<double>& rect, uint8 drawMode) = 0;
  // Slot 5: the ellipse inscribed in the rectangle; drawMode as for drawRect.
  virtual ResultCode drawEllipse(const Geometry::VRect<double>& rect, uint8 drawMode) = 0;
  // Slot 6: the path, by kDrawFill, kDrawFrame and kDrawEvenOdd.
  // kDrawEvenOdd fills by the even-odd rule on its own, with or without
  // kDrawFill (the gradient slots differ: there it only selects the rule).
  // A matrix, when not null, replaces the device's transform for this call
  // only.
  virtual ResultCode drawPath(IGraphicsPath* path, uint8 drawMode, const Geometry::VTransform<double>* matrix) = 0;
  // Slot 7: text laid out in the rectangle with the font, in the colour,
  // placed by the TextAlignment bits.
  virtual ResultCode drawString(const char16* text, const Geometry::VRect<double>& rect, IFontFace* font,
                                ColorARGB color, uint32 alignment) = 0;
  // Slot 8: the part sourceRect (bitmap pixels) of the bitmap, unscaled, with
  // its top-left corner at destPoint, at constant opacity alpha (0.0 to 1.0).
  virtual ResultCode drawBitmap(IBitmap* bitmap, const Geometry::VRect<double>& sourceRect,
                                const Geometry::VPoint<double>& destPoint, double alpha) = 0;
  // Slot 9: the whole bitmap scaled into destRect at opacity alpha.
  virtual ResultCode drawBitmapStretched(IBitmap* bitmap, const Geometry::VRect<double>& destRect, double alpha) = 0;
  // Slot 10: makes the pixels of the rectangle fully transparent.
  virtual ResultCode clearRect(const Geometry::VRect<double>& rect) = 0;
  // Slot 11: antialiased (true) or aliased (false) edges for later drawing.
  virtual ResultCode setDrawAntialiased(bool on) = 0;
  // Slot 12: colour of frames and lines.
  virtual ResultCode setPenColor(ColorARGB color) = 0;
  // Slot 13: width of frames and lines in user units, from 0 up to the
  // back end's range; E_INVALIDARG otherwise (the pen keeps its width). On
  // Direct2D a pen so thin that its dashes in pen widths would leave the
  // float range (0 among them) dashes as if 1 wide.
  virtual ResultCode setPenWidth(double width) = 0;
  // Slot 14: caps, joins, miter limit and dashes of frames and lines.
  // E_INVALIDARG, the style kept, for a negative dash length or a miter
  // limit, dash offset or dash length beyond the back end's range.
  virtual ResultCode setLineStyle(const LineStyle& style) = 0;
  // Slot 15: colour of fills.
  virtual ResultCode setBrushColor(ColorARGB color) = 0;
  // Slot 16: combines the matrix with the current transform. On the
  // Direct2D, GDI+ and recording devices the matrix acts in the current user
  // space: a point p is drawn where the old transform puts matrix(p). On the
  // GDI device the matrix acts after the old transform: p is drawn at
  // matrix(old(p)). E_INVALIDARG, the transform kept, when an entry of the
  // matrix or of the combined transform is beyond the back end's range.
  virtual ResultCode concatTransformMatrix(const Geometry::VTransform<double>& matrix) = 0;
  // Slot 17: replaces the clip by the rectangle, given in current user space.
  virtual ResultCode setClip(const Geometry::VRect<double>& rect) = 0;
  // Slot 18: pushes the drawing state (pen, brush, line style, transform,
  // clip, antialiasing).
  virtual ResultCode saveGlobalState() = 0;
  // Slot 19: pops the state pushed by the matching saveGlobalState.
  virtual ResultCode restoreGlobalState() = 0;
  // Slot 20: a new line batch suited to this device, or null; count is a
  // capacity hint only.
  virtual IFastLines* createFastLines(uint32 count) = 0;
  // Slot 21: every segment of a batch made by this device, with the pen.
  virtual ResultCode drawFastLines(IFastLines* lines) = 0;
  // Slot 22: a new rectangle batch, or null where the device has none
  // (Direct2D and GDI devices); callers then draw each rectangle with drawRect.
  virtual IFastRects* createFastRects(uint32 count) = 0;
  // Slot 23: every rectangle of the batch, as drawRect would draw it.
  virtual ResultCode drawFastRects(IFastRects* rects, uint8 drawMode) = 0;
  // Slot 24: the font's metrics as this device measures them.
  virtual ResultCode getFontMetrics(IFontFace* font, FontMetrics* out) = 0;
  // Slot 25: the advance width of the text on this device.
  virtual ResultCode getStringWidth(IFontFace* font, const char16* text, double* width) = 0;
  // Slot 26: the size of the text laid out with the font on this device, as a
  // rectangle at (0, 0). Devices that cannot measure answer slots 24 to 26
  // with E_NOTIMPL; IFontFace then measures without the device.
  virtual ResultCode getStringExtent(IFontFace* font, const char16* text, Geometry::VRect<double>* out) = 0;

  MALVOR_DECLARE_IID("{6E727823-3816-41DB-901F-DD227B17F153}");
};

// A long-lived device whose drawing passes its owner brackets (Direct2D
// devices only). Slots 0 to 26 are those of IDrawDevice.
class IPermanentDrawDevice : public IDrawDevice {
 public:
  // Slot 27: starts a drawing pass when the device is driven by its owner,
  // else does nothing.
  virtual void beginDraw() = 0;
  // Slot 28: ends the pass: S_OK when done, S_FALSE when the device is not
  // driven by its owner, kRecreateTarget when the render target is lost.
  virtual ResultCode endDraw() = 0;
  // Slot 29: resizes a window target to the size in pixels (fractions cut
  // off) and asks the whole window to repaint: S_OK. S_FALSE when the size
  // is the target's already or the target is not a window; E_INVALIDARG for
  // a negative size or one beyond the 32-bit pixel range.
  virtual ResultCode resize(const Geometry::VSize<double>& size) = 0;
  // Slot 30: between passes, moves the pixels of the area (in pixels,
  // whatever the transform) by (dx, dy) and asks the window to repaint the
  // strip that was uncovered: S_OK. S_FALSE on a device not driven by its
  // owner; E_NOTIMPL when the pixels cannot be moved (nothing of the area
  // stays visible, the area leaves the target, the platform cannot copy) or
  // the target is not a window (the pixels may have moved all the same).
  virtual ResultCode scroll(const Geometry::VRect<double>& area, int32 dx, int32 dy) = 0;

  MALVOR_DECLARE_IID("{07CE4A20-A127-40EB-AD04-678906D195C9}");
};

// Pattern fills and clipping masks (Direct2D and recording devices).
class IDrawDeviceExt1 : public FUnknown {
 public:
  // Slot 3: fills the rectangle with the bitmap repeated as a pattern whose
  // origin is the rectangle's top-left corner, at opacity alpha. Direct2D
  // devices: E_INVALIDARG for a null bitmap or one of another back end,
  // E_FAIL when the pattern cannot be made.
  virtual ResultCode fillRectWithBitmap(const Geometry::VRect<double>& destRect, IBitmap* bitmap, double alpha) = 0;
  // Slot 4: limits later drawing to the target rectangle, to the alpha of the
  // bitmap placed at the target's origin and/or to the inside of the path
  // (even-odd rule when pathEvenOdd). Either bitmap or path may be null, not
  // both; a target of width and height 0 takes the path's bounds (an empty
  // path has none: the mask then lets nothing through). The mask
  // replaces an earlier mask or clip and lasts until setClip, a restore of a
  // state saved before it, or the end of the pass. Direct2D devices:
  // E_INVALIDARG when both are null, E_FAIL when the bitmap or path is of
  // another back end or the mask cannot be made (an earlier mask or clip
  // may then be gone).
  virtual ResultCode setClippingMask(IBitmap* bitmap, const Geometry::VRect<double>& target, IGraphicsPath* path,
                                     bool pathEvenOdd) = 0;

  MALVOR_DECLARE_IID("{A01208C5-2719-437F-BC3A-4A9783B010EC}");
};

// Transform read-back and high-density bitmaps (Direct2D and recording devices).
class IDrawDeviceExt2 : public FUnknown {
 public:
  // Slot 3: writes the current transform into out.
  virtual ResultCode getTransformMatrix(Geometry::VTransform<double>& out) = 0;
  // Slot 4: as IDrawDevice::drawBitmap for a bitmap whose pixels are
  // scaleFactor times denser than user units: sourceRect and destPoint are in
  // user units, and the bitmap region sourceRect * scaleFactor is drawn into a
  // user-space rectangle of sourceRect's size at destPoint.
  virtual ResultCode drawBitmapExt2(IBitmap* bitmap, double scaleFactor, const Geometry::VRect<double>& sourceRect,
                                    const Geometry::VPoint<double>& destPoint, double alpha) = 0;

  MALVOR_DECLARE_IID("{6504EFB4-120C-4C17-967A-2E4AC69F90AD}");
};

// Gradient paint of paths (Direct2D and recording devices). Both slots paint
// the path (fill and/or frame by drawMode) with the gradient instead of the
// brush or pen colour; a matrix, when not null, maps gradient coordinates into
// user space; the opacity scales the whole gradient. Unlike drawPath,
// kDrawEvenOdd only selects the even-odd rule for kDrawFill: alone it paints
// nothing. E_INVALIDARG for a path or gradient of another back end.
class IDrawDeviceGradient : public FUnknown {
 public:
  // Slot 3: stop position 0 at startPoint, 1 at endPoint.
  virtual ResultCode drawLinearGradient(IGraphicsPath* path, IGradient* gradient,
                                        const Geometry::VPoint<double>& startPoint,
                                        const Geometry::VPoint<double>& endPoint, double opacity,
                                        const Geometry::VTransform<double>* matrix, uint8 drawMode) = 0;
  // Slot 4: a circle of the radius around centerPoint; position 0 lies at
  // innerPoint (the gradient origin), position 1 on the circle.
  virtual ResultCode drawRadialGradient(IGraphicsPath* path, IGradient* gradient,
                                        const Geometry::VPoint<double>& centerPoint, double radius,
                                        const Geometry::VPoint<double>& innerPoint, double opacity,
                                        const Geometry::VTransform<double>* matrix, uint8 drawMode) = 0;

  MALVOR_DECLARE_IID("{A40DCFE2-B4F7-4FCA-B8E1-B99DD8E9C2B0}");
};

// Triangle meshes (Direct2D and recording devices).
class IDrawDeviceMesh : public FUnknown {
 public:
  // Slot 3: triangles filled with the brush colour. count is the number of
  // floats, a non-zero multiple of 6 (x, y of three corners per triangle);
  // any other count, or a corner that is not finite or leaves the float
  // range under the transform (Direct2D), gives E_INVALIDARG and draws
  // nothing.
  virtual ResultCode fillMesh(const float* coordinates, uint32 count) = 0;

  MALVOR_DECLARE_IID("{0D6CCF1D-3B05-4AAB-9FA2-C059C4830669}");
};

// The record of a path drawn once, passed to
// IDrawDeviceOneTimePathDrawing::drawOneTimePath.
struct OneTimePath {
  // Writes the path's figures into the accessor; returns false to cancel.
  using BuildFunction = bool (*)(void* context, IGraphicsPathAccessor* sink);

  uint8 drawMode = 0;                   // DrawMode bits for the path
  Geometry::VTransform<double> matrix;  // the identity means no matrix
  void* context = nullptr;              // handed to build unchanged
  BuildFunction build = nullptr;
};

// Paths built and drawn in one call (Direct2D devices).
class IDrawDeviceOneTimePathDrawing : public FUnknown {
 public:
  // Slot 3: builds a temporary path through the record's build function and
  // draws it as IDrawDevice::drawPath would with the record's drawMode and
  // matrix. S_FALSE, drawing nothing, when the build function returns false.
  virtual ResultCode drawOneTimePath(const OneTimePath* path) = 0;

  MALVOR_DECLARE_IID("{9514BA53-88D7-45E2-A9A1-1A598791EB38}");
};

// Interpolation of stretched bitmaps (Direct2D devices).
class IBitmapInterpolationDrawing : public FUnknown {
 public:
  // Slot 3: 0 nearest neighbour, 1 linear (the default); other values change
  // nothing.
  virtual ResultCode setInterpolationMode(int32 mode) = 0;

  MALVOR_DECLARE_IID("{3DFCB69C-2E70-4F0F-B3D1-F41CE23BFC1A}");
};

// Single-line text at a point (Direct2D and GDI devices; the recording
// device refuses it).
class ITextDevice : public FUnknown {
 public:
  // Slot 3: one line of text whose layout box has its top-left corner at the
  // position.
  virtual ResultCode drawText(const char16* text, const Geometry::VPoint<double>& position, IFontFace* font,
                              ColorARGB color) = 0;
  // Slot 4: whether drawText can draw in that colour (Direct2D: always; GDI:
  // only opaque colours).
  virtual bool canDrawTextColor(ColorARGB color) = 0;

  MALVOR_DECLARE_IID("{B472B5D3-5150-46CA-AC4E-AFB8C35F9F61}");
};

// A device context onto the pixels of the GDI-compatible bitmap device
// (IFactoryDirect2D::createGDIInterOpDrawDevice).
class IGDIInterOpDrawDevice : public FUnknown {
 public:
  // Slot 3: an HDC onto the device's pixels (holding what was drawn so far),
  // or null. The device owns it; it stays valid until the next call that
  // draws or changes the drawing state, the next getDC, or the end of the
  // device, whichever comes first. Do not keep or delete it.
  virtual HDC getDC() = 0;

  MALVOR_DECLARE_IID("{2630D16F-C120-B143-A8B6-D564E470E014}");
};

}  // namespace Graphics
}  // namespace Malvor
