/*
 * Keeps one current drawing state and turns it into GDI objects on demand, handing translucent,
 * antialiased or wider work to a GDI+ helper on the same device context. A setter that changes the
 * state drops the pen or brush built from it, and the next drawing call builds a new one. The pen
 * and the helper take turns on the context, so making one lets the other go. On a bitmap, the area
 * GDI touched is gathered in one pending rectangle and repaired before the helper takes over and
 * again at the end. The destructor's order matters: repair, deselect, copy the back buffer,
 * restore the target, then give up the contexts.
 */
#include "graphics/gdi/gdi_draw_device.h"

#include "graphics/gdi/gdi_back_buffer.h"
#include "graphics/gdi/gdi_bitmap.h"
#include "graphics/gdi/gdi_conversions.h"
#include "graphics/gdi/gdi_factory.h"
#include "graphics/gdi/gdi_limits.h"
#include "graphics/gdiplus/gdiplus_draw_device.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace Malvor {
namespace Graphics {

using namespace Gdiplus;
using namespace Gdiplus::DllExports;

namespace {

// Zero in both directions is the mark for no clip. A rectangle empty in one direction only, such
// as 0 by 1, is a real clip that lets nothing through.
bool isUnclipped(const Geometry::VRect<double>& clip) { return clip.width == 0 && clip.height == 0; }

// The part of clip inside limit. Nothing left keeps a height, so that it is
// not taken for no clip at all.
Geometry::VRect<double> clipWithin(const Geometry::VRect<double>& clip, const Geometry::VRect<double>& limit) {
  const double left = std::max(clip.x, limit.x), top = std::max(clip.y, limit.y);
  const double right = std::min(clip.x + clip.width, limit.x + limit.width);
  const double bottom = std::min(clip.y + clip.height, limit.y + limit.height);
  // The comparisons are negated so that a NaN edge also ends up here. A clip spanning 0 to 10
  // against a limit spanning 20 to 30 has left 20 and right 10, which gives x 20, width 0, height
  // 1.
  if (!(right > left) || !(bottom > top)) return {left, top, 0, 1};
  return {left, top, right - left, bottom - top};
}

// Floor before the conversion moves negative values outward: -0.5 becomes -1, where truncation
// alone gives 0. Paired with ceilToInt it yields bounds that cover partly touched pixels.
int32 floorToInt(double v) { return truncToInt(std::floor(v)); }
int32 ceilToInt(double v) { return truncToInt(std::ceil(v)); }

}  // namespace

GdiDrawDevice::GdiDrawDevice(HDC target, HWND owner, HDC owned, IFactory2* gdiPlus)
    : drawingDC(target),
      targetDC(target),
      ownedDC(owned),
      ownerWindow(owner),
      gdiPlusFactory(IPtr<IFactory2>::share(gdiPlus)) {}

// If the back buffer or its memory DC cannot be had, drawingDC stays the target and drawing goes
// straight to it. A null result means nothing was saved or taken over, so the caller still holds
// the DCs.
IDrawDevice* GdiDrawDevice::create(HDC target, HWND owner, const Geometry::VRect<double>* update, HDC owned,
                                   IFactory2* gdiPlus) {
  auto* device = new (std::nothrow) GdiDrawDevice(target, owner, owned, gdiPlus);
  if (!device) return nullptr;
  // The DC of a window whose class has its own DC keeps its state from one
  // GetDC to the next: it is handed back as it was found.
  if (owner) device->savedTargetState = SaveDC(target);
  if (update) {
    device->updateRect = *update;
    // The buffer uses the target's coordinates, so it must reach from the origin to the far corner
    // of the update rectangle: one at 100, 50 of size 200 by 100 asks for 300 by 150.
    device->backBuffer = acquireGdiBackBuffer(truncToInt(update->x + update->width),
                                              truncToInt(update->y + update->height));
  }
  if (owner && repaintDebugMode()) {
    // A COLORREF holds red in its lowest byte, so 0x0000FF is pure red. It is painted on the
    // target itself, where it shows until the finished buffer is copied over it.
    HBRUSH red = CreateSolidBrush(0x0000FF);
    if (red) {
      SelectObject(target, red);
      RECT area = toRECT(device->updateRect);
      FillRect(target, &area, red);
      SelectObject(target, GetStockObject(NULL_BRUSH));
      DeleteObject(red);
    }
  }
  if (device->backBuffer && device->backBuffer->getHBITMAP()) {
    device->memoryDC = CreateCompatibleDC(nullptr);
    if (device->memoryDC) {
      device->drawingDC = device->memoryDC;
      // The bitmap that was selected before is kept, because the destructor has to take the shared
      // buffer out of the memory DC before deleting that DC.
      device->previousBitmap = SelectObject(device->memoryDC, device->backBuffer->getHBITMAP());
    }
  }
  // Read only after drawingDC is settled: the destructor puts this font back into the drawing DC,
  // which may be the memory DC and not the target.
  device->previousFont = GetCurrentObject(device->drawingDC, OBJ_FONT);
  return static_cast<IDrawDevice*>(device);
}

IDrawDevice* GdiDrawDevice::createForBitmap(IGdiBitmap* target, IFactory2* gdiPlus) {
  if (!target || !target->getHBITMAP()) return nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  if (!dc) return nullptr;
  // The DIB is selected into one DC at a time: while another device draws
  // on it, this one could not.
  HGDIOBJ previous = SelectObject(dc, target->getHBITMAP());
  if (!previous) {
    DeleteDC(dc);
    return nullptr;
  }
  auto* device = new (std::nothrow) GdiDrawDevice(dc, nullptr, nullptr, gdiPlus);
  if (!device) {
    // The DIB leaves the DC before the DC is deleted, so that a later device can select it.
    SelectObject(dc, previous);
    DeleteDC(dc);
    return nullptr;
  }
  device->memoryDC = dc;
  device->targetBitmap = IPtr<IGdiBitmap>::share(target);
  device->previousBitmap = previous;
  device->previousFont = GetCurrentObject(dc, OBJ_FONT);
  const Geometry::VSize<double> size = target->getSize();
  // Starting with the whole bitmap as the clip also bounds the range square and the dirty
  // rectangles, which are both worked out from current.clip.
  device->applyClip({0, 0, size.width, size.height}, false);
  return static_cast<IDrawDevice*>(device);
}

GdiDrawDevice::~GdiDrawDevice() {
  // Must come while targetBitmap is still held, since the pending rectangle is repaired through
  // it.
  flushDirtyRect();
  releaseGdiPlusHelper();
  if (brush) {
    SelectObject(drawingDC, GetStockObject(NULL_BRUSH));
    DeleteObject(brush);
  }
  if (pen) {
    SelectObject(drawingDC, GetStockObject(NULL_PEN));
    DeleteObject(pen);
  }
  if (previousFont) SelectObject(drawingDC, previousFont);
  // The two differ only when drawing went to the back buffer. A bitmap device has its memory DC as
  // the target as well, so nothing is copied for it.
  if (drawingDC != targetDC) {
    // BitBlt would map the source rectangle through the world transform.
    ModifyWorldTransform(drawingDC, nullptr, MWT_IDENTITY);
    const RECT area = toRECT(updateRect);
    BitBlt(targetDC, area.left, area.top, truncToInt(updateRect.width), truncToInt(updateRect.height), drawingDC,
           area.left, area.top, SRCCOPY);
  }
  // Comes after the copy and before the DC is deleted or released, since the saved level belongs
  // to that DC.
  if (savedTargetState) RestoreDC(targetDC, savedTargetState);
  if (memoryDC) {
    // A bitmap still selected into a DC cannot be selected into another one, so the old one goes
    // back first.
    if (previousBitmap) SelectObject(memoryDC, previousBitmap);
    DeleteDC(memoryDC);
  }
  if (ownedDC) DeleteDC(ownedDC);
  if (ownerWindow) ReleaseDC(ownerWindow, targetDC);
  fillTile.reset();
  if (targetBitmap) targetBitmap->validateAlpha();
  savedStates.clear();
  targetBitmap.reset();
}

ResultCode GdiDrawDevice::queryInterface(const uint8 iid[16], void** obj) {
  if (!queryArgumentsValid(iid, obj)) return E_INVALIDARG;
  FUnknown* part = nullptr;
  if (fuidBytesEqual(iid, fuidData(IDrawDevice::iid)))
    part = static_cast<IDrawDevice*>(this);
  else if (fuidBytesEqual(iid, fuidData(ITextDevice::iid)))
    part = static_cast<ITextDevice*>(this);
  return answerPart(part, iid, obj);
}

// ---- State ------------------------------------------------------------------

ResultCode GdiDrawDevice::setDrawAntialiased(bool on) {
  // No GDI object depends on this flag, so the pen and brush stay. A helper that already exists is
  // told at once.
  current.antialias = on;
  if (gdiPlusHelper) gdiPlusHelper->setDrawAntialiased(on);
  return S_OK;
}

ResultCode GdiDrawDevice::setPenColor(ColorARGB color) {
  if (color == current.penColor) return S_OK;
  // Runs before the new colour is stored, and does nothing without a pen. In that case a live
  // helper survives and simply receives the new colour below.
  releasePen();
  current.penColor = color;
  if (gdiPlusHelper) gdiPlusHelper->setPenColor(color);
  return S_OK;
}

ResultCode GdiDrawDevice::setPenWidth(double width) {
  // Checked before the comparison and before any change, so a refused width leaves the pen, the
  // state and the helper as they were.
  if (!isGdiPenWidth(width)) return E_INVALIDARG;
  if (width == current.penWidth) return S_OK;
  releasePen();
  current.penWidth = width;
  if (gdiPlusHelper) gdiPlusHelper->setPenWidth(width);
  return S_OK;
}

ResultCode GdiDrawDevice::setLineStyle(const LineStyle& style) {
  if (style == current.lineStyle) return S_OK;
  if (!isGdiLineStyle(style)) return E_INVALIDARG;
  releasePen();
  current.lineStyle = style;
  if (gdiPlusHelper) gdiPlusHelper->setLineStyle(style);
  return S_OK;
}

ResultCode GdiDrawDevice::setBrushColor(ColorARGB color) {
  if (color == current.brushColor) return S_OK;
  releaseBrush();
  current.brushColor = color;
  if (gdiPlusHelper) gdiPlusHelper->setBrushColor(color);
  return S_OK;
}

ResultCode GdiDrawDevice::concatTransformMatrix(const Geometry::VTransform<double>& m) {
  // The product is tested as well as m, because two acceptable matrices can combine into one that
  // is not. With a current scale of 2 and an m that moves by 10, the coordinate 3 becomes 6 and
  // then 16.
  const Geometry::VTransform<double> combined = concatAfter(current.transform, m);
  if (!isGdiTransform(m) || !isGdiTransform(combined)) return E_INVALIDARG;
  current.transform = combined;
  // The helper holds its own copy of the transform from when it was made. Dropping it lets the
  // next one start from the new transform.
  releaseGdiPlusHelper();
  applyWorldTransform();
  return S_OK;
}

void GdiDrawDevice::applyWorldTransform() {
  // SetWorldTransform fails unless the DC is in advanced graphics mode, so the mode is set first.
  SetGraphicsMode(drawingDC, GM_ADVANCED);
  const XFORM world = toXFORM(current.transform);
  worldRefused = !SetWorldTransform(drawingDC, &world);
  // MM_TEXT makes one logical unit one device pixel with y growing downwards, leaving the world
  // transform as the only scaling.
  SetMapMode(drawingDC, MM_TEXT);
}

// The clip is kept in device pixels so that restoring a state selects it
// as it was, whatever transform is current then.
ResultCode GdiDrawDevice::setClip(const Geometry::VRect<double>& rect) {
  if (!isGdiRect(rect, current.transform)) return E_INVALIDARG;
  applyClip(Geometry::VTransform<double>::transformBounds(rect, current.transform), false);
  return S_OK;
}

// A restored state without clip gets the limit back; any other clip is kept
// within it.
void GdiDrawDevice::applyClip(const Geometry::VRect<double>& requested, bool removeWhenNone) {
  releaseGdiPlusHelper();
  Geometry::VRect<double> deviceClip = requested;
  // With a limit, an unclipped state being restored gets the whole limit, and any other request is
  // intersected with it. Without a limit the request is taken as it is.
  if (clipLimited) deviceClip = removeWhenNone && isUnclipped(requested) ? clipLimit : clipWithin(requested, clipLimit);
  current.clip = deviceClip;
  // With removeWhenNone unset, a zero-sized request goes on to select an empty region, which lets
  // nothing through, instead of lifting the clip.
  if (removeWhenNone && isUnclipped(deviceClip)) {
    SelectClipRgn(drawingDC, nullptr);
    return;
  }
  const RECT area = toRECT(deviceClip);
  HRGN region = CreateRectRgn(area.left, area.top, area.right, area.bottom);
  if (!region) return;
  SelectClipRgn(drawingDC, region);
  // SelectClipRgn works with a copy of the region, so this one can be deleted at once.
  DeleteObject(region);
}

ResultCode GdiDrawDevice::saveGlobalState() {
  try {
    // A push_back that runs out of memory leaves the earlier levels untouched, so the caller can
    // go on and restore them.
    savedStates.push_back(current);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

ResultCode GdiDrawDevice::restoreGlobalState() {
  if (savedStates.empty()) return S_FALSE;
  const State saved = savedStates.back();
  // Going through the setters means that only a pen or brush whose settings differ is dropped;
  // equal values return early and keep the object.
  setPenWidth(saved.penWidth);
  setLineStyle(saved.lineStyle);
  setBrushColor(saved.brushColor);
  setPenColor(saved.penColor);
  setDrawAntialiased(saved.antialias);
  if (current.transform != saved.transform) {
    // Concatenation builds on the current transform, so it is reset to the identity first. The
    // result is then the saved transform itself and not a product with the one being left.
    current.transform = Geometry::VTransform<double>();
    concatTransformMatrix(saved.transform);
  }
  // The saved clip is already in device pixels, so it is applied without regard to the transform.
  // Passing true lets a state saved without a clip remove the region.
  applyClip(saved.clip, true);
  savedStates.pop_back();
  return S_OK;
}

// ---- GDI+ helper ------------------------------------------------------------

IDrawDevice* GdiDrawDevice::getGdiPlusHelper(uint32 needs) {
  // Needs of 0 skip this test and ask for the helper whatever the state is. Otherwise GDI is
  // considered only while antialiasing is off.
  if (needs != 0 && !current.antialias) {
    const bool translucentBrush = (needs & kNeedsBrush) && alphaOf(current.brushColor) < 255;
    // GDI keeps an operation that needs no pen, or one whose pen is opaque and no wider than 1. An
    // opaque pen of width 1 stays with GDI, while width 1.5 or an alpha of 128 goes to the helper.
    const bool gdiPen = !(needs & kNeedsPen) || (alphaOf(current.penColor) == 255 && !(current.penWidth > 1.0));
    if (gdiPen && !translucentBrush) {
      releaseGdiPlusHelper();
      return nullptr;
    }
  }
  IDrawDevice* helper = gdiPlusHelper ? gdiPlusHelper.get() : makeGdiPlusHelper();
  // makeGdiPlusHelper does not pass on the antialias flag, so a new helper gets it here.
  if (helper) helper->setDrawAntialiased(current.antialias);
  return helper;
}

IDrawDevice* GdiDrawDevice::makeGdiPlusHelper() {
  // GDI's own pen and brush leave the DC before GDI+ works on it. selectPen and selectBrush build
  // them again from the current state when GDI next needs them.
  if (pen) {
    SelectObject(drawingDC, GetStockObject(NULL_PEN));
    DeleteObject(pen);
    pen = nullptr;
  }
  if (brush) {
    SelectObject(drawingDC, GetStockObject(NULL_BRUSH));
    DeleteObject(brush);
    brush = nullptr;
  }
  // The pending rectangle records what GDI drew, so it is settled before the helper puts pixels of
  // its own into the same bitmap.
  flushDirtyRect();
  // The helper applies the transform itself; a graphics made while the DC
  // carries a world transform could take it over as well (Wine's does).
  XFORM world = {};
  const bool transformed = GetWorldTransform(drawingDC, &world) != FALSE;
  if (transformed) ModifyWorldTransform(drawingDC, nullptr, MWT_IDENTITY);
  GpGraphics* graphics = nullptr;
  const GpStatus made = GdipCreateFromHDC(drawingDC, &graphics);
  // Put back before the result is checked, so that GDI goes on under the same transform even when
  // no graphics could be made.
  if (transformed) SetWorldTransform(drawingDC, &world);
  if (made != Ok || !graphics) return nullptr;
  IDrawDevice* helper = GdiPlusDrawDevice::create(graphics, nullptr, nullptr);
  if (!helper) return nullptr;
  // Pixel units make one unit of the helper one device pixel, matching MM_TEXT on the GDI side.
  GdipSetPageUnit(graphics, UnitPixel);
  GdipSetTextRenderingHint(graphics, TextRenderingHintAntiAliasGridFit);
  // A new helper knows nothing of the current state, so it is handed over here. The clip is not
  // among the settings because applyClip selects it into the DC itself.
  helper->setBrushColor(current.brushColor);
  helper->setPenColor(current.penColor);
  helper->setPenWidth(current.penWidth);
  helper->setLineStyle(current.lineStyle);
  helper->concatTransformMatrix(current.transform);
  gdiPlusHelper = IPtr<IDrawDevice>(helper);
  return helper;
}

// ---- Pens and brushes -------------------------------------------------------

ColorARGB GdiDrawDevice::gdiColor(ColorARGB color) const {
  // The alpha of 0 in the replacement has no effect: toCOLORREF drops it and yields 0x00010000,
  // which is black with the lowest step of blue.
  if (targetBitmap && color == 0xFF000000) return 0x00000001;
  return color;
}

bool GdiDrawDevice::selectPen() {
  if (pen) return true;
  // The helper must be gone before a pen is selected; makeGdiPlusHelper does the reverse. A pen
  // that already exists therefore means that no helper is alive.
  releaseGdiPlusHelper();
  const COLORREF color = toCOLORREF(gdiColor(current.penColor));
  const LineStyle& style = current.lineStyle;
  // The width is cut to whole units: 2.9 becomes 2, and 0.5 becomes 0, which GDI still draws one
  // pixel wide.
  const int32 width = std::max(truncToInt(current.penWidth), 0);
  // A simple pen serves the default style below width 3, so 2.5 gives a simple pen of width 2.
  // From 3.0 on, or with any other style, caps and joins matter and a geometric pen is needed.
  if (style == LineStyle() && current.penWidth < 3.0) {
    LOGPEN description = {PS_SOLID, {width, 0}, color};
    pen = CreatePenIndirect(&description);
  } else {
    DWORD penStyle = PS_GEOMETRIC | (style.dashCount > 0 ? PS_USERSTYLE : PS_SOLID);
    switch (style.cap) {
      case LineStyle::kCapButt: penStyle |= PS_ENDCAP_FLAT; break;
      case LineStyle::kCapSquare: penStyle |= PS_ENDCAP_SQUARE; break;
      default: penStyle |= PS_ENDCAP_ROUND; break;
    }
    switch (style.join) {
      case LineStyle::kJoinMiter: penStyle |= PS_JOIN_MITER; break;
      case LineStyle::kJoinBevel: penStyle |= PS_JOIN_BEVEL; break;
      default: penStyle |= PS_JOIN_ROUND; break;
    }
    LOGBRUSH solid = {BS_SOLID, color, 0};
    DWORD dashes[LineStyle::kMaxDashes] = {};
    // Held to the size of the array below, so a larger count in the style cannot write past its
    // end.
    const uint32 dashCount = std::min<uint32>(style.dashCount, LineStyle::kMaxDashes);
    for (uint32 i = 0; i < dashCount; ++i) dashes[i] = DWORD(std::max(truncToInt(style.dashLengths[i]), 0));
    // GDI expects a count of 0 and a null array for a pen without user dashes, which agrees with
    // PS_SOLID having been chosen above.
    pen = ExtCreatePen(penStyle, DWORD(width), &solid, dashCount, dashCount ? dashes : nullptr);
  }
  if (pen) SelectObject(drawingDC, pen);
  return pen != nullptr;
}

bool GdiDrawDevice::selectBrush() {
  if (brush) return true;
  brush = CreateSolidBrush(toCOLORREF(gdiColor(current.brushColor)));
  if (brush) SelectObject(drawingDC, brush);
  return brush != nullptr;
}

void GdiDrawDevice::releasePen() {
  if (!pen) return;
  releaseGdiPlusHelper();
  // A pen cannot be deleted properly while it is selected into a DC, so a stock pen takes its
  // place first.
  SelectObject(drawingDC, GetStockObject(NULL_PEN));
  DeleteObject(pen);
  pen = nullptr;
}

void GdiDrawDevice::releaseBrush() {
  if (!brush) return;
  releaseGdiPlusHelper();
  SelectObject(drawingDC, GetStockObject(NULL_BRUSH));
  DeleteObject(brush);
  brush = nullptr;
}

// ---- The range square -------------------------------------------------------

int32 GdiDrawDevice::rangeLow() const {
  // One bound serves both axes, taken from the smaller clip origin less a margin of 5: a clip at
  // 20, 8 gives 3. The 64-bit subtraction keeps an origin near INT32_MIN from wrapping round.
  return int32(std::max<int64>(int64(std::min(truncToInt(current.clip.x), truncToInt(current.clip.y))) - 5, INT32_MIN));
}

int32 GdiDrawDevice::clipRangeMax() const {
  if (isUnclipped(current.clip)) return 0x7FFFFFFF;
  // The larger far edge counts for both axes: a clip at 20, 8 of size 100 by 50 ends at 120 and
  // 58, so the bound is 130 with the margin of 10.
  const int64 edge = std::max(truncToInt(current.clip.x + current.clip.width),
                              truncToInt(current.clip.y + current.clip.height));
  return int32(std::min<int64>(edge + 10, INT32_MAX));
}

// The square is in device pixels. Under the identity the line is clipped as
// it is; otherwise its device image is clipped and mapped back, so that a
// transformed line is not cut where the square does not reach.
bool GdiDrawDevice::limitLineToRange(POINT line[2]) const {
  const int32 lo = rangeLow(), hi = clipRangeMax();
  const Geometry::VTransform<double>& t = current.transform;
  if (t.isIdentity()) {
    int32 ends[4] = {line[0].x, line[0].y, line[1].x, line[1].y};
    if (!clipLineToRange(ends, lo, hi)) return false;
    line[0] = {ends[0], ends[1]};
    line[1] = {ends[2], ends[3]};
    return true;
  }
  const Geometry::VPoint<double> a = t.transform({double(line[0].x), double(line[0].y)});
  const Geometry::VPoint<double> b = t.transform({double(line[1].x), double(line[1].y)});
  auto inside = [&](const Geometry::VPoint<double>& p) { return p.x >= lo && p.x < hi && p.y >= lo && p.y < hi; };
  // A line wholly inside returns unchanged, which spares it the rounding of a trip to device
  // pixels and back.
  if (inside(a) && inside(b)) return true;
  int32 ends[4] = {truncToInt(a.x), truncToInt(a.y), truncToInt(b.x), truncToInt(b.y)};
  if (!clipLineToRange(ends, lo, hi)) return false;
  const Geometry::VTransform<double> back = t.inverse();
  const Geometry::VPoint<double> c = back.transform({double(ends[0]), double(ends[1])});
  const Geometry::VPoint<double> d = back.transform({double(ends[2]), double(ends[3])});
  // Mapping back can land just beside a whole number, so the ends are rounded to the nearest one:
  // 2.9999 becomes 3, where truncation would give 2.
  line[0] = {truncToInt(std::floor(c.x + 0.5)), truncToInt(std::floor(c.y + 0.5))};
  line[1] = {truncToInt(std::floor(d.x + 0.5)), truncToInt(std::floor(d.y + 0.5))};
  return true;
}

// A rectangle inside the square is drawn as it is. One that leaves it is
// limited in device pixels and mapped back, which is exact for transforms
// that keep the axes; under rotation or shear only its origin is mapped, and
// its size is limited as it is.
RECT GdiDrawDevice::rectInRange(const Geometry::VRect<double>& rect) const {
  const int32 lo = rangeLow(), hi = clipRangeMax();
  const Geometry::VTransform<double>& t = current.transform;
  const Geometry::VRect<double> bounds = Geometry::VTransform<double>::transformBounds(rect, t);
  if (bounds.x >= lo && bounds.y >= lo && bounds.x + bounds.width <= hi && bounds.y + bounds.height <= hi) {
    RECT area = toRECT(rect);
    // A negative size becomes an empty rectangle instead of a reversed one: x 10 with width -4
    // gives right 6, which is raised to 10.
    area.right = std::max(area.right, area.left);
    area.bottom = std::max(area.bottom, area.top);
    return area;
  }
  const Geometry::VTransform<double> back = t.inverse();
  if (t.xy == 0 && t.yx == 0 && rect.width >= 0 && rect.height >= 0) {
    const Geometry::VRect<int32> c = clampRectToRange(bounds, lo, hi);
    const Geometry::VPoint<double> a = back.transform({double(c.x), double(c.y)});
    const Geometry::VPoint<double> b = back.transform({double(c.x) + c.width, double(c.y) + c.height});
    // A negative scale swaps the corners on the way back, so they are put in order again. Under a
    // scale of -1, device 10 to 30 maps to -10 and -30, and left becomes -30.
    return {truncToInt(std::min(a.x, b.x)), truncToInt(std::min(a.y, b.y)), truncToInt(std::max(a.x, b.x)),
            truncToInt(std::max(a.y, b.y))};
  }
  const Geometry::VPoint<double> origin = t.transform({rect.x, rect.y});
  const Geometry::VRect<int32> c = clampRectToRange({origin.x, origin.y, rect.width, rect.height}, lo, hi);
  const Geometry::VPoint<double> userOrigin = back.transform({double(c.x), double(c.y)});
  RECT area;
  area.left = truncToInt(userOrigin.x);
  area.top = truncToInt(userOrigin.y);
  // Added in 64 bits and capped, since an origin mapped back far to the right plus the width could
  // exceed what a LONG holds.
  area.right = LONG(std::min<int64>(int64(area.left) + c.width, INT32_MAX));
  area.bottom = LONG(std::min<int64>(int64(area.top) + c.height, INT32_MAX));
  return area;
}

// ---- Alpha repair -----------------------------------------------------------

void GdiDrawDevice::addDirtyRect(int32 x, int32 y, int32 width, int32 height) {
  if (!targetBitmap) return;
  int64 left = x, top = y, right = int64(x) + width, bottom = int64(y) + height;
  // GDI puts nothing outside the clip, so the part beyond it needs no repair and is cut off.
  if (!isUnclipped(current.clip)) {
    left = std::max<int64>(left, truncToInt(current.clip.x));
    top = std::max<int64>(top, truncToInt(current.clip.y));
    right = std::min<int64>(right, truncToInt(current.clip.x + current.clip.width));
    bottom = std::min<int64>(bottom, truncToInt(current.clip.y + current.clip.height));
  }
  // An empty rectangle must not be stored, because a pending width or height of 0 means that
  // nothing is pending.
  if (right <= left || bottom <= top) return;
  Geometry::VRect<int32> added;
  added.x = int32(left);
  added.y = int32(top);
  added.width = int32(std::min<int64>(right - left, INT32_MAX));
  added.height = int32(std::min<int64>(bottom - top, INT32_MAX));
  Geometry::VRect<int32>& pending = pendingAlphaRect;
  if (pending.width == 0 || pending.height == 0) {
    pending = added;
    return;
  }
  if (pending == added) return;
  // Rectangles that merely share an edge count as touching. With 0 to 10 pending, one starting at
  // 10 on the same rows is merged, while one starting at 11 is not.
  const bool touches = int64(pending.x) + pending.width >= left && pending.x <= right &&
                       int64(pending.y) + pending.height >= top && pending.y <= bottom;
  if (touches) {
    pending.unite(added);
    return;
  }
  // Merging rectangles that lie apart would take in pixels between them that GDI never drew, so
  // the old one is repaired now and the new one takes its place.
  targetBitmap->fixAlphaInRect(pending);
  pending = added;
}

void GdiDrawDevice::addDirtyBounds(const Geometry::VRect<double>& userRect) {
  if (!targetBitmap) return;
  const Geometry::VRect<double> b = Geometry::VTransform<double>::transformBounds(userRect, current.transform);
  // Rounding outward covers partly touched pixels: bounds from 1.2 to 4.1 give left 1 and width 4,
  // which is pixels 1 to 4.
  const int32 left = floorToInt(b.x), top = floorToInt(b.y);
  const int64 width = int64(ceilToInt(b.x + b.width)) - left, height = int64(ceilToInt(b.y + b.height)) - top;
  addDirtyRect(left, top, int32(std::min<int64>(width, INT32_MAX)), int32(std::min<int64>(height, INT32_MAX)));
}

void GdiDrawDevice::addDirtyClip() {
  if (!targetBitmap) return;
  const Geometry::VRect<double>& c = current.clip;
  if (isUnclipped(c)) {
    const Geometry::VSize<double> size = targetBitmap->getSize();
    addDirtyRect(0, 0, truncToInt(size.width), truncToInt(size.height));
    return;
  }
  addDirtyRect(floorToInt(c.x), floorToInt(c.y), ceilToInt(c.width), ceilToInt(c.height));
}

void GdiDrawDevice::flushDirtyRect() {
  if (!targetBitmap || pendingAlphaRect.width == 0 || pendingAlphaRect.height == 0) return;
  targetBitmap->fixAlphaInRect(pendingAlphaRect);
  // Emptying the rectangle makes a second call do nothing, so flushing before each new helper and
  // again at the end repairs no area twice.
  pendingAlphaRect = {};
}

// ---- The device-rectangle device --------------------------------------------

GdiDrawDeviceWithDeviceRect::GdiDrawDeviceWithDeviceRect(HDC dc, const Geometry::VRect<double>& deviceRect,
                                                         HDC owned, IFactory2* gdiPlus)
    : GdiDrawDevice(dc, nullptr, owned, gdiPlus) {
  origin = {deviceRect.x, deviceRect.y};
}

IDrawDevice* GdiDrawDeviceWithDeviceRect::create(HDC dc, const Geometry::VRect<double>& deviceRect, HDC owned,
                                                 IFactory2* gdiPlus) {
  // The rectangle is already in device pixels, so it is checked against the identity transform.
  if (!dc || !isGdiRect(deviceRect, {})) return nullptr;
  // The state the host's levels rest on, made first: a device that cannot
  // be made leaves dc to the caller.
  std::vector<State> base;
  try {
    base.emplace_back();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  auto* device = new (std::nothrow) GdiDrawDeviceWithDeviceRect(dc, deviceRect, owned, gdiPlus);
  if (!device) return nullptr;
  device->savedTargetState = SaveDC(dc);
  device->previousFont = GetCurrentObject(dc, OBJ_FONT);
  // Swapping cannot fail, so the device ends up with its default state, unclipped and
  // untransformed, as the lowest saved level.
  device->savedStates.swap(base);
  // A rectangle without whole pixels stands for the whole DC at its own
  // origin, as on the GDI+ back end.
  if (truncToInt(deviceRect.width) <= 0 || truncToInt(deviceRect.height) <= 0) {
    device->origin = {};
    return static_cast<IDrawDevice*>(device);
  }
  // Set before applyClip, so that this first clip and later ones are held within the rectangle.
  device->clipLimited = true;
  device->clipLimit = deviceRect;
  device->applyClip(deviceRect, false);
  // The transform is still the identity here, so adding the origin is enough: with a rectangle at
  // 40, 30 the user point 5, 5 lands on device pixel 45, 35.
  device->current.transform.dx += device->origin.x;
  device->current.transform.dy += device->origin.y;
  device->applyWorldTransform();
  return static_cast<IDrawDevice*>(device);
}

ResultCode GdiDrawDeviceWithDeviceRect::restoreGlobalState() {
  // The lowest level is the default state that create put there. Restoring it would undo the shift
  // to the rectangle's origin, so only the destructor goes down that far.
  if (savedStates.size() <= 1) return S_FALSE;
  return GdiDrawDevice::restoreGlobalState();
}

// Whatever the caller left saved, the DC gets back the transform and clip
// it had before the device.
GdiDrawDeviceWithDeviceRect::~GdiDrawDeviceWithDeviceRect() {
  while (!savedStates.empty()) GdiDrawDevice::restoreGlobalState();
}

}  // namespace Graphics
}  // namespace Malvor
