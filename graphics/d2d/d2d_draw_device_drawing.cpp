// The drawing operations of the Direct2D draw device: pens, brushes, line
// styles, shapes, paths, text, bitmaps, clearing and line batches. Each draws
// with the top state and changes only that state.
#include "graphics/d2d/d2d_conversions.h"
#include "graphics/d2d/d2d_draw_device.h"
#include "graphics/d2d/d2d_fast_lines.h"
#include "graphics/d2d/d2d_geometry_copies.h"
#include "graphics/d2d/d2d_limits.h"
#include "graphics/interfaces/batches.h"
#include "graphics/interfaces/bitmap.h"
#include "graphics/interfaces/font.h"
#include "graphics/interfaces/path.h"
#include "platform/com_adopt.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cwchar>
#include <new>
#include <utility>

namespace Malvor {
namespace Graphics {

namespace {

// FLT_EPSILON is about 0.00000012, while neighbouring 8-bit channel values lie about 0.0039 apart,
// so the tolerance absorbs float rounding without merging two different ARGB values.
bool sameColor(const D2D1_COLOR_F& a, const D2D1_COLOR_F& b) {
  return std::fabs(a.r - b.r) <= FLT_EPSILON && std::fabs(a.g - b.g) <= FLT_EPSILON &&
         std::fabs(a.b - b.b) <= FLT_EPSILON && std::fabs(a.a - b.a) <= FLT_EPSILON;
}

// With these five fields at zero the stroke style does not depend on the pen width, which lets
// setPenWidth skip the rebuild. The dash lengths need no look, since a count of 0 leaves them
// unread.
bool isDefaultLineStyle(const LineStyle& s) {
  return s.cap == 0 && s.join == 0 && s.miterLimit == 0 && s.dashOffset == 0 && s.dashCount == 0;
}

D2D1_CAP_STYLE capStyle(int32 cap) {
  switch (cap) {
    case LineStyle::kCapRound: return D2D1_CAP_STYLE_ROUND;
    case LineStyle::kCapSquare: return D2D1_CAP_STYLE_SQUARE;
    default: return D2D1_CAP_STYLE_FLAT;
  }
}

D2D1_LINE_JOIN lineJoin(int32 join) {
  switch (join) {
    case LineStyle::kJoinRound: return D2D1_LINE_JOIN_ROUND;
    case LineStyle::kJoinBevel: return D2D1_LINE_JOIN_BEVEL;
    default: return D2D1_LINE_JOIN_MITER;
  }
}

// Centre and radii come from halving the rectangle in double and narrowing last: x 10, y 20, width
// 40, height 10 gives centre (30, 25) and radii 20 and 5.
D2D1_ELLIPSE ellipseIn(const Geometry::VRect<double>& r) {
  D2D1_ELLIPSE e;
  e.point.x = float(r.x + r.width / 2);
  e.point.y = float(r.y + r.height / 2);
  e.radiusX = float(r.width / 2);
  e.radiusY = float(r.height / 2);
  return e;
}

// Puts the device's own transform back on every way out of a call that
// drew under a caller's matrix.
class TransformOverride {
 public:
  // A null matrix stores a null target, which turns the destructor into a no-op. A given matrix
  // replaces the device's transform rather than being combined with it. The target is borrowed and
  // has to outlive this object.
  TransformOverride(ID2D1RenderTarget* target, const Geometry::VTransform<double>* matrix,
                    const Geometry::VTransform<double>& own)
      : target(matrix ? target : nullptr), own(own) {
    if (!this->target) return;
    D2D1_MATRIX_3X2_F m = toD2DMatrix(*matrix);
    target->SetTransform(&m);
  }
  ~TransformOverride() {
    if (!target) return;
    D2D1_MATRIX_3X2_F m = toD2DMatrix(own);
    target->SetTransform(&m);
  }
  TransformOverride(const TransformOverride&) = delete;
  TransformOverride& operator=(const TransformOverride&) = delete;

 private:
  ID2D1RenderTarget* target;
  Geometry::VTransform<double> own;
};

}  // namespace

// ---------------------------------------------------------------------------
// Brushes, pen width and line style

bool D2DDrawDevice::ensureBrushes(uint8 drawMode) {
  const D2D1_COLOR_F black = toD2DColor(0xff000000);
  State& state = top();
  if ((drawMode & kDrawFill) && !state.fillBrush)
    renderTarget->CreateSolidColorBrush(&black, nullptr, &state.fillBrush);
  if ((drawMode & kDrawFrame) && !state.penBrush)
    renderTarget->CreateSolidColorBrush(&black, nullptr, &state.penBrush);
  if ((drawMode & kDrawFill) && !state.fillBrush) return false;
  if ((drawMode & kDrawFrame) && !state.penBrush) return false;
  return true;
}

// There are three outcomes: a brush that already has the colour is left alone, one held by the top
// level alone is recoloured in place, and a missing or shared one is replaced by a new brush.
// Comparing with the level directly below is enough, because a reference from further down reaches
// the top only by being copied up through each level in between.
void D2DDrawDevice::setBrush(ComPtr<ID2D1SolidColorBrush> State::*which, ColorARGB color) {
  const D2D1_COLOR_F wanted = toD2DColor(color);
  ComPtr<ID2D1SolidColorBrush>& brush = top().*which;
  if (brush) {
    if (sameColor(brush->GetColor(), wanted)) return;
    // A saved level below refers to the same brush: it keeps its colour.
    const bool shared = states.size() > 1 && (states[states.size() - 2].*which).Get() == brush.Get();
    if (!shared) {
      brush->SetColor(&wanted);
      return;
    }
  }
  // If creation fails, made stays null and the level loses its old brush instead of drawing in the
  // old colour. For pen and fill, ensureBrushes then tries opaque black at the next draw;
  // drawString gives S_FALSE without a text brush.
  ComPtr<ID2D1SolidColorBrush> made;
  renderTarget->CreateSolidColorBrush(&wanted, nullptr, &made);
  brush = std::move(made);
}

ResultCode D2DDrawDevice::setPenColor(ColorARGB color) {
  beforeTargetUse();
  setBrush(&State::penBrush, color);
  return S_OK;
}

ResultCode D2DDrawDevice::setBrushColor(ColorARGB color) {
  beforeTargetUse();
  setBrush(&State::fillBrush, color);
  return S_OK;
}

void D2DDrawDevice::setTextColor(ColorARGB color) { setBrush(&State::textBrush, color); }

ResultCode D2DDrawDevice::setPenWidth(double width) {
  if (!isD2DPenWidth(width)) return E_INVALIDARG;
  State& state = top();
  // The stored width is a float, so 0.5 matches itself and returns early, while 0.1 differs from
  // its float copy and passes through again with the same outcome.
  if (width == double(state.penWidth)) return S_OK;
  state.penWidth = float(width);
  // The stroke style holds dash lengths divided by the pen width, so a new width makes them stale:
  // a dash of 6 is stored as 3 at width 2, but as 2 at width 3.
  if (!isDefaultLineStyle(state.lineStyle)) updateStrokeStyle();
  return S_OK;
}

ResultCode D2DDrawDevice::setLineStyle(const LineStyle& style) {
  State& state = top();
  if (!(style != state.lineStyle)) return S_OK;
  if (!isD2DLineStyle(style)) return E_INVALIDARG;
  state.lineStyle = style;
  updateStrokeStyle();
  return S_OK;
}

void D2DDrawDevice::updateStrokeStyle() {
  State& state = top();
  const LineStyle& style = state.lineStyle;
  // The platform measures dashes in stroke widths, the line style in user
  // units. A pen so thin that the dashes in its widths leave the float range
  // (a zero-width pen, the thinnest line, among them) dashes as width 1.
  const uint32 dashCount = std::min<uint32>(style.dashCount, LineStyle::kMaxDashes);
  // The positive-width test comes first and guards the division. One length out of range switches
  // the whole pattern to unit 1, so its proportions hold: at width 2, dashes 6 and 4 become 3 and
  // 2; at width 0 they stay 6 and 4.
  bool inWidths = state.penWidth > 0 && isD2DNumber(style.dashOffset / state.penWidth);
  for (uint32 i = 0; i < dashCount && inWidths; ++i) inWidths = isD2DNumber(style.dashLengths[i] / state.penWidth);
  const double unit = inWidths ? state.penWidth : 1.0;
  float dashes[LineStyle::kMaxDashes];
  for (uint32 i = 0; i < dashCount; ++i) dashes[i] = float(style.dashLengths[i] / unit);

  D2D1_STROKE_STYLE_PROPERTIES properties{};
  properties.startCap = properties.endCap = properties.dashCap = capStyle(style.cap);
  properties.lineJoin = lineJoin(style.join);
  properties.miterLimit = float(style.miterLimit);
  properties.dashStyle = dashCount ? D2D1_DASH_STYLE_CUSTOM : D2D1_DASH_STYLE_SOLID;
  properties.dashOffset = float(style.dashOffset / unit);
  // Without a factory, or when creation fails, this stays null and the pen falls back to a solid
  // line with flat caps.
  ComPtr<ID2D1StrokeStyle> made;
  if (ID2D1Factory* f = factory())
    f->CreateStrokeStyle(&properties, dashCount ? dashes : nullptr, dashCount, &made);
  state.strokeStyle = std::move(made);
}

// ---------------------------------------------------------------------------
// Lines and shapes

ResultCode D2DDrawDevice::drawLine(const Geometry::VPoint<double>& start, const Geometry::VPoint<double>& end) {
  beforeTargetUse();
  if (!isD2DPoint(start, top().transform) || !isD2DPoint(end, top().transform)) return E_INVALIDARG;
  if (!ensureBrushes(kDrawFrame)) return S_FALSE;
  Geometry::VPoint<double> from = start, to = end;
  // Drawn in one direction whatever the caller's order, so that dashes fall
  // on the same pixels both ways.
  if (to.x < from.x || to.y < from.y) std::swap(from, to);
  const State& state = top();
  // Direct2D drawing calls return nothing, so S_OK here means only that the line was issued; a
  // failure inside the pass surfaces at EndDraw, whose answer lastEndDrawResult keeps.
  renderTarget->DrawLine(toD2DPoint(from), toD2DPoint(to), state.penBrush.Get(), state.penWidth,
                         state.strokeStyle.Get());
  return S_OK;
}

ResultCode D2DDrawDevice::drawRect(const Geometry::VRect<double>& rect, uint8 drawMode) {
  beforeTargetUse();
  if (!isD2DRect(rect, top().transform)) return E_INVALIDARG;
  if (!ensureBrushes(drawMode)) return S_FALSE;
  const State& state = top();
  const D2D1_RECT_F r = toD2DRect(rect);
  // The fill goes first because a frame is centred on the edge: with a pen 4 wide, 2 units lie
  // inside the rectangle and a later fill would paint over them. A mode with neither bit draws
  // nothing and still gives S_OK.
  if (drawMode & kDrawFill) renderTarget->FillRectangle(&r, state.fillBrush.Get());
  if (drawMode & kDrawFrame)
    renderTarget->DrawRectangle(&r, state.penBrush.Get(), state.penWidth, state.strokeStyle.Get());
  return S_OK;
}

ResultCode D2DDrawDevice::drawEllipse(const Geometry::VRect<double>& rect, uint8 drawMode) {
  beforeTargetUse();
  if (!isD2DRect(rect, top().transform)) return E_INVALIDARG;
  if (!ensureBrushes(drawMode)) return S_FALSE;
  const State& state = top();
  const D2D1_ELLIPSE e = ellipseIn(rect);
  if (drawMode & kDrawFill) renderTarget->FillEllipse(&e, state.fillBrush.Get());
  if (drawMode & kDrawFrame)
    renderTarget->DrawEllipse(&e, state.penBrush.Get(), state.penWidth, state.strokeStyle.Get());
  return S_OK;
}

// Clear takes no rectangle and wipes the whole target, so a temporary clip confines it; clips
// already pushed still apply. Under a rotation the bounding box is cleared, not the turned shape:
// a 10 by 10 square at 45 degrees clears about 14.1 by 14.1.
ResultCode D2DDrawDevice::clearRect(const Geometry::VRect<double>& rect) {
  beforeTargetUse();
  const Geometry::VTransform<double>& transform = top().transform;
  if (!isD2DRect(rect, transform)) return E_INVALIDARG;
  // The clip goes to the platform in device space, where it is held to the
  // range of every target; Direct2D clips to the same device bounds.
  const bool transformed = !transform.isIdentity();
  const D2D1_RECT_F r = toD2DRect(clipWithinTargetRange(
      transformed ? Geometry::VTransform<double>::transformBounds(rect, transform) : rect));
  // Direct2D reads the clip rectangle under the transform in force at the push. The bounds are
  // already in target space, so leaving the transform set would apply it twice.
  if (transformed) {
    const D2D1_MATRIX_3X2_F identity = toD2DMatrix(Geometry::VTransform<double>());
    renderTarget->SetTransform(&identity);
  }
  // Transparent white: targets without alpha show white.
  const D2D1_COLOR_F clear{1.0f, 1.0f, 1.0f, 0.0f};
  renderTarget->PushAxisAlignedClip(&r, D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
  renderTarget->Clear(&clear);
  renderTarget->PopAxisAlignedClip();
  // Between calls the target's transform has to equal the top state's, because later drawing does
  // not set it again.
  if (transformed) {
    const D2D1_MATRIX_3X2_F matrix = toD2DMatrix(transform);
    renderTarget->SetTransform(&matrix);
  }
  return S_OK;
}

// ---------------------------------------------------------------------------
// Paths

D2DDrawDevice::ComPtr<ID2D1PathGeometry> D2DDrawDevice::makeAlternateFillGeometry(ID2D1Geometry* geometry) {
  // A geometry's fill rule is fixed once it is built, so even-odd filling needs a copy, and the
  // path's own geometry stays as it was.
  return copyWithAlternateFill(factory(), geometry);
}

D2DDrawDevice::ComPtr<ID2D1PathGeometry> D2DDrawDevice::makeOutlineGeometry(ID2D1Geometry* geometry) {
  return outlineOf(factory(), geometry);
}

ResultCode D2DDrawDevice::drawPath(IGraphicsPath* path, uint8 drawMode, const Geometry::VTransform<double>* matrix) {
  beforeTargetUse();
  // The even-odd rule fills on its own, so it needs the fill brush too.
  if (!ensureBrushes(drawMode & kDrawEvenOdd ? drawMode | kDrawFill : drawMode)) return S_FALSE;
  QueryPtr<D2DPathGeometry> native(path);
  if (!native || !native->getGeometry()) return E_INVALIDARG;
  if (matrix && !isD2DTransform(*matrix)) return E_INVALIDARG;
  const State& state = top();
  // From here on each return, the failure of the even-odd copy included, puts the device's
  // transform back.
  TransformOverride transform(renderTarget.Get(), matrix, state.transform);

  ComPtr<ID2D1Geometry> geometry = native->getGeometry();
  if (drawMode & kDrawEvenOdd) {
    ComPtr<ID2D1PathGeometry> evenOdd = makeAlternateFillGeometry(geometry.Get());
    if (!evenOdd) return E_FAIL;
    // The frame below also works on the even-odd copy, so fill and outline start from the same
    // figures and rule.
    geometry = evenOdd;
  }
  if (drawMode & (kDrawFill | kDrawEvenOdd)) renderTarget->FillGeometry(geometry.Get(), state.fillBrush.Get(), nullptr);
  if (drawMode & kDrawFrame) {
    // Closed figures are stroked along their outline; where the platform
    // cannot make one, the figures themselves still get their frame.
    ComPtr<ID2D1PathGeometry> outline;
    if (native->hasOnlyClosedFigures()) outline = makeOutlineGeometry(geometry.Get());
    ID2D1Geometry* stroked = outline ? static_cast<ID2D1Geometry*>(outline.Get()) : geometry.Get();
    renderTarget->DrawGeometry(stroked, state.penBrush.Get(), state.penWidth, state.strokeStyle.Get());
  }
  return S_OK;
}

// ---------------------------------------------------------------------------
// Text

ResultCode D2DDrawDevice::drawString(const char16* text, const Geometry::VRect<double>& rect, IFontFace* font,
                                     ColorARGB color, uint32 alignment) {
  beforeTargetUse();
  if (!font || !text || !isD2DRect(rect, top().transform)) return E_INVALIDARG;
  QueryPtr<ID2DFontFace> face(font);
  if (!face || !face->getTextFormat()) return S_FALSE;
  // The colour is set before the brush is fetched, because setBrush may put a new object in the
  // state. It stays in the top state's text brush after the call.
  setTextColor(color);
  // The alignment is set on the face rather than passed to the draw call, so each call sets it
  // anew instead of inheriting the one left by an earlier string.
  face->setAlignment(int32(alignment));
  ID2D1SolidColorBrush* brush = top().textBrush.Get();
  if (!brush) return S_FALSE;
  const UINT32 length = UINT32(std::wcslen(text));
  if (!(font->getStyle() & kFontUnderline)) {
    const D2D1_RECT_F box = toD2DRect(rect);
    renderTarget->DrawText(text, length, face->getTextFormat(), &box, brush, D2D1_DRAW_TEXT_OPTIONS_NONE,
                           DWRITE_MEASURING_MODE_NATURAL);
    return S_OK;
  }
  // DrawText cannot underline, so underlined text goes through a layout, which takes the style per
  // range. The layout gets only the rectangle's size; the corner is passed as the origin when
  // drawing.
  const Geometry::VSize<double> box{rect.width, rect.height};
  ComPtr<IDWriteTextLayout> layout = adoptCom(face->createTextLayout(text, &box));
  if (!layout) return S_FALSE;
  layout->SetUnderline(TRUE, DWRITE_TEXT_RANGE{0, length});
  renderTarget->DrawTextLayout(toD2DPoint(Geometry::VPoint<double>{rect.x, rect.y}), layout.Get(), brush,
                               D2D1_DRAW_TEXT_OPTIONS_NONE);
  return S_OK;
}

ResultCode D2DDrawDevice::getStringExtent(IFontFace* font, const char16* text, Geometry::VRect<double>* out) {
  if (!font || !text || !out) return E_INVALIDARG;
  QueryPtr<ID2DFontFace> face(font);
  if (!face || !face->getTextFormat()) return S_FALSE;
  ComPtr<IDWriteTextLayout> layout = adoptCom(face->createTextLayout(text, nullptr));
  if (!layout) return S_FALSE;
  DWRITE_TEXT_METRICS metrics{};
  // The width leaves out trailing spaces, so "ab" with and without a space after it measures the
  // same. Only the size is reported, with the corner at 0, and out is written only on success.
  if (SUCCEEDED(layout->GetMetrics(&metrics)))
    *out = Geometry::VRect<double>{0, 0, double(metrics.width), double(metrics.height)};
  return S_OK;
}

ResultCode D2DDrawDevice::getFontMetrics(IFontFace* font, FontMetrics* out) { return E_NOTIMPL; }

ResultCode D2DDrawDevice::getStringWidth(IFontFace* font, const char16* text, double* width) { return E_NOTIMPL; }

// ---------------------------------------------------------------------------
// Bitmaps

ResultCode D2DDrawDevice::drawBitmap(IBitmap* bitmap, const Geometry::VRect<double>& sourceRect,
                                     const Geometry::VPoint<double>& destPoint, double alpha) {
  beforeTargetUse();
  QueryPtr<ID2DBitmap> native(bitmap);
  if (!native) return S_FALSE;
  // The destination takes the source's size, so scaling comes only from the transform: source {10,
  // 10, 32, 16} at (100, 50) fills {100, 50, 32, 16}.
  const Geometry::VRect<double> dest{destPoint.x, destPoint.y, sourceRect.width, sourceRect.height};
  if (!isD2DNumber(alpha) || !isD2DRect(sourceRect, {}) || !isD2DRect(dest, top().transform)) return E_INVALIDARG;
  QueryPtr<ID2DBitmap2> drawsItself(bitmap);
  if (drawsItself &&
      drawsItself->drawToRenderTarget(renderTarget.Get(), this, sourceRect, dest, alpha) == S_OK)
    return S_OK;
  // The copy is asked for by this target and its Direct2D device. When there is none, nothing is
  // drawn and the result is still S_OK.
  if (ID2D1Bitmap* copy = native->getD2DBitmap(renderTarget.Get(), d2dDevice.Get())) {
    const D2D1_RECT_F to = toD2DRect(dest);
    const D2D1_RECT_F from = toD2DRect(sourceRect);
    renderTarget->DrawBitmap(copy, &to, float(alpha), D2D1_BITMAP_INTERPOLATION_MODE_LINEAR, &from);
  }
  return S_OK;
}

ResultCode D2DDrawDevice::drawBitmapStretched(IBitmap* bitmap, const Geometry::VRect<double>& destRect,
                                              double alpha) {
  beforeTargetUse();
  QueryPtr<ID2DBitmap> native(bitmap);
  if (!native) return S_FALSE;
  if (!isD2DNumber(alpha) || !isD2DRect(destRect, top().transform)) return E_INVALIDARG;
  if (ID2D1Bitmap* copy = native->getD2DBitmap(renderTarget.Get(), d2dDevice.Get())) {
    const Geometry::VSize<double> size = bitmap->getSize();
    const D2D1_RECT_F to = toD2DRect(destRect);
    const D2D1_RECT_F from = toD2DRect(Geometry::VRect<double>{0, 0, size.width, size.height});
    // The whole bitmap is the source. With nearest neighbour a 16 by 16 bitmap drawn at 64 by 64
    // shows blocks of 4 by 4, while linear blends between pixels; drawBitmap uses linear whatever
    // the mode.
    const D2D1_BITMAP_INTERPOLATION_MODE mode = top().interpolationMode == 0
                                                    ? D2D1_BITMAP_INTERPOLATION_MODE_NEAREST_NEIGHBOR
                                                    : D2D1_BITMAP_INTERPOLATION_MODE_LINEAR;
    renderTarget->DrawBitmap(copy, &to, float(alpha), mode, &from);
  }
  return S_OK;
}

// ---------------------------------------------------------------------------
// Batches

IFastLines* D2DDrawDevice::createFastLines(uint32 count) {
  // Counts beyond int32 are only a hint too large to reserve.
  return new (std::nothrow) D2DFastLines(count > uint32(INT32_MAX) ? 0 : int32(count));
}

ResultCode D2DDrawDevice::drawFastLines(IFastLines* lines) {
  beforeTargetUse();
  QueryPtr<ID2DFastLines> native(lines);
  if (!native) return E_INVALIDARG;
  if (!ensureBrushes(kDrawFrame)) return S_FALSE;
  const State& state = top();
  // The batch is handed the pen of this moment, not of its creation, so drawing the same batch
  // again after setPenColor passes the new colour.
  native->draw(renderTarget.Get(), state.penBrush.Get(), state.penWidth, state.strokeStyle.Get());
  return S_OK;
}

IFastRects* D2DDrawDevice::createFastRects(uint32 count) { return nullptr; }

ResultCode D2DDrawDevice::drawFastRects(IFastRects* rects, uint8 drawMode) { return E_NOTIMPL; }

}  // namespace Graphics
}  // namespace Malvor
