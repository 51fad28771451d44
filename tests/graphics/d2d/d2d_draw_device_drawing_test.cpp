// The drawing operations of the Direct2D draw device: pens and line styles
// (checked through the stroke styles the device made, and in pixels where
// the platform draws them), shapes, clearing, paths, bitmaps, text and line
// batches, with the objects of other back ends refused.
#include "graphics/d2d/d2d_draw_device.h"
#include "graphics/interfaces/batches.h"
#include "graphics/interfaces/bitmap.h"
#include "graphics/interfaces/bitmapfactory.h"
#include "graphics/interfaces/factory.h"
#include "graphics/interfaces/font.h"
#include "graphics/interfaces/path.h"
#include "tests/graphics/d2d/draw_device_fixture.h"
#include "tests/support/wine_detect.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

using namespace Malvor;
using namespace Malvor::Graphics;
using namespace Malvor::TestSupport;
using Microsoft::WRL::ComPtr;

namespace {

using Rect = Geometry::VRect<double>;
using Point = Geometry::VPoint<double>;
using Transform = Geometry::VTransform<double>;

// Left, top, width and height: it reaches from -1000 to 2000 on both axes and so covers the whole
// test surface, also when the transform is the identity.
const Rect kEverything{-1000, -1000, 3000, 3000};

// Builds a style by appending to the default one, whose dash count starts at zero. The lengths are
// stored without a bound check, so a caller must not pass more than dashLengths holds; twelve is
// the longest list used here.
LineStyle dashed(std::initializer_list<double> dashes, double offset = 0) {
  LineStyle style;
  style.dashOffset = offset;
  for (double d : dashes) style.dashLengths[style.dashCount++] = d;
  return style;
}

// A null style gives an empty list, just as a solid one does, so tests that must tell the two
// apart check the pointer first.
std::vector<float> dashesOf(ID2D1StrokeStyle* style) {
  std::vector<float> dashes(style ? style->GetDashesCount() : 0);
  if (!dashes.empty()) style->GetDashes(dashes.data(), UINT32(dashes.size()));
  return dashes;
}

// A path of this back end as the device sees it: only its geometry and
// whether its figures are all closed.
class NativePath : public FUnknownImpl::ImplementsImpl<QueryInterfaceEnd<RefCounted>,
                                                       Directly<IGraphicsPath, D2DPathGeometry>> {
 public:
  // The geometry is shared, not copied, so a test may pass the pointer of a temporary. It may be
  // null, which stands for a path without geometry. The closed flag is taken on trust and must
  // agree with how the figures were ended.
  NativePath(ID2D1PathGeometry* geometry, bool closed) : geometry(geometry), closed(closed) {}
  IGraphicsPathAccessor* beginEdit() override { return nullptr; }
  ResultCode getBounds(Rect& out) override { return E_NOTIMPL; }
  IGraphicsPath* clone(const Transform&) override { return nullptr; }
  ID2D1PathGeometry* getGeometry() override { return geometry.Get(); }
  bool hasOnlyClosedFigures() override { return closed; }

 private:
  ComPtr<ID2D1PathGeometry> geometry;
  bool closed;
};

// A path of another back end.
class ForeignPath : public FUnknownImpl::ImplementsImpl<QueryInterfaceEnd<RefCounted>, Directly<IGraphicsPath>> {
 public:
  // This class answers for IGraphicsPath but not for D2DPathGeometry, so a device that queries for
  // the latter gets nothing to draw.
  IGraphicsPathAccessor* beginEdit() override { return nullptr; }
  ResultCode getBounds(Rect& out) override { return E_NOTIMPL; }
  IGraphicsPath* clone(const Transform&) override { return nullptr; }
};

// A Direct2D line batch that records what it was asked to draw with.
class RecordingLines : public FUnknownImpl::ImplementsImpl<QueryInterfaceEnd<RefCounted>,
                                                           Directly<IFastLines, ID2DFastLines>> {
 public:
  ResultCode addLine(const Point&, const Point&) override { return S_OK; }
  // Each call overwrites what the last one recorded and raises the count, so a test reads the
  // fields right after the drawing it is about.
  void draw(ID2D1RenderTarget* target, ID2D1Brush* brush, float width, ID2D1StrokeStyle* style) override {
    ++draws;
    ComPtr<ID2D1SolidColorBrush> solid;
    // The colour can be read only from a solid brush. With another kind of brush, or none, the
    // previous colour stays, which is the all-zero one before the first success.
    if (brush && SUCCEEDED(brush->QueryInterface(__uuidof(ID2D1SolidColorBrush),
                                                 reinterpret_cast<void**>(solid.GetAddressOf()))))
      color = solid->GetColor();
    this->width = width;
    // The pointer is stored without a reference, so it may be compared with null but not used once
    // the device could have replaced its style.
    this->style = style;
  }
  int draws = 0;
  D2D1_COLOR_F color{};
  float width = 0;
  // It starts as an address that is not null and is not dereferenced, so finding null later proves
  // that draw was given null and did not just leave the field alone.
  ID2D1StrokeStyle* style = reinterpret_cast<ID2D1StrokeStyle*>(1);
};

// A line batch of another back end.
class ForeignLines : public FUnknownImpl::ImplementsImpl<QueryInterfaceEnd<RefCounted>, Directly<IFastLines>> {
 public:
  // Without ID2DFastLines the batch offers a device no draw method to call.
  ResultCode addLine(const Point&, const Point&) override { return S_OK; }
};

// A bitmap of another back end.
class ForeignBitmap : public FUnknownImpl::ImplementsImpl<QueryInterfaceEnd<RefCounted>, Directly<IBitmap>> {
 public:
  // The size is a plausible one, so a refusal cannot be put down to an empty bitmap.
  Geometry::VSize<double>* getSize(Geometry::VSize<double>* result) override {
    *result = Geometry::VSize<double>{8, 8};
    return result;
  }
  IBitmapPixelAccessor* lockPixels(uint32) override { return nullptr; }
};

// A font face of another back end.
class ForeignFont : public FUnknownImpl::ImplementsImpl<QueryInterfaceEnd<RefCounted>, Directly<IFontFace>> {
 public:
  IFontDescription* getDescription() override { return nullptr; }
  ResultCode getMetrics(FontMetrics*) override { return E_NOTIMPL; }
  // The size is an ordinary one and the measuring methods fail, so a success from the device could
  // not have come from this face.
  double getSize() override { return 12; }
  uint32 getStyle() override { return 0; }
  ResultCode getStringWidth(const char16*, double*) override { return E_NOTIMPL; }
  ResultCode getFontMetricsOnDevice(IDrawDevice*, FontMetrics*) override { return E_NOTIMPL; }
  ResultCode getStringExtentOnDevice(IDrawDevice*, const char16*, Rect*) override { return E_NOTIMPL; }
  ResultCode getStringWidthOnDevice(IDrawDevice*, const char16*, double*) override { return E_NOTIMPL; }
};

class D2DDrawingTest : public D2DDrawDeviceTest {
 protected:
  // A path geometry of squares from (inset, inset) to (size - inset, size -
  // inset) for each inset, under the winding rule.
  ComPtr<ID2D1PathGeometry> nestedSquares(std::initializer_list<float> insets, float size, bool close = true) {
    // All squares run in the same direction. Under the winding rule a nested square therefore
    // counts 2 and is filled, while the even-odd rule leaves it empty. Insets 4 and 20 with size
    // 60 give squares from 4 to 56 and from 20 to 40.
    ComPtr<ID2D1PathGeometry> path;
    ComPtr<ID2D1GeometrySink> sink;
    EXPECT_EQ(S_OK, d2dFactory->CreatePathGeometry(&path));
    EXPECT_EQ(S_OK, path->Open(&sink));
    // The fill mode has to be set before the first figure begins.
    sink->SetFillMode(D2D1_FILL_MODE_WINDING);
    for (float i : insets) {
      sink->BeginFigure(D2D1::Point2F(i, i), D2D1_FIGURE_BEGIN_FILLED);
      sink->AddLine(D2D1::Point2F(size - i, i));
      sink->AddLine(D2D1::Point2F(size - i, size - i));
      sink->AddLine(D2D1::Point2F(i, size - i));
      // Three lines are added for four sides: closing supplies the left one, and an open figure
      // goes without it when stroked.
      sink->EndFigure(close ? D2D1_FIGURE_END_CLOSED : D2D1_FIGURE_END_OPEN);
    }
    // The geometry cannot be drawn until its sink has been closed successfully.
    EXPECT_EQ(S_OK, sink->Close());
    return path;
  }
};

}  // namespace

// ---------------------------------------------------------------------------
// Pens, brushes and line styles

TEST_F(D2DDrawingTest, DashesKeepTheirLengthInUserUnitsAtEveryPenWidth) {
  IPermanentDrawDevice* device = beginRecordedDevice();
  ASSERT_NE(nullptr, device);
  EXPECT_EQ(S_OK, device->setLineStyle(dashed({4, 2}, 1)));
  EXPECT_EQ(S_OK, device->drawLine(Point{0, 10.5}, Point{64, 10.5}));
  EXPECT_EQ(S_OK, device->setPenWidth(3));
  EXPECT_EQ(S_OK, device->drawLine(Point{0, 30.5}, Point{64, 30.5}));
  EXPECT_EQ(S_OK, device->setPenWidth(0));
  EXPECT_EQ(S_OK, device->drawLine(Point{0, 50.5}, Point{64, 50.5}));
  EXPECT_EQ(S_OK, device->endDraw());

  // The platform measures dashes in stroke widths; a zero-wide pen dashes as
  // width 1, never with infinite lengths.
  struct Expected {
    // Multiplying by the pen width gives the user lengths back: at width 3, 4/3 and 2/3 become 4
    // and 2, and the offset 1/3 becomes 1.
    float width;
    std::vector<float> dashes;
    float offset;
  } const expected[] = {{1, {4, 2}, 1}, {3, {4.0f / 3, 2.0f / 3}, 1.0f / 3}, {0, {4, 2}, 1}};
  const std::vector<RecordedLine>& lines = recorded()->lines;
  ASSERT_EQ(3u, lines.size());
  for (size_t i = 0; i < 3; ++i) {
    ID2D1StrokeStyle* style = lines[i].style.Get();
    ASSERT_NE(nullptr, style) << i;
    // The zero width reaches the platform as it was set. Only the dash computation treats it as 1.
    EXPECT_EQ(expected[i].width, lines[i].width) << i;
    EXPECT_EQ(D2D1_DASH_STYLE_CUSTOM, style->GetDashStyle()) << i;
    std::vector<float> dashes = dashesOf(style);
    // The sizes must match before the loop indexes both lists by the same number.
    ASSERT_EQ(expected[i].dashes.size(), dashes.size()) << i;
    for (size_t d = 0; d < dashes.size(); ++d) EXPECT_FLOAT_EQ(expected[i].dashes[d], dashes[d]) << i;
    EXPECT_FLOAT_EQ(expected[i].offset, style->GetDashOffset()) << i;
  }
}

// A pen so thin that its dashes in stroke widths would leave the float range
// dashes as width 1; widths no pen can have are refused and the pen keeps
// its width.
TEST_F(D2DDrawingTest, ThinPensDashWithFiniteLengthsAndUndrawableWidthsAreRefused) {
  IPermanentDrawDevice* device = beginRecordedDevice();
  ASSERT_NE(nullptr, device);
  EXPECT_EQ(S_OK, device->setLineStyle(dashed({4, 2}, 1)));
  // 1e-39 still fits a float as a subnormal number, but 4 divided by it is 4e39, past the float
  // limit of about 3.4e38.
  EXPECT_EQ(S_OK, device->setPenWidth(1e-39));
  EXPECT_EQ(S_OK, device->drawLine(Point{0, 10.5}, Point{64, 10.5}));
  // NaN fails ordinary range comparisons in both directions, so it needs care of its own. 1e39 is
  // a finite double that becomes infinite as a float, and the two negative values cover a small
  // and a very large one.
  for (double width : {std::nan(""), -1.0, -2147483648.0, 1e39, HUGE_VAL})
    EXPECT_EQ(E_INVALIDARG, device->setPenWidth(width)) << width;
  // Drawn after the five refusals, this line must look exactly like the first, which shows that no
  // refused width was stored.
  EXPECT_EQ(S_OK, device->drawLine(Point{0, 30.5}, Point{64, 30.5}));
  EXPECT_EQ(S_OK, device->endDraw());

  const std::vector<RecordedLine>& lines = recorded()->lines;
  ASSERT_EQ(2u, lines.size());
  for (const RecordedLine& line : lines) {
    // The same conversion from double to float is applied on both sides, so the exact comparison
    // holds even for a subnormal value.
    EXPECT_EQ(float(1e-39), line.width);
    ASSERT_NE(nullptr, line.style.Get());
    const std::vector<float> dashes = dashesOf(line.style.Get());
    ASSERT_EQ(2u, dashes.size());
    EXPECT_FLOAT_EQ(4, dashes[0]);
    EXPECT_FLOAT_EQ(2, dashes[1]);
    EXPECT_FLOAT_EQ(1, line.style->GetDashOffset());
  }
}

TEST_F(D2DDrawingTest, DashesDrawFourOnTwoOffAtPenWidthsOneAndThree) {
  DRAWLITH_SKIP_UNDER_WINE("every dash style is drawn solid");
  IPermanentDrawDevice* device = beginRecordedDevice();
  ASSERT_NE(nullptr, device);
  EXPECT_EQ(S_OK, device->setLineStyle(dashed({4, 2})));
  EXPECT_EQ(S_OK, device->drawLine(Point{0, 10.5}, Point{64, 10.5}));
  EXPECT_EQ(S_OK, device->setPenWidth(3));
  EXPECT_EQ(S_OK, device->drawLine(Point{0, 30.5}, Point{64, 30.5}));
  EXPECT_EQ(S_OK, device->endDraw());
  // A pen of width 1 centred at 10.5 covers row 10 exactly. Width 3 centred at 30.5 reaches from
  // 29 to 32, which is rows 29 to 31.
  for (int row : {10, 29, 30, 31}) {
    // Sixty pixels are ten full periods of 4 on and 2 off; the cut-off period at the end of the
    // line is left out.
    for (int x = 0; x < 60; ++x) {
      // The line starts at x 0 with no dash offset, so pixels 0 to 3 are on, 4 and 5 are off, and
      // 6 begins the next dash.
      const bool on = x % 6 < 4;
      EXPECT_EQ(on ? kBlack : kBackground, surface.pixel(x, row)) << "x " << x << " row " << row;
    }
  }
}

TEST_F(D2DDrawingTest, LineStyleUsesAtMostTwelveDashesWhateverTheCount) {
  IPermanentDrawDevice* device = beginRecordedDevice();
  ASSERT_NE(nullptr, device);
  LineStyle style = dashed({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
  // The count now claims far more entries than were filled in. Both the building of the stroke
  // style and the comparison with the current style have to limit it to twelve.
  style.dashCount = 1000;
  EXPECT_EQ(S_OK, device->setLineStyle(style));
  EXPECT_EQ(S_OK, device->drawLine(Point{0, 1}, Point{10, 1}));
  EXPECT_EQ(S_OK, device->setLineStyle(style));  // equal: compared over the twelve entries only
  EXPECT_EQ(S_OK, device->drawLine(Point{0, 2}, Point{10, 2}));
  EXPECT_EQ(S_OK, device->endDraw());
  const std::vector<RecordedLine>& lines = recorded()->lines;
  ASSERT_EQ(2u, lines.size());
  std::vector<float> dashes = dashesOf(lines[0].style.Get());
  ASSERT_EQ(12u, dashes.size());
  EXPECT_EQ(12.0f, dashes[11]);
  // The same object for both lines shows that the second setLineStyle found the style equal and
  // built nothing.
  EXPECT_EQ(lines[0].style.Get(), lines[1].style.Get());
}

TEST_F(D2DDrawingTest, StrokeStyleIsRebuiltOnlyWhenItWouldChange) {
  IPermanentDrawDevice* device = beginRecordedDevice();
  ASSERT_NE(nullptr, device);
  // Draws a line and returns the stroke style it was drawn with. The style is looked at through a
  // drawing because the device does not have to build it before one needs it.
  auto line = [&] {
    device->drawLine(Point{0, 1}, Point{10, 1});
    return recorded()->lines.back().style.Get();
  };
  EXPECT_EQ(S_OK, device->setPenWidth(4));
  EXPECT_EQ(nullptr, line());  // the default style needs no stroke style
  EXPECT_EQ(S_OK, device->setLineStyle(dashed({3, 3})));
  ID2D1StrokeStyle* first = line();
  ASSERT_NE(nullptr, first);
  EXPECT_EQ(S_OK, device->setPenWidth(4));
  EXPECT_EQ(first, line());
  EXPECT_EQ(S_OK, device->setLineStyle(dashed({3, 3})));
  EXPECT_EQ(first, line());
  // Dashes are stored in stroke widths, so the same style needs other numbers here: 3 units are
  // 0.75 at width 4 but 1.5 at width 2.
  EXPECT_EQ(S_OK, device->setPenWidth(2));
  ID2D1StrokeStyle* second = line();
  EXPECT_NE(first, second);
  EXPECT_EQ(S_OK, device->setLineStyle(LineStyle{}));
  ID2D1StrokeStyle* solid = line();  // rebuilt for the all-zero style too
  // The assertion separates this state from the fresh device, where the pointer was null: both
  // draw solid, but here a style object exists.
  ASSERT_NE(nullptr, solid);
  EXPECT_EQ(D2D1_DASH_STYLE_SOLID, solid->GetDashStyle());
  EXPECT_EQ(0u, solid->GetDashesCount());
  EXPECT_EQ(S_OK, device->endDraw());
  EXPECT_EQ(0u, device->release());
}

TEST_F(D2DDrawingTest, CapsJoinsAndMiterLimitReachTheStrokeStyle) {
  struct Case {
    // The last case has values outside the known range on both sides, 7 and -3, which fall back to
    // the flat cap and the mitred join.
    int32 cap, join;
    D2D1_CAP_STYLE wantCap;
    D2D1_LINE_JOIN wantJoin;
  } const cases[] = {
      {0, 0, D2D1_CAP_STYLE_FLAT, D2D1_LINE_JOIN_MITER},   {1, 1, D2D1_CAP_STYLE_ROUND, D2D1_LINE_JOIN_ROUND},
      {2, 2, D2D1_CAP_STYLE_SQUARE, D2D1_LINE_JOIN_BEVEL}, {7, -3, D2D1_CAP_STYLE_FLAT, D2D1_LINE_JOIN_MITER},
  };
  IPermanentDrawDevice* device = beginRecordedDevice();
  ASSERT_NE(nullptr, device);
  for (const Case& c : cases) {
    LineStyle style;
    style.cap = c.cap;
    style.join = c.join;
    // A nonzero limit makes even the first case, with cap and join 0, differ from the all-zero
    // default. Without it no stroke style would be built and the assertion below would fail.
    style.miterLimit = 3;
    EXPECT_EQ(S_OK, device->setLineStyle(style));
    EXPECT_EQ(S_OK, device->drawLine(Point{0, 1}, Point{10, 1}));
    ID2D1StrokeStyle* made = recorded()->lines.back().style.Get();
    ASSERT_NE(nullptr, made) << c.cap;
    // The single cap value goes to three places: both ends of the line and the ends of its dashes.
    EXPECT_EQ(c.wantCap, made->GetStartCap()) << c.cap;
    EXPECT_EQ(c.wantCap, made->GetEndCap()) << c.cap;
    EXPECT_EQ(c.wantCap, made->GetDashCap()) << c.cap;
    EXPECT_EQ(c.wantJoin, made->GetLineJoin()) << c.join;
    EXPECT_EQ(3.0f, made->GetMiterLimit());
    EXPECT_EQ(D2D1_DASH_STYLE_SOLID, made->GetDashStyle());
  }
  EXPECT_EQ(S_OK, device->endDraw());
  EXPECT_EQ(0u, device->release());
}

TEST_F(D2DDrawingTest, EqualColoursCostNoCallAndSavedColoursStayUntouched) {
  IPermanentDrawDevice* device = beginRecordedDevice();
  ASSERT_NE(nullptr, device);
  EXPECT_EQ(S_OK, device->setPenColor(kRed));
  EXPECT_EQ(S_OK, device->setPenColor(kRed));
  EXPECT_EQ(S_OK, device->setPenColor(kBlue));  // recoloured in place
  // Three colour calls have cost one brush: the repeated red did nothing, and blue was written
  // into the brush already there.
  EXPECT_EQ(1, recorded()->count("CreateSolidColorBrush"));
  EXPECT_EQ(S_OK, device->saveGlobalState());
  EXPECT_EQ(S_OK, device->setPenColor(kBlue));  // equal: still shared, no new brush
  EXPECT_EQ(1, recorded()->count("CreateSolidColorBrush"));
  // Writing red into the shared brush would also change the saved level, and the line drawn after
  // the restore would come out red.
  EXPECT_EQ(S_OK, device->setPenColor(kRed));  // shared with the saved level: a brush of its own
  EXPECT_EQ(2, recorded()->count("CreateSolidColorBrush"));
  EXPECT_EQ(S_OK, device->drawLine(Point{0, 1.5}, Point{64, 1.5}));
  EXPECT_EQ(S_OK, device->restoreGlobalState());
  EXPECT_EQ(S_OK, device->drawLine(Point{0, 3.5}, Point{64, 3.5}));
  EXPECT_EQ(S_OK, device->endDraw());
  // A pen of width 1 at y 1.5 fills row 1 alone, so each of the 64 columns counts once. The right
  // and bottom bounds of the count are exclusive.
  EXPECT_EQ(64, surface.count(kRed, 0, 1, 64, 2));
  EXPECT_EQ(64, surface.count(kBlue, 0, 3, 64, 4));
  EXPECT_EQ(0u, device->release());
}

// ---------------------------------------------------------------------------
// Lines and shapes

TEST_F(D2DDrawingTest, ReversedLinesDrawTheSamePixels) {
  DibSurface other(kSize, kSize);
  // The dashed style is the stricter case, since dashes start at the first end. This line is about
  // 57.4 long and the period is 8, which does not divide it, so dashes laid from the other end
  // would fall on different pixels.
  const LineStyle styles[] = {LineStyle{}, dashed({5, 3})};
  for (const LineStyle& style : styles) {
    DibSurface* surfaces[] = {&surface, &other};
    const Point ends[2][2] = {{{3, 7}, {50, 40}}, {{50, 40}, {3, 7}}};
    for (int i = 0; i < 2; ++i) {
      IPermanentDrawDevice* device = beginRecordedDevice(surfaces[i]);
      ASSERT_NE(nullptr, device);
      EXPECT_EQ(S_OK, device->setLineStyle(style));
      EXPECT_EQ(S_OK, device->setPenWidth(2));
      EXPECT_EQ(S_OK, device->drawLine(ends[i][0], ends[i][1]));
      EXPECT_EQ(S_OK, device->endDraw());
      // One line is recorded although this is not the first device of the loop, so each device
      // begins with a recording of its own.
      ASSERT_EQ(1u, recorded()->lines.size());
      EXPECT_EQ(3.0f, recorded()->lines[0].from.x);  // always drawn from the same end
      EXPECT_EQ(0u, device->release());
    }
    // Two empty surfaces would also be equal, so the comparison below means something only if some
    // pixels were drawn.
    EXPECT_GT(surface.count(kBlack), 0);
    EXPECT_TRUE(surface.samePixels(other)) << "dashes " << style.dashCount;
  }
}

TEST_F(D2DDrawingTest, LineGoingUpIsDrawnFromItsUpperEnd) {
  IPermanentDrawDevice* device = beginRecordedDevice();
  ASSERT_NE(nullptr, device);
  // The end given first is the lower and left one. It is recorded as the second end, so y decides
  // the order here and not x.
  EXPECT_EQ(S_OK, device->drawLine(Point{0, 10}, Point{10, 0}));
  EXPECT_EQ(S_OK, device->drawLine(Point{0, 0}, Point{10, 10}));
  EXPECT_EQ(S_OK, device->endDraw());
  const std::vector<RecordedLine>& lines = recorded()->lines;
  ASSERT_EQ(2u, lines.size());
  EXPECT_EQ(10.0f, lines[0].from.x);
  EXPECT_EQ(0.0f, lines[0].from.y);
  EXPECT_EQ(0.0f, lines[0].to.x);
  EXPECT_EQ(10.0f, lines[0].to.y);
  EXPECT_EQ(0.0f, lines[1].from.x);
  EXPECT_EQ(10.0f, lines[1].to.x);
  EXPECT_EQ(0u, device->release());
}

TEST_F(D2DDrawingTest, RectanglesAreFilledThenFramed) {
  IPermanentDrawDevice* device = beginRecordedDevice();
  ASSERT_NE(nullptr, device);
  EXPECT_EQ(S_OK, device->setPenColor(kRed));
  EXPECT_EQ(S_OK, device->setBrushColor(kBlue));
  // With neither fill nor frame in the mode, the call succeeds but issues no drawing.
  EXPECT_EQ(S_OK, device->drawRect(Rect{40, 40, 10, 10}, 0));
  EXPECT_EQ(0, recorded()->count("FillRectangle") + recorded()->count("DrawRectangle"));
  // The frame is centred on the edge at 10.5 and covers column 10 completely, while the fill
  // starts half-way through it. Drawn in the other order, the fill would spread blue over the
  // inner half of the frame.
  EXPECT_EQ(S_OK, device->drawRect(Rect{10.5, 10.5, 20, 20}, kDrawFill | kDrawFrame));
  EXPECT_EQ(S_OK, device->endDraw());
  const std::vector<std::string>& calls = recorded()->calls;
  // The call log keeps the order of the calls, so comparing the two positions proves that the fill
  // came first.
  auto fill = std::find(calls.begin(), calls.end(), "FillRectangle");
  auto frame = std::find(calls.begin(), calls.end(), "DrawRectangle");
  ASSERT_NE(calls.end(), fill);
  ASSERT_NE(calls.end(), frame);
  EXPECT_LT(fill - calls.begin(), frame - calls.begin());
  EXPECT_EQ(kRed, surface.pixel(10, 20));  // the frame over the fill's edge
  // The bottom edge lies at 10.5 + 20 = 30.5, so the frame covers row 30.
  EXPECT_EQ(kRed, surface.pixel(20, 30));
  EXPECT_EQ(kBlue, surface.pixel(20, 20));
  EXPECT_EQ(kBackground, surface.pixel(45, 45));
  EXPECT_EQ(0u, device->release());
}

TEST_F(D2DDrawingTest, EllipsesAreInscribedInTheirRectangle) {
  IPermanentDrawDevice* device = beginRecordedDevice();
  ASSERT_NE(nullptr, device);
  // The centre is (30, 20) with radii 20 and 10. The points at x 11 and 48 lie just inside the
  // ends of the long axis, and row 31 is just below the lowest point at 30.
  EXPECT_EQ(S_OK, device->drawEllipse(Rect{10, 10, 40, 20}, kDrawFill));
  EXPECT_EQ(S_OK, device->endDraw());
  EXPECT_EQ(kBlack, surface.pixel(30, 20));
  EXPECT_EQ(kBlack, surface.pixel(11, 20));
  EXPECT_EQ(kBlack, surface.pixel(48, 20));
  EXPECT_EQ(kBackground, surface.pixel(11, 11));  // the rectangle's corner
  EXPECT_EQ(kBackground, surface.pixel(30, 31));
  EXPECT_EQ(0u, device->release());
}

// ---------------------------------------------------------------------------
// Paths

TEST_F(D2DDrawingTest, EvenOddFillLeavesTheInnerSquareEmptyWindingFillsIt) {
  struct Case {
    // The second value is the colour expected in the inner square. The even-odd flag fills by
    // itself, as the first case shows, and it decides the rule when it is combined with the fill
    // flag.
    uint8 drawMode;
    uint32 inner;
  } const cases[] = {{kDrawEvenOdd, kBackground}, {kDrawEvenOdd | kDrawFill, kBackground}, {kDrawFill, kBlack}};
  for (const Case& c : cases) {
    IPermanentDrawDevice* device = beginRecordedDevice();
    ASSERT_NE(nullptr, device);
    IPtr<IGraphicsPath> path(new NativePath(nestedSquares({4, 20}, 60).Get(), true));
    EXPECT_EQ(S_OK, device->drawPath(path, c.drawMode, nullptr));
    EXPECT_EQ(S_OK, device->endDraw());
    // (10, 10) lies between the squares and is filled under both rules, (30, 30) lies within both
    // squares, and (62, 62) is beyond the outer edge at 56.
    EXPECT_EQ(kBlack, surface.pixel(10, 10)) << int(c.drawMode);
    EXPECT_EQ(c.inner, surface.pixel(30, 30)) << int(c.drawMode);
    EXPECT_EQ(kBackground, surface.pixel(62, 62)) << int(c.drawMode);
    EXPECT_EQ(0u, device->release());
  }
}

TEST_F(D2DDrawingTest, PathMatrixHoldsForTheCallOnly) {
  IPermanentDrawDevice* device = beginRecordedDevice();
  ASSERT_NE(nullptr, device);
  EXPECT_EQ(S_OK, device->concatTransformMatrix(Transform{1, 0, 0, 1, 30, 0}));
  IPtr<IGraphicsPath> path(new NativePath(nestedSquares({0}, 10).Get(), true));
  const Transform down{1, 0, 0, 1, 0, 40};
  // The matrix takes the place of the device's transform and is not combined with it: the square
  // lands at x 0 to 10 and y 40 to 50. Combined, it would be 30 further right and cover (35, 45).
  EXPECT_EQ(S_OK, device->drawPath(path, kDrawFill, &down));
  // This drawing depends on the device's own transform being back: only with the shift by 30 does
  // it reach pixel (30, 0).
  EXPECT_EQ(S_OK, device->drawRect(Rect{0, 0, 2, 2}, kDrawFill));
  EXPECT_EQ(S_OK, device->endDraw());
  EXPECT_EQ(kBlack, surface.pixel(5, 45));   // the path under its own matrix only
  EXPECT_EQ(kBackground, surface.pixel(35, 45));
  EXPECT_EQ(kBlack, surface.pixel(30, 0));   // the device's transform afterwards
  EXPECT_EQ(kBackground, surface.pixel(0, 0));
  EXPECT_EQ(0u, device->release());
}

TEST_F(D2DDrawingTest, OpenPathsAreStrokedAsTheyAreClosedOnesAsTheirOutline) {
  IPermanentDrawDevice* device = beginRecordedDevice();
  ASSERT_NE(nullptr, device);
  // The square runs from 10.5 to 39.5 and lacks its left side. The point checked below, (30, 10),
  // is on the top side, which is stroked either way.
  IPtr<IGraphicsPath> open(new NativePath(nestedSquares({10.5f}, 50, false).Get(), false));
  EXPECT_EQ(S_OK, device->drawPath(open, kDrawFrame, nullptr));
  EXPECT_EQ(1, recorded()->count("DrawGeometry"));
  EXPECT_EQ(0, recorded()->count("FillGeometry"));
  EXPECT_EQ(S_OK, device->endDraw());
  EXPECT_EQ(kBlack, surface.pixel(30, 10));
  // The middle stays empty: a frame alone must not fill the figure, even though it was begun as a
  // filled one.
  EXPECT_EQ(kBackground, surface.pixel(30, 30));
  EXPECT_EQ(0u, device->release());
}

TEST_F(D2DDrawingTest, ClosedPathFrameIsItsOutline) {
  DRAWLITH_SKIP_UNDER_WINE("geometry outlines are not implemented (E_NOTIMPL)");
  IPermanentDrawDevice* device = beginRecordedDevice();
  ASSERT_NE(nullptr, device);
  IPtr<IGraphicsPath> closed(new NativePath(nestedSquares({10.5f}, 50).Get(), true));
  // The geometry is like that of the open path apart from the added left side, so what sends this
  // call another way is the closed flag.
  EXPECT_EQ(S_OK, device->drawPath(closed, kDrawFrame, nullptr));
  EXPECT_EQ(S_OK, device->endDraw());
  EXPECT_EQ(1, recorded()->count("DrawGeometry"));
  EXPECT_EQ(kBlack, surface.pixel(30, 10));
  EXPECT_EQ(kBackground, surface.pixel(30, 30));
  EXPECT_EQ(0u, device->release());
}

TEST_F(D2DDrawingTest, PathsOfOtherBackEndsAreRefused) {
  IPermanentDrawDevice* device = beginRecordedDevice();
  ASSERT_NE(nullptr, device);
  IPtr<IGraphicsPath> foreign(new ForeignPath);
  // This path does offer the Direct2D interface but has no geometry behind it, so passing the
  // interface query is not enough to be drawn.
  IPtr<IGraphicsPath> empty(new NativePath(nullptr, true));
  const Transform down{1, 0, 0, 1, 0, 40};
  EXPECT_EQ(E_INVALIDARG, device->drawPath(foreign, kDrawFill, nullptr));
  // The matrix is passed here so that the refusal is also tried where the call brings its own
  // transform.
  EXPECT_EQ(E_INVALIDARG, device->drawPath(empty, kDrawFill, &down));
  EXPECT_EQ(E_INVALIDARG, device->drawPath(nullptr, kDrawFill, nullptr));
  // A refused argument must not put the target into an error state: the pass still ends with
  // success.
  EXPECT_EQ(S_OK, device->endDraw());
  EXPECT_EQ(0, recorded()->count("FillGeometry"));
  EXPECT_EQ(0u, device->release());
}

// ---------------------------------------------------------------------------
// Clearing

TEST_F(D2DDrawingTest, ClearRectIsClippedToTheRectangleInUserSpace) {
  IPermanentDrawDevice* device = beginRecordedDevice();
  ASSERT_NE(nullptr, device);
  // A surface filled with black lets the cleared pixels be told from both the drawing and the
  // background.
  EXPECT_EQ(S_OK, device->drawRect(kEverything, kDrawFill));
  EXPECT_EQ(S_OK, device->concatTransformMatrix(Transform{2, 0, 0, 2, 0, 0}));
  // Under the scale of 2 the rectangle covers pixels 10 to 19 on both axes, which makes 100.
  EXPECT_EQ(S_OK, device->clearRect(Rect{5, 5, 5, 5}));
  EXPECT_EQ(S_OK, device->drawRect(Rect{0, 0, 1, 1}, kDrawFill));  // the clip is gone again
  EXPECT_EQ(S_OK, device->endDraw());
  EXPECT_EQ(100, surface.count(0x00000000, 10, 10, 20, 20));
  // The count over the whole surface equals the one within the rectangle, so nothing outside it
  // was cleared.
  EXPECT_EQ(100, surface.count(0x00000000));
  // Each clip pushed for a clear has to be popped again; Direct2D fails the pass when the two do
  // not balance.
  EXPECT_EQ(recorded()->count("PushAxisAlignedClip"), recorded()->count("PopAxisAlignedClip"));
  EXPECT_EQ(0u, device->release());
}

// ---------------------------------------------------------------------------
// Bitmaps

TEST_F(D2DDrawingTest, BitmapsOfOtherBackEndsAnswerSFalseAndDrawNothing) {
  IPermanentDrawDevice* device = beginRecordedDevice();
  ASSERT_NE(nullptr, device);
  IPtr<IBitmap> foreign(new ForeignBitmap);
  // A bitmap that cannot be drawn, null included, is answered with S_FALSE. That still passes a
  // SUCCEEDED test, so a caller who needs to know must compare the code itself.
  EXPECT_EQ(S_FALSE, device->drawBitmap(foreign, Rect{0, 0, 8, 8}, Point{0, 0}, 1.0));
  EXPECT_EQ(S_FALSE, device->drawBitmapStretched(foreign, Rect{0, 0, 8, 8}, 1.0));
  EXPECT_EQ(S_FALSE, device->drawBitmap(nullptr, Rect{0, 0, 8, 8}, Point{0, 0}, 1.0));
  EXPECT_EQ(S_OK, device->endDraw());
  EXPECT_EQ(0, recorded()->count("DrawBitmap"));
  EXPECT_EQ(kSize * kSize, surface.count(kBackground));
  EXPECT_EQ(0u, device->release());
}

TEST_F(D2DDrawingTest, BitmapsOfThisBackEndAreDrawnUnscaledAndStretched) {
  QueryPtr<IFactory> d2d(factory);
  ASSERT_TRUE(d2d);
  IBitmapFactory* bitmaps = d2d->getBitmapFactory();
  ASSERT_NE(nullptr, bitmaps);
  IPtr<IBitmap> bitmap(bitmaps->createBitmap(Geometry::VSize<double>{8, 8}));
  ASSERT_TRUE(bitmap);
  {
    // The block ends the write lock before the device draws from the bitmap.
    IPtr<IBitmapPixelAccessor> pixels(bitmap->lockPixels(kLockWrite));
    ASSERT_TRUE(pixels);
    for (uint32 y = 0; y < 8; ++y) {
      uint8* row = pixels->getRow(y);
      // Each pixel is copied as a four-byte word because the rows are handed out as bytes. One
      // colour throughout keeps the stretched result exact inside the bitmap.
      for (uint32 x = 0; x < 8; ++x) std::memcpy(row + x * 4, &kRed, 4);
    }
  }
  IPermanentDrawDevice* device = beginRecordedDevice();
  ASSERT_NE(nullptr, device);
  // The rectangle picks 4 by 4 pixels of the source, and the point says where its corner goes:
  // they land at 10 to 13 on both axes, not moved by the source offset of 2.
  EXPECT_EQ(S_OK, device->drawBitmap(bitmap, Rect{2, 2, 4, 4}, Point{10, 10}, 1.0));
  EXPECT_EQ(S_OK, device->drawBitmapStretched(bitmap, Rect{30, 30, 16, 16}, 1.0));
  EXPECT_EQ(S_OK, device->endDraw());
  // The larger area holds the same 16 red pixels as the small one below, so the part of the bitmap
  // outside the source rectangle was not drawn.
  EXPECT_EQ(16, surface.count(kRed, 0, 0, 30, 30));
  EXPECT_EQ(16, surface.count(kRed, 10, 10, 14, 14));
  EXPECT_EQ(16 * 16, surface.count(kRed, 30, 30, 46, 46));
  EXPECT_EQ(0u, device->release());
}

// ---------------------------------------------------------------------------
// Text

TEST_F(D2DDrawingTest, TextNeedsAFontOfThisBackEnd) {
  IPermanentDrawDevice* device = beginRecordedDevice();
  ASSERT_NE(nullptr, device);
  IPtr<IFontFace> foreign(new ForeignFont);
  // Recognisable values, so that the comparison after the calls shows that a refused font leaves
  // the output alone.
  Rect extent{1, 2, 3, 4};
  // A missing font is an invalid argument, while a font of another back end gets S_FALSE; the
  // extent calls below make the same distinction.
  EXPECT_EQ(E_INVALIDARG, device->drawString(L"Hello", Rect{0, 0, 50, 20}, nullptr, kBlack, kAlignLeft));
  EXPECT_EQ(S_FALSE, device->drawString(L"Hello", Rect{0, 0, 50, 20}, foreign, kBlack, kAlignLeft));
  EXPECT_EQ(E_INVALIDARG, device->getStringExtent(nullptr, L"Hello", &extent));
  EXPECT_EQ(S_FALSE, device->getStringExtent(foreign, L"Hello", &extent));
  EXPECT_EQ((Rect{1, 2, 3, 4}), extent);
  // The metrics pointer is null, so the answer has to come before anything is written through it.
  EXPECT_EQ(E_NOTIMPL, device->getFontMetrics(foreign, nullptr));
  double width = 0;
  EXPECT_EQ(E_NOTIMPL, device->getStringWidth(foreign, L"Hello", &width));
  EXPECT_EQ(S_OK, device->endDraw());
  EXPECT_EQ(0, recorded()->count("DrawText") + recorded()->count("DrawTextLayout"));
  EXPECT_EQ(0u, device->release());
}

// ---------------------------------------------------------------------------
// Batches

TEST_F(D2DDrawingTest, LineBatchesDrawWithTheCurrentPenOpaqueBlackOnAFreshDevice) {
  IPermanentDrawDevice* device = beginRecordedDevice();
  ASSERT_NE(nullptr, device);
  IPtr<RecordingLines> lines(new RecordingLines);
  EXPECT_EQ(S_OK, device->drawFastLines(lines.get()));
  // The test stops here if the batch was not drawn, since the fields below would then hold their
  // starting values.
  ASSERT_EQ(1, lines->draws);
  EXPECT_EQ(0.0f, lines->color.r);
  EXPECT_EQ(0.0f, lines->color.g);
  EXPECT_EQ(0.0f, lines->color.b);
  EXPECT_EQ(1.0f, lines->color.a);
  EXPECT_EQ(1.0f, lines->width);
  // The pen was not touched, so there is no stroke style to pass on, and null stands for a plain
  // solid line.
  EXPECT_EQ(nullptr, lines->style);
  EXPECT_EQ(S_OK, device->setPenWidth(3));
  EXPECT_EQ(S_OK, device->setLineStyle(dashed({2, 2})));
  // Width and style are set after the first drawing, so this call shows that they are read again
  // for each batch.
  EXPECT_EQ(S_OK, device->drawFastLines(lines.get()));
  EXPECT_EQ(3.0f, lines->width);
  EXPECT_NE(nullptr, lines->style);
  EXPECT_EQ(S_OK, device->endDraw());
  EXPECT_EQ(0u, device->release());
}

TEST_F(D2DDrawingTest, BatchesOfOtherBackEndsAndRectangleBatchesAreRefused) {
  IPermanentDrawDevice* device = beginRecordedDevice();
  ASSERT_NE(nullptr, device);
  IPtr<IFastLines> foreign(new ForeignLines);
  EXPECT_EQ(E_INVALIDARG, device->drawFastLines(foreign));
  EXPECT_EQ(E_INVALIDARG, device->drawFastLines(nullptr));
  // The count is a valid one, so null means that the device offers no rectangle batches at all.
  // Callers have to check the result.
  EXPECT_EQ(nullptr, device->createFastRects(10));
  // A null rectangle batch is answered as not implemented, unlike the null line batch above, which
  // is an invalid argument.
  EXPECT_EQ(E_NOTIMPL, device->drawFastRects(nullptr, kDrawFill));
  EXPECT_EQ(S_OK, device->endDraw());
  EXPECT_EQ(0u, device->release());
}
