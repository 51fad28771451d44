/*
 * Draws lines, shapes, paths, text and bitmaps through the flat GDI+ functions, either straight
 * onto a target graphics or onto a back buffer that the destructor copies to the target. Colours,
 * line style and transform are held as fields beside the native pen, brush and graphics, and the
 * setters keep the two in step. Drawing methods first check their numbers against the range GDI+
 * is given. Strokes with too many dashes, or with curves reaching too far out, are then cut to the
 * visible area. A device with bounds shifts its transforms by their origin and intersects its
 * clips with them.
 */
#include "graphics/gdiplus/gdiplus_draw_device.h"

#include "graphics/gdiplus/gdiplus_batches.h"
#include "graphics/gdiplus/gdiplus_fonts.h"
#include "graphics/gdiplus/gdiplus_graphics_path.h"
#include "graphics/gdiplus/gdiplus_limits.h"
#include "graphics/gdiplus/gdiplus_outline_cuts.h"
#include "graphics/gdiplus/igdiplus_bitmap.h"
#include "graphics/gdiplus/gdiplus_snapping.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cwchar>
#include <new>

namespace Malvor {
namespace Graphics {

using namespace Gdiplus;
using namespace Gdiplus::DllExports;

// Drawing starts out aimed at the target; useBackBuffer may redirect it later.
GdiPlusDrawDevice::GdiPlusDrawDevice(GpGraphics* targetGraphics, HDC ownedDC)
    : target(targetGraphics), drawing(&target), ownedDC(ownedDC) {
  // The pen measures in world units, so its width scales with the world transform.
  pen.track(GdipCreatePen1(penColor, 1.0f, UnitWorld, pen.out()));
  GpSolidFill* fill = nullptr;
  brush.track(GdipCreateSolidFill(brushColor, &fill));
  brush.reset(fill);
}

// The finished picture reaches the target only here, when a back buffer is in use. Source and
// destination are the same rectangle, because the buffer shares the target's coordinates.
GdiPlusDrawDevice::~GdiPlusDrawDevice() {
  if (backBuffer) {
    // The back buffer's graphics goes first, so that the image is free to
    // be drawn.
    backGraphics.reset();
    target.track(GdipDrawImagePointRectI(target.get(), backBuffer->image(), updateRect[0], updateRect[1],
                                         updateRect[0], updateRect[1], updateRect[2], updateRect[3], UnitPixel));
  }
  backGraphics.reset();
  // The graphics is deleted before the DC, since a graphics made on a DC must not outlive it.
  target.reset();
  if (ownedDC) DeleteDC(ownedDC);
}

namespace {

// A device that could not be made deletes the graphics it was to own; a DC
// it was to own stays the caller's.
IDrawDevice* dropTarget(GpGraphics* targetGraphics) {
  GdipDeleteGraphics(targetGraphics);
  return nullptr;
}

}  // namespace

// Takes over targetGraphics whether or not it succeeds: on failure dropTarget deletes it and null
// comes back. Without an updateRect the device draws directly on the target.
IDrawDevice* GdiPlusDrawDevice::create(GpGraphics* targetGraphics, const int32* updateRect, HDC ownedDC) {
  auto* device = new (std::nothrow) GdiPlusDrawDevice(targetGraphics, ownedDC);
  if (!device) return dropTarget(targetGraphics);
  // The back buffer has to be chosen before prepareDrawing, which sets its modes on whichever
  // graphics is then being drawn on.
  if (updateRect) device->useBackBuffer(updateRect);
  device->prepareDrawing();
  return static_cast<IDrawDevice*>(device);
}

IDrawDevice* GdiPlusDrawDevice::createInBounds(GpGraphics* targetGraphics, const Rect& bounds, HDC ownedDC) {
  auto* device = new (std::nothrow) GdiPlusDrawDevice(targetGraphics, ownedDC);
  if (!device) return dropTarget(targetGraphics);
  // Both fields must be set before the calls below: applyWorldTransform adds the bounds' origin
  // and intersectBounds does nothing while hasBounds is false.
  device->hasBounds = true;
  device->bounds = bounds;
  device->prepareDrawing();
  device->applyWorldTransform(device->transform);
  // Resetting makes the clip infinite, so that the intersection leaves exactly the bounds.
  device->target.track(GdipResetClip(device->g()));
  device->intersectBounds();
  return static_cast<IDrawDevice*>(device);
}

// One object is held at a time, a later call replacing it. As a member it is let go after the
// destructor's body, so after the picture is copied and the graphics are deleted.
void GdiPlusDrawDevice::holdUntilEnd(FUnknown* object) { keepAlive = IPtr<FUnknown>::share(object); }

// The buffer reaches from the origin to the rectangle's far corner, so drawing needs no offset: a
// rect of 100, 50, 200, 80 asks for 300 by 130. The sums are made in 64 bits and capped, as two
// large int32 values could overflow.
void GdiPlusDrawDevice::useBackBuffer(const int32* rect) {
  std::copy(rect, rect + 4, updateRect);
  const int64 right = int64(rect[0]) + rect[2], bottom = int64(rect[1]) + rect[3];
  GdiPlusBackBufferHolder buffer = acquireGdiPlusBackBuffer(int32(std::min<int64>(right, INT32_MAX)),
                                                            int32(std::min<int64>(bottom, INT32_MAX)), target.get());
  // Without a buffer, or a graphics on it, drawing still points at the target and the device works
  // unbuffered. The members change only after both steps succeed, so the destructor never copies a
  // buffer that was not drawn on.
  if (!buffer) return;
  GpGraphics* onBuffer = nullptr;
  if (target.track(GdipGetImageGraphicsContext(buffer->image(), &onBuffer)) != Ok || !onBuffer) return;
  backBuffer = std::move(buffer);
  backGraphics.reset(onBuffer);
  drawing = &backGraphics;
}

void GdiPlusDrawDevice::prepareDrawing() {
  // These are the starting modes; the pixel offset is the one setDrawAntialiased(false) also sets.
  drawing->track(GdipSetTextRenderingHint(g(), TextRenderingHintClearTypeGridFit));
  drawing->track(GdipSetPixelOffsetMode(g(), PixelOffsetModeNone));
}

ResultCode GdiPlusDrawDevice::queryInterface(const uint8 iid[16], void** obj) {
  if (!queryArgumentsValid(iid, obj)) return E_INVALIDARG;
  if (!fuidBytesEqual(iid, fuidData(IDrawDevice::iid))) return FObject::queryInterface(iid, obj);
  addRef();
  *obj = static_cast<IDrawDevice*>(this);
  return S_OK;
}

// Sets the graphics' world transform without touching the transform field, so callers can place
// one drawing differently and then pass the field to go back. If the matrix can't be made, the
// former world transform stays.
void GdiPlusDrawDevice::applyWorldTransform(const Geometry::VTransform<double>& t) {
  const double ox = hasBounds ? bounds.X : 0, oy = hasBounds ? bounds.Y : 0;
  GpMatrix* matrix = nullptr;
  // GDI+ takes the matrix for row vectors, so yx comes before xy. The bounds' origin is added in
  // device units, after t: a dx of 5 with bounds at 40 gives 45.
  if (drawing->track(GdipCreateMatrix2(REAL(t.xx), REAL(t.yx), REAL(t.xy), REAL(t.yy), REAL(t.dx + ox),
                                       REAL(t.dy + oy), &matrix)) != Ok)
    return;
  drawing->track(GdipSetWorldTransform(g(), matrix));
  GdipDeleteMatrix(matrix);
}

// The bounds are in device units but GDI+ reads a clip rectangle in world units. The world
// transform is therefore reset while the clip is set, and put back from a copy.
void GdiPlusDrawDevice::intersectBounds() {
  if (!hasBounds) return;
  GpMatrix* kept = nullptr;
  if (drawing->track(GdipCreateMatrix(&kept)) != Ok) return;
  drawing->track(GdipGetWorldTransform(g(), kept));
  drawing->track(GdipResetWorldTransform(g()));
  drawing->track(GdipSetClipRectI(g(), bounds.X, bounds.Y, bounds.Width, bounds.Height, CombineModeIntersect));
  drawing->track(GdipSetWorldTransform(g(), kept));
  GdipDeleteMatrix(kept);
}

ResultCode GdiPlusDrawDevice::drawLine(const Geometry::VPoint<double>& start, const Geometry::VPoint<double>& end) {
  if (!isGdiPlusPoint(start, transform) || !isGdiPlusPoint(end, transform)) return E_INVALIDARG;
  // Snapping depends on antialiasing, on whether the line is dashed and on the whole-number pen
  // width; the range was checked on the ends as given.
  const SnappedLine line = snapLineEnds(antialias, lineStyle.dashCount > 0, penWidth, start, end);
  return strokeLine(line.start, line.end);
}

// Reads the dash pattern back from the native pen, in the form the cutting code uses. False means
// solid, or a pen that could not be read; no dash cuts are then made.
bool GdiPlusDrawDevice::penDashes(DashPattern& pattern) {
  // The pen is dashed exactly when the line style is.
  if (lineStyle.dashCount == 0) return false;
  DashStyle style = DashStyleSolid;
  if (pen.track(GdipGetPenDashStyle(pen.get(), &style)) != Ok || style == DashStyleSolid) return false;
  INT count = 0;
  REAL lengths[LineStyle::kMaxDashes];
  REAL width = 0;
  // The count is checked before the array is read, since lengths has room for kMaxDashes entries
  // only.
  if (pen.track(GdipGetPenDashCount(pen.get(), &count)) != Ok || count <= 0 || count > INT(LineStyle::kMaxDashes) ||
      pen.track(GdipGetPenDashArray(pen.get(), lengths, count)) != Ok ||
      pen.track(GdipGetPenWidth(pen.get(), &width)) != Ok)
    return false;
  pattern = {};
  // Dashes are measured in pen widths, a pen thinner than 1 counting as 1.
  pattern.unit = std::max(double(width), 1.0);
  // Gaps count as well as dashes, and entries of 0 are left out of shortest. Lengths 3 and 1 at
  // pen width 2 give unit 2, period 4 and shortest 1: a world period of 8.
  for (INT i = 0; i < count; ++i) {
    pattern.period += lengths[i];
    if (lengths[i] > 0 && (pattern.shortest == 0 || lengths[i] < pattern.shortest)) pattern.shortest = lengths[i];
  }
  return true;
}

// Finds the world rectangle outside which no ink of the stroke can show. GDI+ gives the visible
// bounds under the world transform in force, so placing must be the transform already applied to
// the graphics.
bool GdiPlusDrawDevice::strokeArea(const Geometry::VTransform<double>& placing, Geometry::VRect<double>& area) {
  REAL width = 0, miterLimit = 0;
  if (pen.track(GdipGetPenWidth(pen.get(), &width)) != Ok) return false;
  pen.track(GdipGetPenMiterLimit(pen.get(), &miterLimit));
  RectF visible;
  if (drawing->track(GdipGetVisibleClipBounds(g(), &visible)) != Ok) return false;
  // A device pixel is at most this long in world units; antialiasing reaches
  // a pixel beyond the stroke.
  const double determinant = placing.xx * placing.yy - placing.xy * placing.yx;
  // An upper bound rather than the exact length: a plain scale by 2 gives the root of 8 over 4,
  // about 0.71, where a pixel is 0.5 long. A zero determinant gives no finite value, and the next
  // line refuses it.
  const double pixel =
      std::sqrt(placing.xx * placing.xx + placing.xy * placing.xy + placing.yx * placing.yx + placing.yy * placing.yy) /
      std::fabs(determinant);
  if (!std::isfinite(pixel)) return false;
  // Caps reach less than a width beyond a line's end, miter joins half the
  // width times the limit beyond their corner.
  const double reach = 0.5 * double(width) * std::max(double(miterLimit), 2.0) + 2 * pixel;
  // With pen width 4, miter limit 10 and pixel 1 the reach is 22, so a visible span of 0 to 100
  // becomes one starting at -22 and 144 long.
  area = {visible.X - reach, visible.Y - reach, visible.Width + 2 * reach, visible.Height + 2 * reach};
  return std::isfinite(area.x) && std::isfinite(area.y) && std::isfinite(area.width) && std::isfinite(area.height);
}

// The tests run from left to right, so the clip is only asked for when the dash count calls for
// it. Use pattern and area only after true; false also covers a failed reading, and the stroke is
// then drawn whole.
bool GdiPlusDrawDevice::dashCutsNeeded(double length, const Geometry::VTransform<double>& placing, DashPattern& pattern,
                                       Geometry::VRect<double>& area) {
  return penDashes(pattern) && needsDashCuts(pattern, length) && strokeArea(placing, area);
}

// Strokes each visible part as a polyline of its own, with the pen's dash offset unchanged.
// Cutting is done in doubles, and points are narrowed to REAL only when a part is handed to GDI+.
ResultCode GdiPlusDrawDevice::strokeDashedRuns(const Geometry::VPoint<double>* points, size_t count,
                                                const DashPattern& pattern, const Geometry::VRect<double>& area) {
  try {
    std::vector<GpPointF> run;
    for (const std::vector<Geometry::VPoint<double>>& part : dashedPartsInside(points, count, pattern, area)) {
      run.clear();
      for (const Geometry::VPoint<double>& p : part) run.push_back(toPointF(p));
      // A part has at least two points, because the cutter adds an end point right after each
      // start.
      drawing->track(GdipDrawLines(g(), pen.get(), run.data(), INT(run.size())));
    }
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

// Shared by drawLine and the unconnected batches of drawFastLines, both of which check the ends
// against the GDI+ range first.
ResultCode GdiPlusDrawDevice::strokeLine(const Geometry::VPoint<double>& start, const Geometry::VPoint<double>& end) {
  DashPattern pattern;
  Geometry::VRect<double> area;
  if (dashCutsNeeded(std::hypot(end.x - start.x, end.y - start.y), transform, pattern, area)) {
    const Geometry::VPoint<double> ends[2] = {start, end};
    return strokeDashedRuns(ends, 2, pattern, area);
  }
  drawing->track(GdipDrawLine(g(), pen.get(), REAL(start.x), REAL(start.y), REAL(end.x), REAL(end.y)));
  return S_OK;
}

// The same shift applyWorldTransform makes, as a value for calculations in device units.
Geometry::VTransform<double> GdiPlusDrawDevice::toDevice(const Geometry::VTransform<double>& placing) const {
  Geometry::VTransform<double> placed = placing;
  if (hasBounds) {
    placed.dx += bounds.X;
    placed.dy += bounds.Y;
  }
  return placed;
}

// True means the stroke has been dealt with, even if nothing shows or memory ran out, which answer
// then tells. False means nothing was drawn and the caller must stroke the path whole.
bool GdiPlusDrawDevice::strokeOutlineCut(GpPath* path, const Geometry::VTransform<double>& placing,
                                         ResultCode& answer) {
  INT count = 0;
  if (drawing->track(GdipGetPointCount(path, &count)) != Ok || count <= 0) return false;
  try {
    std::vector<GpPointF> held(static_cast<size_t>(count));
    std::vector<BYTE> types(static_cast<size_t>(count));
    if (drawing->track(GdipGetPathPoints(path, held.data(), count)) != Ok ||
        drawing->track(GdipGetPathTypes(path, types.data(), count)) != Ok)
      return false;
    std::vector<Geometry::VPoint<double>> points(held.size());
    for (size_t i = 0; i < held.size(); ++i) points[i] = {held[i].X, held[i].Y};
    const Outline outline{points.data(), types.data(), points.size()};
    Flattening flattening;
    flattening.toDevice = toDevice(placing);
    // GDI+ does not say how finely it flattens the curves it strokes; to a
    // device pixel is what it was seen to do.
    flattening.flatness = 1;
    DashPattern pattern;
    const bool dashed = penDashes(pattern);
    const bool farOut = curvesReachTooFar(outline, flattening.toDevice);
    // The tests go from cheap to costly: the curves are flattened for their length only when the
    // simple bound already has too many dashes. With a shortest dash of 1, a bound of 50000 stays
    // under the limit of 65536 and ends the matter there. Curves reaching too far out are cut
    // whatever the dashes.
    if (!farOut && (!dashed || !needsDashCuts(pattern, outlineLengthBound(outline)) ||
                    !needsDashCuts(pattern, flattenedOutlineLength(outline, flattening))))
      return false;
    // A solid pen has period 0, which makes the cutter start its parts where they enter the area.
    if (!dashed) pattern = {};
    Geometry::VRect<double> area;
    // Without a visible area in world units the transform is degenerate:
    // nothing of the stroke shows.
    if (!strokeArea(placing, area)) return farOut;
    const OutlineParts parts = dashedOutlinePartsInside(outline, flattening, pattern, area);
    std::vector<GpPointF> run;
    // With dropLast 1 a ring of 5 points goes to GDI+ as a polygon of 4, because GdipDrawPolygon
    // draws the closing side itself and joins it at the corner.
    auto strokeParts = [&](GpPen* with, const std::vector<DashedPart>& cut, size_t dropLast) {
      for (const DashedPart& part : cut) {
        run.clear();
        for (size_t i = 0; i + dropLast < part.size(); ++i) run.push_back(toPointF(part[i]));
        if (dropLast)
          drawing->track(GdipDrawPolygon(g(), with, run.data(), INT(run.size())));
        else
          drawing->track(GdipDrawLines(g(), with, run.data(), INT(run.size())));
      }
    };
    strokeParts(pen.get(), parts.open, 0);
    strokeParts(pen.get(), parts.rings, 1);
    if (parts.closed.empty()) return true;
    // A closed figure has no ends: its dashes all end as dashes do.
    GdiPlusNativePen endless;
    // A clone takes the flat caps, so the device's pen keeps its own for later strokes. Should
    // cloning fail the answer is still true: the other parts are already drawn, and a whole stroke
    // would go over them again.
    if (pen.track(GdipClonePen(pen.get(), endless.out())) != Ok) return true;
    endless.track(GdipSetPenLineCap197819(endless.get(), LineCapFlat, LineCapFlat, DashCapFlat));
    strokeParts(endless.get(), parts.closed, 0);
  } catch (const std::bad_alloc&) {
    // With true returned below, the caller does not try the whole stroke after memory has run out.
    answer = E_OUTOFMEMORY;
  }
  return true;
}

// True and false mean the same as in strokeOutlineCut; on false drawEllipse strokes the ellipse
// natively.
bool GdiPlusDrawDevice::strokeEllipseCut(const RectF& rect, ResultCode& answer) {
  // An ellipse is no longer than the frame of its rectangle, and lies within
  // it.
  DashPattern pattern;
  // A rectangle of 300 by 100 gives a bound of 800. Absolute values keep a negative side from
  // shortening it.
  const bool manyDashes =
      penDashes(pattern) && needsDashCuts(pattern, 2 * (std::fabs(double(rect.Width)) + std::fabs(double(rect.Height))));
  const Geometry::VTransform<double> placed = toDevice(transform);
  bool farOut = false;
  // The corners are tested in device units, bounds included; one corner too far out is enough.
  for (const Geometry::VPoint<double>& corner : {Geometry::VPoint<double>{rect.X, rect.Y},
                                                 Geometry::VPoint<double>{double(rect.X) + rect.Width, rect.Y},
                                                 Geometry::VPoint<double>{rect.X, double(rect.Y) + rect.Height},
                                                 Geometry::VPoint<double>{double(rect.X) + rect.Width,
                                                                          double(rect.Y) + rect.Height}}) {
    farOut |= isBeyondFarthestWholeCurve(placed.transform(corner));
  }
  if (!manyDashes && !farOut) return false;
  GdiPlusNativePath outline;
  if (drawing->track(GdipCreatePath(FillModeAlternate, outline.out())) != Ok ||
      drawing->track(GdipAddPathEllipse(outline.get(), rect.X, rect.Y, rect.Width, rect.Height)) != Ok)
    return false;
  // The tests above are only rough, so strokeOutlineCut measures the outline again and may still
  // leave the ellipse to GDI+.
  return strokeOutlineCut(outline.get(), transform, answer);
}

// Shortens the frames in place, deciding once for the whole batch from the sum of their
// perimeters. One frame of 100000 by 100 is 200200 long: with a shortest dash of 2 that makes
// 100100 dashes, over the limit of 65536.
void GdiPlusDrawDevice::limitDashedFrames(RectF* rects, size_t count) {
  double length = 0;
  for (size_t i = 0; i < count; ++i) length += 2 * (double(rects[i].Width) + double(rects[i].Height));
  DashPattern pattern;
  Geometry::VRect<double> area;
  if (!dashCutsNeeded(length, transform, pattern, area)) return;
  for (size_t i = 0; i < count; ++i) rects[i] = toRectF(dashedFrameInside(toVRect(rects[i]), pattern, area));
}

ResultCode GdiPlusDrawDevice::drawRect(const Geometry::VRect<double>& rect, uint8 drawMode) {
  // Besides the rectangle being finite, what is checked is what GDI+ gets: a
  // rectangle limited to the device range may have been of any finite size.
  if (!std::isfinite(rect.x) || !std::isfinite(rect.y) || !std::isfinite(rect.width) || !std::isfinite(rect.height))
    return E_INVALIDARG;
  // Antialiased rectangles keep their fractions and are only limited; the others are snapped under
  // the current transform.
  RectF r = antialias ? limitRect(rect, transform) : snapRect(rect, transform);
  if (!isGdiPlusRect(toVRect(r), transform)) return E_INVALIDARG;
  // The fill must come before the frame, both to lie under it and because limitDashedFrames
  // changes r, which would shrink the filled area.
  if (drawMode & kDrawFill) drawing->track(GdipFillRectangle(g(), brush.get(), r.X, r.Y, r.Width, r.Height));
  if (drawMode & kDrawFrame) {
    limitDashedFrames(&r, 1);
    drawing->track(GdipDrawRectangle(g(), pen.get(), r.X, r.Y, r.Width, r.Height));
  }
  return S_OK;
}

ResultCode GdiPlusDrawDevice::drawEllipse(const Geometry::VRect<double>& rect, uint8 drawMode) {
  if (!isGdiPlusRect(rect, transform)) return E_INVALIDARG;
  // Only the origin is snapped here, unlike in drawRect.
  RectF r = antialias ? toRectF(rect) : snapRectOrigin(rect);
  if (drawMode & kDrawFill) drawing->track(GdipFillEllipse(g(), brush.get(), r.X, r.Y, r.Width, r.Height));
  ResultCode answer = S_OK;
  // The native ellipse is drawn only when strokeEllipseCut has drawn nothing; otherwise answer
  // carries its result.
  if ((drawMode & kDrawFrame) && !strokeEllipseCut(r, answer))
    drawing->track(GdipDrawEllipse(g(), pen.get(), r.X, r.Y, r.Width, r.Height));
  return answer;
}

// A matrix given here replaces the device's transform for this one path; it is not combined with
// it. Paths that offer no native GDI+ path are refused.
ResultCode GdiPlusDrawDevice::drawPath(IGraphicsPath* path, uint8 drawMode, const Geometry::VTransform<double>* matrix) {
  if (!path) return E_INVALIDARG;
  QueryPtr<IGdiPlusGraphicsPath> gdiPlusPath(path);
  GdiPlusNativePath* native = gdiPlusPath ? gdiPlusPath->getGdiplusPath() : nullptr;
  if (!native) return E_INVALIDARG;
  const Geometry::VTransform<double>& placing = matrix ? *matrix : transform;
  if (!isGdiPlusTransform(placing)) return E_INVALIDARG;
  Geometry::VRect<double> bounds;
  // A path that has no bounds to give counts as drawn.
  if (path->getBounds(bounds) != S_OK) return S_OK;
  if (!isGdiPlusRect(bounds, placing)) return E_INVALIDARG;
  // This waits until all checks have passed, so that no early return leaves the matrix in force.
  // It must precede the stroke, because strokeArea reads the visible area under it.
  if (matrix) applyWorldTransform(*matrix);
  // GDI+ fills by the path's own fill mode unless the even-odd rule is asked
  // for, which fills on its own as on the other back ends.
  if (drawMode & kDrawEvenOdd) {
    // The path belongs to the caller, so its own fill mode is kept and put back after the even-odd
    // fill.
    FillMode own = FillModeWinding;
    native->track(GdipGetPathFillMode(native->get(), &own));
    native->track(GdipSetPathFillMode(native->get(), FillModeAlternate));
    drawing->track(GdipFillPath(g(), brush.get(), native->get()));
    native->track(GdipSetPathFillMode(native->get(), own));
  } else if (drawMode & kDrawFill) {
    drawing->track(GdipFillPath(g(), brush.get(), native->get()));
  }
  ResultCode answer = S_OK;
  if ((drawMode & kDrawFrame) && !strokeOutlineCut(native->get(), placing, answer))
    drawing->track(GdipDrawPath(g(), pen.get(), native->get()));
  if (matrix) applyWorldTransform(transform);
  return answer;
}

// Draws one text placed against rect by its alignment flags. The rectangle only positions the
// text: it neither wraps nor clips it.
ResultCode GdiPlusDrawDevice::drawString(const char16* text, const Geometry::VRect<double>& rect, IFontFace* font,
                                         ColorARGB color, uint32 alignment) {
  if (!text || !font) return E_INVALIDARG;
  QueryPtr<IFontFace> face(font);
  QueryPtr<IGdiPlusFontFace> gdiPlusFace(font);
  GdiPlusNativeFont* native = gdiPlusFace ? gdiPlusFace->getGdiplusFont() : nullptr;
  if (!face || !native || !native->get()) return E_INVALIDARG;
  if (!isGdiPlusRect(rect, transform)) return E_INVALIDARG;

  GdiPlusNativeBrush textBrush;
  GpSolidFill* fill = nullptr;
  textBrush.track(GdipCreateSolidFill(color, &fill));
  textBrush.reset(fill);
  GpStringFormat* format = nullptr;
  // The typographic format leaves out the extra space GDI+ otherwise puts around text, which would
  // shift the aligned edges.
  drawing->track(GdipStringFormatGetGenericTypographic(&format));
  const INT length = INT(std::wcslen(text));

  double x = rect.x;
  // Left wins over right, and neither flag means centred. In a rect at 10 and 100 wide, a text 40
  // wide starts at 69.5 when right-aligned and at 40 when centred. If measuring fails it stays at
  // the left edge.
  if (!(alignment & kAlignLeft)) {
    // A layout rectangle of zero size sets no limit, so the text is measured at its full width.
    RectF layout(0, 0, 0, 0), box;
    if (drawing->track(GdipMeasureString(g(), text, length, native->get(), &layout, format, &box, nullptr,
                                         nullptr)) == Ok) {
      const double w = box.Width;
      x = (alignment & kAlignRight) ? rect.x + rect.width - (w + 0.5) : rect.x + (rect.width - w) * 0.5;
    }
  }
  double y = rect.y;
  if (!(alignment & kAlignTop)) {
    FontMetrics metrics;
    face->getMetrics(&metrics);
    // Both metrics are rounded up on their own: an ascent of 10.2 and a descent of 2.3 give 14,
    // and centred in a height of 20 the text starts 3 below the top.
    const double h = std::ceil(metrics.descent) + std::ceil(metrics.ascent);
    y = (alignment & kAlignBottom) ? rect.y + rect.height - h : rect.y + (rect.height - h) * 0.5;
  }
  RectF at(REAL(x), REAL(y), 0, 0);
  drawing->track(GdipDrawString(g(), text, length, native->get(), &at, format, textBrush.get()));
  if (format) GdipDeleteStringFormat(format);
  return S_OK;
}

// Callers refuse an alpha that is not finite beforehand, because clamping would let a NaN through.
// A fully opaque image is drawn without attributes.
void GdiPlusDrawDevice::drawImageWithAlpha(GpImage* image, const Rect& source, const Rect& dest, double alpha) {
  GpImageAttributes* attributes = nullptr;
  alpha = std::clamp(alpha, 0.0, 1.0);
  if (alpha < 1.0 && drawing->track(GdipCreateImageAttributes(&attributes)) == Ok) {
    ColorMatrix matrix = {};
    // The identity matrix keeps the colours; the entry at 3, 3 then scales alpha, so at 0.5 a
    // pixel alpha of 200 becomes 100.
    for (int i = 0; i < 5; ++i) matrix.m[i][i] = 1.0f;
    matrix.m[3][3] = REAL(alpha);
    drawing->track(GdipSetImageAttributesColorMatrix(attributes, ColorAdjustTypeBitmap, TRUE, &matrix, nullptr,
                                                     ColorMatrixFlagsDefault));
  }
  drawing->track(GdipDrawImageRectRectI(g(), image, dest.X, dest.Y, dest.Width, dest.Height, source.X, source.Y,
                                        source.Width, source.Height, UnitPixel, attributes, nullptr, nullptr));
  if (attributes) GdipDisposeImageAttributes(attributes);
}

namespace {

// The GDI+ image of a bitmap of this back end; null for anything else.
GpImage* gdiPlusImageOf(IBitmap* bitmap) {
  if (!bitmap) return nullptr;
  QueryPtr<IGdiPlusBitmap> gdiPlusBitmap(bitmap);
  GdiPlusNativeBitmap* native = gdiPlusBitmap ? gdiPlusBitmap->getGdiplusBitmap() : nullptr;
  return native ? native->image() : nullptr;
}

}  // namespace

ResultCode GdiPlusDrawDevice::drawBitmap(IBitmap* bitmap, const Geometry::VRect<double>& sourceRect,
                                         const Geometry::VPoint<double>& destPoint, double alpha) {
  GpImage* image = gdiPlusImageOf(bitmap);
  // A null bitmap, or one from another back end, is answered with S_FALSE and draws nothing.
  if (!image) return S_FALSE;
  // The source lies in image pixels, so it is checked against the identity transform; the
  // destination is checked under the device's.
  if (!std::isfinite(alpha) || !isGdiPlusRect(sourceRect, Geometry::VTransform<double>()) ||
      !isGdiPlusRect({destPoint.x, destPoint.y, sourceRect.width, sourceRect.height}, transform))
    return E_INVALIDARG;
  Rect source = toRect(sourceRect);
  // The destination takes the source's whole-number size, so only the world transform can scale
  // the image.
  Rect dest(truncToInt(destPoint.x), truncToInt(destPoint.y), source.Width, source.Height);
  drawImageWithAlpha(image, source, dest, alpha);
  return S_OK;
}

ResultCode GdiPlusDrawDevice::drawBitmapStretched(IBitmap* bitmap, const Geometry::VRect<double>& destRect,
                                                  double alpha) {
  GpImage* image = gdiPlusImageOf(bitmap);
  if (!image) return S_FALSE;
  if (!std::isfinite(alpha) || !isGdiPlusRect(destRect, transform)) return E_INVALIDARG;
  REAL width = 0, height = 0;
  drawing->track(GdipGetImageDimension(image, &width, &height));
  Rect source(0, 0, truncToInt(width), truncToInt(height));
  Rect dest = toRect(destRect);
  // Enlarged, GDI+ blends the outer pixels with what lies beyond the
  // edge: the edge pixels are left out, where at least one stays inside.
  if (source.Width < dest.Width && source.Width >= 3) {
    // An image 16 wide drawn 64 wide is read from pixel 1 for 14 pixels. One only 2 wide is used
    // whole, as nothing would be left of it. Width and height are judged separately.
    source.X = 1;
    source.Width -= 2;
  }
  if (source.Height < dest.Height && source.Height >= 3) {
    source.Y = 1;
    source.Height -= 2;
  }
  drawing->track(GdipSetInterpolationMode(g(), InterpolationModeDefault));
  drawImageWithAlpha(image, source, dest, alpha);
  return S_OK;
}

// Makes the rectangle transparent, whatever clip is set, but never beyond the device's bounds.
ResultCode GdiPlusDrawDevice::clearRect(const Geometry::VRect<double>& rect) {
  if (!isGdiPlusRect(rect, transform)) return E_INVALIDARG;
  const bool transformed = !transform.isIdentity();
  if (transformed) {
    // The translation is cut to whole units for the clearing, 10.6 becoming 10, so that a fraction
    // in it does not shift the rectangle off the pixel grid.
    Geometry::VTransform<double> whole = transform;
    whole.dx = std::trunc(whole.dx);
    whole.dy = std::trunc(whole.dy);
    applyWorldTransform(whole);
  }
  GpRegion* kept = nullptr;
  drawing->track(GdipCreateRegion(&kept));
  // GDI+ hands out the clip in world units, so it is read and put back under the same temporary
  // transform. Restoring the device's transform first would move the clip.
  if (kept) drawing->track(GdipGetClip(g(), kept));
  Rect r = toRect(rect);
  drawing->track(GdipSetClipRectI(g(), r.X, r.Y, r.Width, r.Height, CombineModeReplace));
  intersectBounds();
  // Clearing fills the clip region and overwrites pixels instead of blending, which is what lets
  // colour 0 erase them.
  drawing->track(GdipGraphicsClear(g(), 0));
  if (kept) {
    drawing->track(GdipSetClipRegion(g(), kept, CombineModeReplace));
    GdipDeleteRegion(kept);
  }
  if (transformed) applyWorldTransform(transform);
  drawing->track(GdipFlush(g(), FlushIntentionFlush));
  return S_OK;
}

// Smoothing and pixel offset change together. The antialias field must follow them, since the
// drawing methods choose their snapping by it.
ResultCode GdiPlusDrawDevice::setDrawAntialiased(bool on) {
  drawing->track(GdipSetSmoothingMode(g(), on ? SmoothingModeAntiAlias : SmoothingModeNone));
  drawing->track(GdipSetPixelOffsetMode(g(), on ? PixelOffsetModeHalf : PixelOffsetModeNone));
  antialias = on;
  return S_OK;
}

ResultCode GdiPlusDrawDevice::setPenColor(ColorARGB color) {
  penColor = color;
  pen.track(GdipSetPenColor(pen.get(), color));
  pen.track(GdipSetPenMode(pen.get(), PenAlignmentCenter));
  return S_OK;
}

// The field keeps the width cut to a whole number for snapping, while the native pen gets the
// exact one: 2.7 is stored as 2 and drawn as 2.7.
ResultCode GdiPlusDrawDevice::setPenWidth(double width) {
  if (!isGdiPlusPenWidth(width)) return E_INVALIDARG;
  penWidth = truncToInt(width);
  pen.track(GdipSetPenWidth(pen.get(), REAL(width)));
  // The pen holds its dashes in multiples of its width, so a new width would stretch them unless
  // they are worked out again.
  if (lineStyle.dashCount > 0) applyDashes();
  pen.track(GdipSetPenMode(pen.get(), PenAlignmentCenter));
  return S_OK;
}

// Turns the line style's dash lengths into the pen widths GDI+ expects. Lengths 6 and 2 on a pen 2
// wide become 3 and 1. It reads lineStyle and the native pen's width, so both must be up to date
// when it is called.
void GdiPlusDrawDevice::applyDashes() {
  REAL width = 1.0f;
  pen.track(GdipGetPenWidth(pen.get(), &width));
  // A pen without width still inks one pixel; so does one so thin that the
  // dashes in its widths would leave the range GDI+ is given numbers in.
  const uint32 dashes = std::min<uint32>(lineStyle.dashCount, LineStyle::kMaxDashes);
  bool inWidths = width > 0 && isGdiPlusNumber(lineStyle.dashOffset / width);
  // One length out of range switches the whole pattern to units of 1, so that the dashes keep
  // their proportions to each other and to the offset.
  for (uint32 i = 0; i < dashes && inWidths; ++i) inWidths = isGdiPlusNumber(lineStyle.dashLengths[i] / width);
  const double unit = inWidths ? double(width) : 1.0;
  pen.track(GdipSetPenDashOffset(pen.get(), REAL(lineStyle.dashOffset / unit)));
  if (dashes == 0) {
    pen.track(GdipSetPenDashStyle(pen.get(), DashStyleSolid));
    return;
  }
  REAL lengths[LineStyle::kMaxDashes];
  for (uint32 i = 0; i < dashes; ++i) lengths[i] = REAL(lineStyle.dashLengths[i] / unit);
  // Setting an array also makes the pen's dash style custom, which is how penDashes tells it from
  // a solid pen.
  pen.track(GdipSetPenDashArray(pen.get(), lengths, INT(dashes)));
}

ResultCode GdiPlusDrawDevice::setLineStyle(const LineStyle& style) {
  // An equal style ends here without touching the pen, so setPenWidth has to renew the dashes
  // itself.
  if (style == lineStyle) return S_OK;
  if (!isGdiPlusLineStyle(style)) return E_INVALIDARG;
  // Stored before applyDashes runs, which takes the dashes from this field.
  lineStyle = style;
  // Any cap other than round or square counts as flat, and any join other than round or bevel as
  // miter. Dashes within the line end flat whatever the cap.
  GpLineCap cap = style.cap == LineStyle::kCapRound    ? LineCapRound
                  : style.cap == LineStyle::kCapSquare ? LineCapSquare
                                                       : LineCapFlat;
  pen.track(GdipSetPenLineCap197819(pen.get(), cap, cap, DashCapFlat));
  GpLineJoin join = style.join == LineStyle::kJoinRound   ? LineJoinRound
                    : style.join == LineStyle::kJoinBevel ? LineJoinBevel
                                                          : LineJoinMiter;
  pen.track(GdipSetPenLineJoin(pen.get(), join));
  pen.track(GdipSetPenMiterLimit(pen.get(), REAL(style.miterLimit)));
  applyDashes();
  pen.track(GdipSetPenMode(pen.get(), PenAlignmentCenter));
  return S_OK;
}

ResultCode GdiPlusDrawDevice::setBrushColor(ColorARGB color) {
  brushColor = color;
  // The cast holds because the constructor made this brush as a solid fill.
  brush.track(GdipSetSolidFillColor(static_cast<GpSolidFill*>(brush.get()), color));
  return S_OK;
}

ResultCode GdiPlusDrawDevice::concatTransformMatrix(const Geometry::VTransform<double>& m) {
  if (!isGdiPlusTransform(m)) return E_INVALIDARG;
  // The result is checked as well as m, since two matrices within range can combine into one
  // outside it. The field and the graphics change only after both checks.
  const Geometry::VTransform<double> combined = transform.after(m);
  if (!isGdiPlusTransform(combined)) return E_INVALIDARG;
  transform = combined;
  applyWorldTransform(transform);
  return S_OK;
}

ResultCode GdiPlusDrawDevice::setClip(const Geometry::VRect<double>& rect) {
  if (!isGdiPlusRect(rect, transform)) return E_INVALIDARG;
  Rect r = toRect(rect);
  drawing->track(GdipSetClipRectI(g(), r.X, r.Y, r.Width, r.Height, CombineModeReplace));
  // Replacing the clip also drops the limit to the bounds, so it has to be applied again.
  intersectBounds();
  return S_OK;
}

// Saves the graphics' own state together with the pen, brush and transform values that GDI+ does
// not keep with it. Saves nest, and restoreGlobalState takes back the latest one first.
ResultCode GdiPlusDrawDevice::saveGlobalState() {
  State state{};
  drawing->track(GdipSaveGraphics(g(), &state.graphicsState));
  REAL width = 1.0f;
  // The exact width comes from the pen, as the penWidth field has lost its fraction.
  pen.track(GdipGetPenWidth(pen.get(), &width));
  state.penWidth = width;
  state.lineStyle = lineStyle;
  state.transform = transform;
  state.penColor = penColor;
  state.brushColor = brushColor;
  state.antialias = antialias;
  try {
    savedStates.push_back(state);
  } catch (const std::bad_alloc&) {
    // Undoes the GDI+ save, so that the graphics' states and savedStates stay paired.
    drawing->track(GdipRestoreGraphics(g(), state.graphicsState));
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

ResultCode GdiPlusDrawDevice::restoreGlobalState() {
  if (savedStates.empty()) return S_FALSE;
  const State state = savedStates.back();
  savedStates.pop_back();
  // Clip, world transform and rendering modes come back with the graphics.
  drawing->track(GdipRestoreGraphics(g(), state.graphicsState));
  // The setters bring fields and native objects back together. The width goes first, so that a
  // changed line style works out its dashes from the restored width.
  setPenWidth(state.penWidth);
  setLineStyle(state.lineStyle);
  // The field alone is set, as the graphics already has the matching world transform back.
  transform = state.transform;
  setPenColor(state.penColor);
  setBrushColor(state.brushColor);
  setDrawAntialiased(state.antialias);
  return S_OK;
}

// The batch is given the antialiasing and pen width in force now. Null comes back when memory runs
// out.
IFastLines* GdiPlusDrawDevice::createFastLines(uint32) {
  return static_cast<IFastLines*>(new (std::nothrow) GdiPlusFastLines(antialias, penWidth));
}

ResultCode GdiPlusDrawDevice::drawFastLines(IFastLines* lines) {
  GdiPlusFastLines* batch = objectCast<GdiPlusFastLines>(lines);
  if (!batch) return E_INVALIDARG;
  const std::vector<GpPointF>& points = batch->points();
  if (points.empty()) return S_OK;
  // All points are checked before the first line is drawn, so a refused batch leaves no partial
  // drawing.
  for (const GpPointF& p : points)
    if (!isGdiPlusPoint({p.X, p.Y}, transform)) return E_INVALIDARG;
  if (!batch->isConnected()) {
    ResultCode result = S_OK;
    // Points are taken in pairs, and an odd one at the end is ignored: 5 points give 2 lines. A
    // failed line does not stop the rest; the last failure is returned.
    for (size_t i = 0; i + 1 < points.size(); i += 2) {
      const ResultCode drawn = strokeLine({points[i].X, points[i].Y}, {points[i + 1].X, points[i + 1].Y});
      if (drawn != S_OK) result = drawn;
    }
    return result;
  }
  // Dashes run on around the corners of a connected line, so its full length decides about
  // cutting.
  double length = 0;
  for (size_t i = 0; i + 1 < points.size(); ++i)
    length += std::hypot(double(points[i + 1].X) - points[i].X, double(points[i + 1].Y) - points[i].Y);
  DashPattern pattern;
  Geometry::VRect<double> area;
  if (dashCutsNeeded(length, transform, pattern, area)) {
    try {
      std::vector<Geometry::VPoint<double>> exact(points.size());
      for (size_t i = 0; i < points.size(); ++i) exact[i] = {points[i].X, points[i].Y};
      return strokeDashedRuns(exact.data(), exact.size(), pattern, area);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
  }
  drawing->track(GdipDrawLines(g(), pen.get(), points.data(), INT(points.size())));
  return S_OK;
}

IFastRects* GdiPlusDrawDevice::createFastRects(uint32) {
  return static_cast<IFastRects*>(new (std::nothrow) GdiPlusFastRects(transform));
}

ResultCode GdiPlusDrawDevice::drawFastRects(IFastRects* rects, uint8 drawMode) {
  GdiPlusFastRects* batch = objectCast<GdiPlusFastRects>(rects);
  if (!batch) return E_INVALIDARG;
  const std::vector<RectF>& stored = batch->rects();
  if (stored.empty()) return S_OK;
  // As with lines, one rectangle out of range refuses the batch before anything is drawn.
  for (const RectF& r : stored)
    if (!isGdiPlusRect(toVRect(r), transform)) return E_INVALIDARG;
  if (drawMode & kDrawFill) drawing->track(GdipFillRectangles(g(), brush.get(), stored.data(), INT(stored.size())));
  // Solid frames need no dash cuts and go to GDI+ without the copy made below.
  if ((drawMode & kDrawFrame) && lineStyle.dashCount == 0) {
    drawing->track(GdipDrawRectangles(g(), pen.get(), stored.data(), INT(stored.size())));
  } else if (drawMode & kDrawFrame) {
    try {
      // The frames are shortened in a copy, so the batch keeps its rectangles and can be drawn
      // again under another transform.
      std::vector<RectF> frames(stored);
      limitDashedFrames(frames.data(), frames.size());
      drawing->track(GdipDrawRectangles(g(), pen.get(), frames.data(), INT(frames.size())));
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    }
  }
  return S_OK;
}

}  // namespace Graphics
}  // namespace Malvor
