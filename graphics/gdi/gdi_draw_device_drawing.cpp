/*
 * Draws lines, rectangles, shapes, text, bitmaps and line batches on drawingDC, and passes what
 * plain GDI cannot draw to a GDI+ helper device. Arguments are checked against the current
 * transform; then a call either fetches the helper or draws with GDI itself. GDI drawing adds
 * dirty bounds, and the alpha blends flush those bounds before they run. Whether the target
 * bitmap's alpha is valid decides how text is drawn, and the same question about a source bitmap
 * decides between a plain copy and a blend. While worldRefused is set, the GDI paths report
 * success without drawing.
 */
#include "graphics/gdi/gdi_bitmap.h"
#include "graphics/gdi/gdi_conversions.h"
#include "graphics/gdi/gdi_draw_device.h"
#include "graphics/gdi/gdi_fast_lines.h"
#include "graphics/gdi/gdi_fonts.h"
#include "graphics/gdi/gdi_limits.h"
#include "graphics/gdiplus/gdiplus_batches.h"
#include "graphics/gdiplus/gdiplus_graphics_path.h"
#include "graphics/interfaces/path.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cwchar>
#include <new>

namespace Malvor {
namespace Graphics {

namespace {

// Edge in pixels of the one-colour tile that drawRect stretches over a translucent fill, so the
// tile need not be as large as the rectangle.
constexpr int32 kFillTileSize = 16;

// NaN draws nothing.
double clampAlpha(double alpha) {
  // Comparisons with NaN are false, so the negated test catches NaN together with zero and
  // negative values. An alpha of 1.7 comes out as 1, which keeps alpha * 255 within a BYTE in
  // blitBitmap.
  if (!(alpha > 0)) return 0;
  return alpha < 1 ? alpha : 1;
}

// GDI takes text lengths as int, so a longer string is cut to INT_MAX code units instead of
// turning into a negative count.
int textLength(const char16* text) { return int(std::min<size_t>(std::wcslen(text), INT_MAX)); }

// The font as a GDI face with an HFONT, or null.
IGdiFontFace* gdiFontOf(IFontFace* font, IPtr<IGdiFontFace>& holder) {
  if (!font) return nullptr;
  QueryPtr<IFontFace> face(font);
  // holder owns the reference and the returned pointer only borrows it, so a caller must keep
  // holder alive for as long as it uses the font.
  holder = QueryPtr<IGdiFontFace>(font);
  if (!face || !holder || !holder->getHFONT()) return nullptr;
  return holder.get();
}

}  // namespace

// ---- Lines and rectangles ---------------------------------------------------

ResultCode GdiDrawDevice::drawLine(const Geometry::VPoint<double>& start, const Geometry::VPoint<double>& end) {
  // Only finite coordinates are asked for here, because limitLineToRange cuts the line down later.
  // Text and bitmap calls have no such step and use the isGdiPoint and isGdiRect checks instead.
  if (!isFiniteGdiPoint(start, current.transform) || !isFiniteGdiPoint(end, current.transform)) return E_INVALIDARG;
  // A null helper means that GDI draws the line itself with the current pen.
  if (IDrawDevice* helper = getGdiPlusHelper(kNeedsPen)) return helper->drawLine(start, end);
  if (worldRefused) return S_OK;
  if (!selectPen()) return S_FALSE;
  POINT line[2];
  toGdiLine(start, end, line);
  // False means that nothing of the line is left to draw, which still counts as success.
  if (!limitLineToRange(line)) return S_OK;
  Polyline(drawingDC, line, 2);
  if (targetBitmap) {
    // The bounds start as an empty rectangle at one end and grow to take in the other. A
    // horizontal line from (0,5) to (10,5) has no height at that stage, so inflating by the pen
    // width is what makes the bounds cover its pixels.
    Geometry::VRect<double> drawn = {double(line[0].x), double(line[0].y), 0, 0};
    drawn.include({double(line[1].x), double(line[1].y)});
    drawn.inflate(std::ceil(inkedPenWidth()));
    addDirtyBounds(drawn);
  }
  return S_OK;
}

// Fills first and frames second, so the frame lies on top of the fill. With a brush alpha of 0 and
// no frame asked for the result is S_FALSE, while a frame drawn after such a fill gives S_OK.
ResultCode GdiDrawDevice::drawRect(const Geometry::VRect<double>& rect, uint8 drawMode) {
  if (!isFiniteGdiRect(rect, current.transform)) return E_INVALIDARG;
  // A collapsed transform gives the rectangle no area.
  if (worldRefused) return S_OK;
  const RECT area = rectInRange(rect);

  // A transparent brush fills nothing, but the frame asked for is drawn.
  bool drewNothing = false;
  if (drawMode & kDrawFill) {
    // The fill is done by GDI, so the helper is let go before drawingDC is used. The frame below
    // may fetch it again.
    releaseGdiPlusHelper();
    const uint32 alpha = alphaOf(current.brushColor);
    if (alpha == 0) {
      drewNothing = true;
    } else {
      // A missing brush means that the tile's colour must be set as well. Brush and tile are
      // renewed together here, and later fills reuse both until the brush is gone.
      if (!brush) {
        if (!selectBrush()) return S_FALSE;
        if (alpha < 255) {
          if (!fillTile) fillTile = IPtr<IGdiBitmap>(GdiBitmap::create(kFillTileSize, kFillTileSize));
          if (!fillTile || !fillTile->getHBITMAP()) return S_FALSE;
          // The tile is opaque and the blend below supplies the translucency. A brush colour of
          // 0x80FF0000 fills the tile with 0xFFFF0000 and blends it with a constant alpha of 128.
          fillTile->fill(current.brushColor | 0xFF000000);
        }
      }
      if (alpha < 255 && fillTile && fillTile->getHBITMAP()) {
        flushDirtyRect();
        HDC tileDC = CreateCompatibleDC(drawingDC);
        if (!tileDC) return S_FALSE;
        HGDIOBJ previous = SelectObject(tileDC, fillTile->getHBITMAP());
        const int32 width = area.right - area.left, height = area.bottom - area.top;
        // The format field is 0, so the tile's own alpha bytes do not weigh its colour and only
        // the constant alpha counts.
        const BLENDFUNCTION blend = {AC_SRC_OVER, 0, BYTE(alpha), 0};
        // The source is at most 16 by 16 and never larger than the target. A fill of 100 by 10
        // takes 16 by 10 pixels of the tile and stretches them in width only, which is invisible
        // in a single colour.
        GdiAlphaBlend(drawingDC, area.left, area.top, width, height, tileDC, 0, 0, std::min(width, kFillTileSize),
                      std::min(height, kFillTileSize), blend);
        // The tile must leave the DC before the DC is deleted, because a bitmap can be selected
        // into only one DC at a time and the next fill selects it again.
        SelectObject(tileDC, previous);
        DeleteDC(tileDC);
      } else {
        FillRect(drawingDC, &area, brush);
        addDirtyBounds(rect);
      }
    }
  }
  if (drawMode & kDrawFrame) {
    if (IDrawDevice* helper = getGdiPlusHelper(kNeedsPen)) {
      // The helper's result is not passed on: once there is a helper, the frame counts as drawn.
      helper->drawRect(rect, kDrawFrame);
      return S_OK;
    }
    if (!selectPen()) return S_FALSE;
    // The fifth point repeats the first to close the outline. FillRect leaves out the right and
    // bottom edges but these corners lie on them: for an area from 0 to 10 the fill ends at pixel
    // 9 and a one-pixel frame runs through pixel 10.
    const POINT corners[5] = {{area.left, area.top},
                              {area.right, area.top},
                              {area.right, area.bottom},
                              {area.left, area.bottom},
                              {area.left, area.top}};
    Polyline(drawingDC, corners, 5);
    Geometry::VRect<double> framed = rect;
    // The pen reaches outside the rectangle, so the bounds grow by its width on each side.
    framed.inflate(inkedPenWidth());
    addDirtyBounds(framed);
    return S_OK;
  }
  return drewNothing ? S_FALSE : S_OK;
}

// ---- What GDI+ draws --------------------------------------------------------

ResultCode GdiDrawDevice::drawEllipse(const Geometry::VRect<double>& rect, uint8 drawMode) {
  if (!isGdiRect(rect, current.transform)) return E_INVALIDARG;
  IDrawDevice* helper = getGdiPlusHelper(0);
  if (!helper) return S_FALSE;
  // Antialiasing is switched on in the helper whatever current.antialias says.
  helper->setDrawAntialiased(true);
  return helper->drawEllipse(rect, drawMode);
}

ResultCode GdiDrawDevice::drawPath(IGraphicsPath* path, uint8 drawMode, const Geometry::VTransform<double>* matrix) {
  QueryPtr<IGdiPlusGraphicsPath> own(path);
  // The helper can draw only a path that holds a GDI+ path. GdiFactoryImpl::createGraphicsPath
  // hands out paths of its embedded GDI+ factory for this reason.
  if (!own || !own->getGdiplusPath()) return E_INVALIDARG;
  IDrawDevice* helper = getGdiPlusHelper(0);
  if (!helper) return E_INVALIDARG;
  return helper->drawPath(path, drawMode, matrix);
}

// Clearing gives the bitmap meaningful alpha: what it held before without
// (alpha bytes GDI left at 0) becomes opaque first, not transparent.
ResultCode GdiDrawDevice::clearRect(const Geometry::VRect<double>& rect) {
  if (!isGdiRect(rect, current.transform)) return E_INVALIDARG;
  if (targetBitmap) targetBitmap->validateAlpha();
  if (IDrawDevice* helper = getGdiPlusHelper(0)) helper->clearRect(rect);
  // From here on drawString takes its GDI+ route on this bitmap and canDrawTextColor answers
  // false, since GDI text would spoil the alpha that now counts.
  if (targetBitmap) targetBitmap->setAlphaValid(true);
  return S_OK;
}

// ---- Text -------------------------------------------------------------------

ResultCode GdiDrawDevice::drawString(const char16* text, const Geometry::VRect<double>& rect, IFontFace* font,
                                     ColorARGB color, uint32 alignment) {
  IPtr<IGdiFontFace> holder;
  IGdiFontFace* gdiFont = gdiFontOf(font, holder);
  if (!text || !gdiFont || !isGdiRect(rect, current.transform)) return E_INVALIDARG;
  // GDI text writes no usable alpha, so it is allowed only where the colour is opaque and the
  // target's alpha carries no meaning. canDrawTextColor applies the same test.
  const bool bitmapAlphaMatters = targetBitmap && targetBitmap->isAlphaValid();
  if (alphaOf(color) == 255 && !bitmapAlphaMatters) {
    releaseGdiPlusHelper();
    if (worldRefused) return S_OK;
    SelectObject(drawingDC, gdiFont->getHFONT());
    SetTextColor(drawingDC, toCOLORREF(color));
    SetBkMode(drawingDC, TRANSPARENT);
    // DT_VCENTER and DT_BOTTOM work only together with DT_SINGLELINE, and DT_NOPREFIX makes an
    // ampersand appear as a character instead of underlining the next one.
    UINT format = DT_SINGLELINE | DT_NOCLIP | DT_NOPREFIX;
    // Left wins over right and top over bottom when both bits are set. An alignment of 0 centres
    // the text in both directions.
    format |= (alignment & kAlignLeft) ? DT_LEFT : (alignment & kAlignRight) ? DT_RIGHT : DT_CENTER;
    format |= (alignment & kAlignTop) ? DT_TOP : (alignment & kAlignBottom) ? DT_BOTTOM : DT_VCENTER;
    RECT area = toRECT(rect);
    DrawTextW(drawingDC, text, -1, &area, format);
    addDirtyBounds(rect);
    return S_OK;
  }
  IDrawDevice* helper = getGdiPlusHelper(0);
  if (!helper) return S_OK;
  // GDI+ text in opaque colours on a bitmap would leave the alpha GDI
  // leaves: a colour just short of opaque makes it blend.
  if (targetBitmap && alphaOf(color) == 255) color = (color & 0x00FFFFFF) | 0xFE000000;
  IFontFace* gdiPlusFont = gdiPlusFontFor(font, gdiFont);
  if (!gdiPlusFont) return S_OK;
  helper->drawString(text, rect, gdiPlusFont, color, alignment);
  return S_OK;
}

// Finds the GDI+ face that matches a GDI face by family name, size and style, and keeps it as the
// GDI face's attachment so that the search runs once per face. The result is borrowed from that
// attachment. A failed search stores nothing, so the next call tries again.
IFontFace* GdiDrawDevice::gdiPlusFontFor(IFontFace* font, IGdiFontFace* gdiFont) {
  if (FUnknown* attached = gdiFont->getAttachment()) {
    QueryPtr<IFontFace> face(attached);
    // The local reference ends here, but the attachment still holds the face, so the returned
    // pointer stays valid.
    return face.get();
  }
  if (!gdiPlusFactory) return nullptr;
  IFontDescription* description = font->getDescription();
  IFontCollection* collection = gdiPlusFactory->getFontCollection();
  if (!description || !collection || !description->getName()) return nullptr;
  IFontDescription* family = collection->findFamily(description->getName());
  if (!family) return nullptr;
  IFontFace* made = family->createFontFace(font->getSize(), font->getStyle());
  if (!made) return nullptr;
  // The attachment takes over the reference that createFontFace returned, so it is not released
  // here.
  gdiFont->setAttachment(made);
  return made;
}

ResultCode GdiDrawDevice::drawText(const char16* text, const Geometry::VPoint<double>& position, IFontFace* font,
                                   ColorARGB color) {
  IPtr<IGdiFontFace> holder;
  IGdiFontFace* gdiFont = gdiFontOf(font, holder);
  if (!text || !gdiFont || !isGdiPoint(position, current.transform)) return E_INVALIDARG;
  // Unlike drawString this never goes to GDI+: gdiColor turns the colour into one GDI can use, and
  // callers can ask canDrawTextColor beforehand.
  releaseGdiPlusHelper();
  if (worldRefused) return S_OK;
  SelectObject(drawingDC, gdiFont->getHFONT());
  SetTextColor(drawingDC, toCOLORREF(gdiColor(color)));
  SetBkMode(drawingDC, TRANSPARENT);
  TextOutW(drawingDC, truncToInt(position.x), truncToInt(position.y), text, textLength(text));
  // The extent of the text is not measured, so the clip area is marked instead of exact bounds.
  addDirtyClip();
  return S_OK;
}

bool GdiDrawDevice::canDrawTextColor(ColorARGB color) {
  return alphaOf(color) == 255 && !(targetBitmap && targetBitmap->isAlphaValid());
}

ResultCode GdiDrawDevice::getFontMetrics(IFontFace* font, FontMetrics* out) {
  IPtr<IGdiFontFace> holder;
  IGdiFontFace* gdiFont = gdiFontOf(font, holder);
  if (!gdiFont || !out) return E_INVALIDARG;
  // Measuring happens on the drawing DC itself, so the result follows its resolution and mapping.
  // The font stays selected afterwards, which is why each text call selects its own font first.
  SelectObject(drawingDC, gdiFont->getHFONT());
  TEXTMETRICW metric = {};
  if (!GetTextMetricsW(drawingDC, &metric)) return S_FALSE;
  *out = fontMetricsFromTextMetric(metric);
  return S_OK;
}

ResultCode GdiDrawDevice::getStringWidth(IFontFace* font, const char16* text, double* width) {
  IPtr<IGdiFontFace> holder;
  IGdiFontFace* gdiFont = gdiFontOf(font, holder);
  if (!gdiFont || !text || !width) return E_INVALIDARG;
  SelectObject(drawingDC, gdiFont->getHFONT());
  SIZE extent = {};
  // On failure width is left untouched. On success one unit is added, so an extent of 42 is
  // reported as 43.
  if (!GetTextExtentPoint32W(drawingDC, text, textLength(text), &extent)) return S_FALSE;
  *width = double(extent.cx) + 1;
  return S_OK;
}

ResultCode GdiDrawDevice::getStringExtent(IFontFace* font, const char16* text, Geometry::VRect<double>* out) {
  IPtr<IGdiFontFace> holder;
  IGdiFontFace* gdiFont = gdiFontOf(font, holder);
  if (!gdiFont || !text || !out) return E_INVALIDARG;
  SelectObject(drawingDC, gdiFont->getHFONT());
  SIZE extent = {};
  TEXTMETRICW metric = {};
  if (!GetTextExtentPoint32W(drawingDC, text, textLength(text), &extent) || !GetTextMetricsW(drawingDC, &metric))
    return S_FALSE;
  const FontMetrics metrics = fontMetricsFromTextMetric(metric);
  // Only the size is written, and x and y keep the caller's values. An ascent of 11 and a descent
  // of 3 give a height of 14, without the external leading.
  out->width = double(extent.cx) + 1;
  out->height = std::ceil(metrics.descent) + std::ceil(metrics.ascent);
  return S_OK;
}

// ---- Bitmaps ----------------------------------------------------------------

ResultCode GdiDrawDevice::drawBitmap(IBitmap* bitmap, const Geometry::VRect<double>& sourceRect,
                                     const Geometry::VPoint<double>& destPoint, double alpha) {
  if (!QueryPtr<IWinBitmap>(bitmap)) return E_INVALIDARG;
  // NaN is the only value that differs from itself. The source rectangle is checked without the
  // drawing transform, because it lies in the bitmap's own pixels.
  if (!(alpha == alpha) || !isGdiRect(sourceRect, {}) ||
      !isGdiRect({destPoint.x, destPoint.y, sourceRect.width, sourceRect.height}, current.transform))
    return E_INVALIDARG;
  // Only the part of the source inside the bitmap is drawn, at its own place:
  // AlphaBlend refuses a source that leaves the bitmap.
  const Geometry::VSize<double> size = bitmap->getSize();
  // The sums are done in 64 bits, since a position plus a width can exceed 32. For x = -4 and
  // width 20 on a bitmap 10 wide, left is 0 and right is the smaller of 16 and 10, so 10 pixels
  // are drawn.
  const int64 x = truncToInt(sourceRect.x), y = truncToInt(sourceRect.y);
  const int64 left = std::max<int64>(x, 0), top = std::max<int64>(y, 0);
  const int64 right = std::min<int64>(x + truncToInt(sourceRect.width), truncToInt(size.width));
  const int64 bottom = std::min<int64>(y + truncToInt(sourceRect.height), truncToInt(size.height));
  // A source wholly outside the bitmap would give a negative size, which becomes 0.
  const int32 width = int32(std::max<int64>(right - left, 0)), height = int32(std::max<int64>(bottom - top, 0));
  const RECT source = {LONG(left), LONG(top), width, height};
  // The target moves by as much as the source was cut at its left and top. With x = -4 and a
  // destination of 100 the drawing starts at 104, so the visible pixels stay where they would have
  // been.
  const int64 destX = int64(truncToInt(destPoint.x)) + (left - x), destY = int64(truncToInt(destPoint.y)) + (top - y);
  const RECT dest = {LONG(std::min<int64>(destX, INT32_MAX)), LONG(std::min<int64>(destY, INT32_MAX)), width, height};
  return blitBitmap(bitmap, source, dest, alpha, false, {destPoint.x, destPoint.y, sourceRect.width, sourceRect.height});
}

ResultCode GdiDrawDevice::drawBitmapStretched(IBitmap* bitmap, const Geometry::VRect<double>& destRect,
                                              double alpha) {
  if (!QueryPtr<IWinBitmap>(bitmap)) return S_FALSE;
  if (!(alpha == alpha) || !isGdiRect(destRect, current.transform)) return E_INVALIDARG;
  const Geometry::VSize<double> size = bitmap->getSize();
  // Position and size are truncated one by one, and the fields hold x, y, width and height, as
  // blitBitmap expects.
  const RECT source = {0, 0, truncToInt(size.width), truncToInt(size.height)};
  const RECT dest = {truncToInt(destRect.x), truncToInt(destRect.y), truncToInt(destRect.width),
                     truncToInt(destRect.height)};
  return blitBitmap(bitmap, source, dest, alpha, true, destRect);
}

// source and dest are x, y, width, height in RECT's four fields.
ResultCode GdiDrawDevice::blitBitmap(IBitmap* bitmap, const RECT& source, const RECT& dest, double alpha,
                                     bool stretch, const Geometry::VRect<double>& userDest) {
  // Both callers have already checked that the bitmap offers IWinBitmap, so win is used without a
  // test.
  QueryPtr<IWinBitmap> win(bitmap);
  HBITMAP handle = win->getHBITMAP();
  if (!handle) return S_FALSE;
  alpha = clampAlpha(alpha);
  releaseGdiPlusHelper();
  if (worldRefused) return S_OK;
  HDC sourceDC = CreateCompatibleDC(drawingDC);
  if (!sourceDC) return S_FALSE;
  // A bitmap another DC holds (one a device draws on) cannot be selected:
  // the memory DC would copy its own placeholder bitmap instead.
  HGDIOBJ previous = SelectObject(sourceDC, handle);
  if (!previous) {
    DeleteDC(sourceDC);
    return S_FALSE;
  }
  if (stretch) {
    // HALFTONE averages source pixels when shrinking. Setting this mode requires the brush origin
    // to be set again afterwards, or brushes may be misaligned.
    SetStretchBltMode(drawingDC, HALFTONE);
    SetBrushOrgEx(drawingDC, 0, 0, nullptr);
  }
  QueryPtr<IGdiBitmap> own(bitmap);
  // Only a GDI bitmap without meaningful alpha may be copied straight over the target. Other kinds
  // of bitmap are blended even at full alpha, because their pixels may be translucent.
  const bool opaqueGdi = own && !own->isAlphaValid();
  if (opaqueGdi && alpha == 1.0) {
    if (stretch)
      StretchBlt(drawingDC, dest.left, dest.top, dest.right, dest.bottom, sourceDC, source.left, source.top,
                 source.right, source.bottom, SRCCOPY);
    else
      BitBlt(drawingDC, dest.left, dest.top, dest.right, dest.bottom, sourceDC, source.left, source.top, SRCCOPY);
    addDirtyBounds(userDest);
  } else {
    flushDirtyRect();
    // AlphaBlend weighs the source's alpha bytes into the target's alpha
    // even without AC_SRC_ALPHA: a source whose alpha means nothing (zero
    // bytes) is blended from an opaque copy, or it would make the target
    // translucent.
    IPtr<IGdiBitmap> opaqueCopy;
    HDC copyDC = nullptr;
    HGDIOBJ copyPrevious = nullptr;
    HDC from = sourceDC;
    RECT area = source;
    // An empty source has nothing to copy, so no opaque copy is made for it.
    if (opaqueGdi && source.right > 0 && source.bottom > 0) {
      opaqueCopy = IPtr<IGdiBitmap>(GdiBitmap::create(source.right, source.bottom));
      copyDC = opaqueCopy && opaqueCopy->getHBITMAP() ? CreateCompatibleDC(drawingDC) : nullptr;
      if (!copyDC) {
        SelectObject(sourceDC, previous);
        DeleteDC(sourceDC);
        return S_FALSE;
      }
      copyPrevious = SelectObject(copyDC, opaqueCopy->getHBITMAP());
      BitBlt(copyDC, 0, 0, source.right, source.bottom, sourceDC, source.left, source.top, SRCCOPY);
      // BitBlt brought the meaningless alpha bytes along. The copy is marked as having no valid
      // alpha first, so that validateAlpha makes it opaque.
      opaqueCopy->setAlphaValid(false);
      opaqueCopy->validateAlpha();
      from = copyDC;
      // The copy holds just the source area, so reading starts at its origin while width and
      // height stay the same.
      area.left = area.top = 0;
    }
    // The constant alpha is truncated: 0.5 gives 127. AC_SRC_ALPHA multiplies it with each pixel's
    // own alpha and expects premultiplied colours.
    const BLENDFUNCTION blend = {AC_SRC_OVER, 0, BYTE(alpha * 255), AC_SRC_ALPHA};
    GdiAlphaBlend(drawingDC, dest.left, dest.top, dest.right, dest.bottom, from, area.left, area.top, area.right,
                  area.bottom, blend);
    if (copyDC) {
      // The copy must be out of its DC before opaqueCopy ends with this block, because GDI does
      // not delete a bitmap that is still selected.
      SelectObject(copyDC, copyPrevious);
      DeleteDC(copyDC);
    }
  }
  SelectObject(sourceDC, previous);
  DeleteDC(sourceDC);
  return S_OK;
}

// ---- Line batches -----------------------------------------------------------

IFastLines* GdiDrawDevice::createFastLines(uint32 count) {
  // The pen at this moment decides the kind of batch. A width of exactly 1 with an opaque colour
  // and no antialiasing stays with GDI, and so does any other pen when no helper can be had.
  if (current.penWidth > 1.0 || alphaOf(current.penColor) < 255 || current.antialias) {
    if (IDrawDevice* helper = getGdiPlusHelper(kNeedsPen)) return helper->createFastLines(count);
  }
  return new (std::nothrow) GdiFastLines();
}

ResultCode GdiDrawDevice::drawFastLines(IFastLines* lines) {
  // The type of the batch, not the current pen, picks the route. A GDI batch is therefore drawn
  // with the pen in force now, even if the pen has changed since createFastLines.
  if (GdiFastLines* batch = objectCast<GdiFastLines>(lines)) {
    releaseGdiPlusHelper();
    if (worldRefused) return S_OK;
    // addLine could check the points only without a transform, so they are checked again under the
    // current one. This happens before drawing, so one bad point means that no line of the batch
    // appears.
    for (const POINT& p : batch->points())
      if (!isGdiPoint({double(p.x), double(p.y)}, current.transform)) return E_INVALIDARG;
    if (!selectPen()) return S_FALSE;
    if (!batch->points().empty())
      PolyPolyline(drawingDC, batch->points().data(), batch->lengths().data(), DWORD(batch->lengths().size()));
    addDirtyClip();
    return S_OK;
  }
  if (QueryPtr<IGdiPlusFastLines>(lines)) {
    IDrawDevice* helper = getGdiPlusHelper(0);
    return helper ? helper->drawFastLines(lines) : E_INVALIDARG;
  }
  return E_INVALIDARG;
}

}  // namespace Graphics
}  // namespace Malvor
