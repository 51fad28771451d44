/*
 * Turns text into paths and checks where the outlines lie, which input is refused and what stays
 * alive afterwards. Outlines are replayed into a recording accessor and reduced to the vertical
 * span of each figure, so lines can be compared without knowing the font's exact shapes. The last
 * test counts COM references from outside, with a font face that holds on to its layout and a
 * geometry reference taken before the path is dropped.
 */
#include "graphics/d2d/d2d_path_geometry.h"
#include "graphics/d2d/dw_font_face.h"
#include "graphics/d2d/dw_font_family.h"

#include "graphics/interfaces/drawlith.h"
#include "graphics/interfaces/factory.h"
#include "tests/graphics/d2d/dwrite_fixture.h"
#include "tests/graphics/d2d/path_recording_accessor.h"

#include <d2d1.h>

#include <algorithm>
#include <vector>

using namespace Malvor;
using namespace Malvor::Graphics;
using Malvor::TestSupport::AccessorCall;
using Malvor::TestSupport::RecordingAccessor;

namespace {

// The vertical extent of one figure of an outline.
struct FigureSpan {
  // The y axis points down, so top is the smaller value.
  double top;
  double bottom;
};

class D2DPathTextTest : public TestSupport::DWriteTest {
 protected:
  void SetUp() override {
    // The base set-up comes first; it provides the DirectWrite side that the fonts come from.
    DWriteTest::SetUp();
    ASSERT_TRUE(SUCCEEDED(D2D1CreateFactory(D2D1_FACTORY_TYPE_MULTI_THREADED, d2d.GetAddressOf())));
  }
  IPtr<IGraphicsPath> outline(const char16* text, IFontFace* font) {
    ID2D1PathGeometry* geometry = nullptr;
    d2d->CreatePathGeometry(&geometry);
    return IPtr<IGraphicsPath>(D2DPathGeometryImpl::createFromText(geometry, text, font, d2d.Get()));
  }
  static std::vector<FigureSpan> figures(IGraphicsPath* path) {
    IPtr<RecordingAccessor> sink(new RecordingAccessor);
    EXPECT_EQ(S_OK, QueryPtr<IGraphicsPathIterator>(path)->iterate(sink.get()));
    std::vector<FigureSpan> spans;
    for (const AccessorCall& call : sink->calls) {
      // A begin carries x, y and the filled flag, so the span starts as the single height y.
      if (call.name == "beginFigure") spans.push_back({call.values[1], call.values[1]});
      // The one value of a closeFigure is a flag and not a coordinate. The check for an empty list
      // guards the back() calls below.
      if (call.name == "closeFigure" || spans.empty()) continue;
      // Values come as x, y pairs, so odd indexes are heights: 1, 3 and 5 for a cubic. Control
      // points count too, so a span may reach a little beyond the curve itself.
      for (size_t i = 1; i < call.values.size(); i += 2) {
        spans.back().top = std::min(spans.back().top, call.values[i]);
        spans.back().bottom = std::max(spans.back().bottom, call.values[i]);
      }
    }
    return spans;
  }

  Microsoft::WRL::ComPtr<ID2D1Factory> d2d;
};

}  // namespace

TEST_F(D2DPathTextTest, TheOutlineOfOneLetterHasItsTopAtZero) {
  IPtr<IFontFace> font = face(L"Liberation Sans", 40);
  ASSERT_TRUE(font);
  IPtr<IGraphicsPath> path = outline(L"A", font.get());
  ASSERT_TRUE(path);
  Geometry::VRect<double> bounds;
  ASSERT_EQ(S_OK, path->getBounds(bounds));
  // The outline is placed by its highest point and not by its baseline, which would give a
  // negative top.
  EXPECT_NEAR(0, bounds.y, 1e-3);
  EXPECT_GT(bounds.height, 20);
  EXPECT_GT(bounds.width, 20);
  EXPECT_FALSE(figures(path.get()).empty());
}

TEST_F(D2DPathTextTest, EachLineIsPlacedAtItsOwnBaseline) {
  IPtr<IFontFace> font = face(L"Liberation Sans", 40);
  ASSERT_TRUE(font);
  IPtr<IGraphicsPath> one = outline(L"A", font.get());
  IPtr<IGraphicsPath> two = outline(L"A\nB", font.get());
  ASSERT_TRUE(one && two);
  const std::vector<FigureSpan> letterA = figures(one.get());
  const std::vector<FigureSpan> both = figures(two.get());
  // This also guards the loops below, which index the two-line list by the figure count of the
  // single letter.
  ASSERT_GT(both.size(), letterA.size());
  // The figures of "B" lie wholly below those of "A".
  double bottomOfA = 0;
  // The figures come in text order, so the first ones belong to "A", as many as the letter has
  // alone.
  for (size_t i = 0; i < letterA.size(); ++i) bottomOfA = std::max(bottomOfA, both[i].bottom);
  for (size_t i = letterA.size(); i < both.size(); ++i) EXPECT_GT(both[i].top, bottomOfA) << i;
}

TEST_F(D2DPathTextTest, TheFactoryMakesTextPathsAndRefusesForeignFonts) {
  IPtr<IFactory2> d2dFactory(static_cast<IFactory2*>(createGraphicsFactory2(fuidData(IFactory2::iid), "D2D")));
  ASSERT_TRUE(d2dFactory);
  IPtr<IFontFace> font = face(L"Liberation Sans", 20);
  ASSERT_TRUE(font);
  IPtr<IGraphicsPath> path(d2dFactory->createTextPath(L"Hi", font.get()));
  ASSERT_TRUE(path);
  Geometry::VRect<double> bounds;
  ASSERT_EQ(S_OK, path->getBounds(bounds));
  EXPECT_NEAR(0, bounds.y, 1e-3);
  // Missing text and a missing font both give null instead of an empty path.
  EXPECT_EQ(nullptr, d2dFactory->createTextPath(nullptr, font.get()));
  EXPECT_EQ(nullptr, d2dFactory->createTextPath(L"Hi", nullptr));
}

// Text without glyph outlines makes a path without figures, which has no
// bounds: the record is left as it was.
TEST_F(D2DPathTextTest, TextWithoutOutlinesHasNoBounds) {
  IPtr<IFactory2> d2dFactory(static_cast<IFactory2*>(createGraphicsFactory2(fuidData(IFactory2::iid), "D2D")));
  ASSERT_TRUE(d2dFactory);
  IPtr<IFontFace> font = face(L"Liberation Sans", 20);
  ASSERT_TRUE(font);
  for (const char16* text : {L"", L" "}) {
    IPtr<IGraphicsPath> path(d2dFactory->createTextPath(text, font.get()));
    ASSERT_TRUE(path);
    // Recognisable values, so that any write to the record would show.
    Geometry::VRect<double> bounds{1, 2, 3, 4};
    EXPECT_EQ(S_FALSE, path->getBounds(bounds));
    EXPECT_EQ((Geometry::VRect<double>{1, 2, 3, 4}), bounds);
  }
}

namespace {

// A face that keeps a reference to the last layout it made, so that the test
// can see whether the path let go of its own.
class LayoutKeepingFace : public DWFontFace {
 public:
  using DWFontFace::DWFontFace;
  ~LayoutKeepingFace() override {
    // Gives back the reference taken in createTextLayout.
    if (made) made->Release();
  }
  IDWriteTextLayout* createTextLayout(const char16* text, const Geometry::VSize<double>* box) override {
    IDWriteTextLayout* layout = DWFontFace::createTextLayout(text, box);
    if (layout) {
      // A newer layout replaces the kept one, so at most one reference is held at a time.
      if (made) made->Release();
      made = layout;
      // This reference is the face's own; the one from the base call goes to the caller, who still
      // has to release it.
      made->AddRef();
    }
    return layout;
  }
  IDWriteTextLayout* made = nullptr;
};

// The count a COM object has besides the one this call adds and takes back.
ULONG comReferences(IUnknown* object) {
  // Release answers the count that is left, which is the only way to read it through IUnknown. The
  // caller must hold a valid object.
  object->AddRef();
  return object->Release();
}

}  // namespace

TEST_F(D2DPathTextTest, APathsGeometryAndTheTextLayoutGoWithThePath) {
  IPtr<IFactory2> d2dFactory(static_cast<IFactory2*>(createGraphicsFactory2(fuidData(IFactory2::iid), "D2D")));
  ASSERT_TRUE(d2dFactory);
  IPtr<IFontFace> plain = face(L"Liberation Sans", 20);
  ASSERT_TRUE(plain);
  // The face takes its text format from an ordinary one, so it behaves the same apart from keeping
  // the layout.
  IPtr<LayoutKeepingFace> font(new LayoutKeepingFace(factory.Get(),
                                                     static_cast<DWFontFamiliy*>(family(L"Liberation Sans")),
                                                     native(plain.get())->getTextFormat(), 0));

  IPtr<IGraphicsPath> empty(d2dFactory->createGraphicsPath());
  IPtr<IGraphicsPath> text(d2dFactory->createTextPath(L"Hi", static_cast<IFontFace*>(font.get())));
  ASSERT_TRUE(empty && text);
  // Shows that the path really asked this face for its layout; otherwise the count below would
  // have no object to look at.
  ASSERT_NE(nullptr, font->made);
  // The face's reference is the only one left once the path is made.
  EXPECT_EQ(1u, comReferences(font->made));

  for (IPtr<IGraphicsPath>* path : {&empty, &text}) {
    ID2D1PathGeometry* geometry = QueryPtr<D2DPathGeometry>(path->get())->getGeometry();
    ASSERT_NE(nullptr, geometry);
    // The extra reference keeps the geometry alive past the path. If its release then answers 0,
    // the path held the only other one; a leaked reference would leave 1 or more.
    geometry->AddRef();
    path->reset();
    EXPECT_EQ(0u, geometry->Release());
  }
}
