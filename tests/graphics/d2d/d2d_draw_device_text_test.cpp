// Text through the Direct2D draw device with a DirectWrite face of this back
// end, stood in for by a face over a text format of the test's own.
#include "graphics/d2d/d2d_draw_device.h"
#include "graphics/interfaces/font.h"
#include "tests/graphics/d2d/draw_device_fixture.h"

#include <dwrite.h>

using namespace Malvor;
using namespace Malvor::Graphics;
using namespace Malvor::TestSupport;
using Microsoft::WRL::ComPtr;

namespace {

using Rect = Geometry::VRect<double>;

// A reference-counted face that answers IFontFace and ID2DFontFace directly and IFontFaceWin
// through them. Size, style, metrics, text format and layout are real answers. The width and
// extent calls and getLogFont return E_NOTIMPL, so a device that came to depend on them would get
// a failure here, not a made-up number.
class TextFace
    : public FUnknownImpl::ImplementsImpl<QueryInterfaceEnd<RefCounted>, Directly<IFontFace, ID2DFontFace>,
                                          Indirectly<IFontFaceWin>> {
 public:
  TextFace(IDWriteFactory* factory, IDWriteTextFormat* format, uint32 style)
      : factory(factory), format(format), style(style) {}

  // IFontFace
  IFontDescription* getDescription() override { return nullptr; }
  // Metrics are fixed fractions of the format's size and are not read from the font. At the
  // fixture's size of 20 the ascent is 18 and the descent 5.
  ResultCode getMetrics(FontMetrics* out) override {
    out->ascent = format->GetFontSize() * 0.9;
    out->descent = format->GetFontSize() * 0.25;
    return S_OK;
  }
  double getSize() override { return format->GetFontSize(); }
  uint32 getStyle() override { return style; }
  ResultCode getStringWidth(const char16*, double*) override { return E_NOTIMPL; }
  ResultCode getFontMetricsOnDevice(IDrawDevice*, FontMetrics*) override { return E_NOTIMPL; }
  ResultCode getStringExtentOnDevice(IDrawDevice*, const char16*, Rect*) override { return E_NOTIMPL; }
  ResultCode getStringWidthOnDevice(IDrawDevice*, const char16*, double*) override { return E_NOTIMPL; }
  // IFontFaceWin
  ResultCode getLogFont(LOGFONTW*) override { return E_NOTIMPL; }
  // ID2DFontFace
  IDWriteTextFormat* getTextFormat() override { return format.Get(); }
  // The layout is returned with the reference CreateTextLayout gave it, so the caller has to
  // release it. A failed creation shows up only as a null pointer.
  IDWriteTextLayout* createTextLayout(const char16* text, const Geometry::VSize<double>* box) override {
    IDWriteTextLayout* layout = nullptr;
    // Without a box the layout gets 1000 by 1000, wide enough that a short string stays on one
    // line.
    const float width = box ? float(box->width) : 1000.0f, height = box ? float(box->height) : 1000.0f;
    factory->CreateTextLayout(text, UINT32(wcslen(text)), format.Get(), width, height, &layout);
    return layout;
  }
  // The value is recorded and not applied to the format, so a test can compare exactly what the
  // device handed over.
  void setAlignment(int32 alignment) override { alignments.push_back(alignment); }

  std::vector<int32> alignments;

 private:
  ComPtr<IDWriteFactory> factory;
  ComPtr<IDWriteTextFormat> format;
  uint32 style;
};

class D2DTextTest : public D2DDrawDeviceTest {
 protected:
  // The base fixture is set up first. A failed ASSERT here makes GoogleTest skip the test body, so
  // the tests can use dwrite and format without checking them.
  void SetUp() override {
    D2DDrawDeviceTest::SetUp();
    ASSERT_EQ(S_OK, DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, __uuidof(IDWriteFactory),
                                        reinterpret_cast<IUnknown**>(dwrite.GetAddressOf())));
    ASSERT_EQ(S_OK, dwrite->CreateTextFormat(L"Arial", nullptr, DWRITE_FONT_WEIGHT_NORMAL, DWRITE_FONT_STYLE_NORMAL,
                                             DWRITE_FONT_STRETCH_NORMAL, 20.0f, L"en-us", &format));
  }

  ComPtr<IDWriteFactory> dwrite;
  ComPtr<IDWriteTextFormat> format;
};

}  // namespace

// A face of style 0 is expected to take the DrawText route, with no layout built. The underlined
// case below takes the other one.
TEST_F(D2DTextTest, PlainTextIsDrawnInItsColourWithTheAlignmentPassedOn) {
  IPtr<TextFace> face(new TextFace(dwrite.Get(), format.Get(), 0));
  IPermanentDrawDevice* device = beginRecordedDevice();
  ASSERT_NE(nullptr, device);
  EXPECT_EQ(S_OK, device->drawString(L"Hello", Rect{2, 2, 60, 30}, face.get(), kRed, kAlignLeft | kAlignTop));
  EXPECT_EQ(S_OK, device->endDraw());
  EXPECT_EQ(1, recorded()->count("DrawText"));
  EXPECT_EQ(0, recorded()->count("DrawTextLayout"));
  // The size is asserted before the element is read. It also proves that one drawString sets the
  // alignment once, with the two flags still combined in one value.
  ASSERT_EQ(1u, face->alignments.size());
  EXPECT_EQ(int32(kAlignLeft | kAlignTop), face->alignments[0]);
  // A lower bound and not an exact number, because how many pixels the glyphs cover depends on the
  // font and its rasterization.
  EXPECT_GT(surface.count(kRed), 20);
  EXPECT_EQ(0, surface.count(kBlack));
  // A count of 0 shows that this was the last reference, so neither the drawing nor the recording
  // kept the device alive.
  EXPECT_EQ(0u, device->release());
}

// ID2D1RenderTarget::DrawText has no way to ask for an underline, while a text layout carries one
// per character range. That is why the style of the face decides which call is expected.
TEST_F(D2DTextTest, UnderlinedTextIsDrawnThroughALayoutAtTheRectangleOrigin) {
  IPtr<TextFace> face(new TextFace(dwrite.Get(), format.Get(), kFontUnderline));
  IPermanentDrawDevice* device = beginRecordedDevice();
  ASSERT_NE(nullptr, device);
  EXPECT_EQ(S_OK, device->drawString(L"Hello", Rect{2, 2, 60, 30}, face.get(), kBlue, kAlignLeft | kAlignTop));
  EXPECT_EQ(S_OK, device->endDraw());
  EXPECT_EQ(0, recorded()->count("DrawText"));
  ASSERT_EQ(1, recorded()->count("DrawTextLayout"));
  // Layouts and origins are recorded in separate lists, and the size is asserted before element 0
  // is read from them.
  ASSERT_EQ(1u, recorded()->textLayouts.size());
  EXPECT_EQ(2.0f, recorded()->textLayoutOrigins[0].x);
  EXPECT_EQ(2.0f, recorded()->textLayoutOrigins[0].y);
  IDWriteTextLayout* layout = recorded()->textLayouts[0].Get();
  // The layout box takes the rectangle's width and height, 60 and 30, and not its right and bottom
  // edges, which would be 62 and 32.
  EXPECT_EQ(60.0f, layout->GetMaxWidth());
  EXPECT_EQ(30.0f, layout->GetMaxHeight());
  BOOL underlined = FALSE;
  ASSERT_EQ(S_OK, layout->GetUnderline(0, &underlined));
  EXPECT_TRUE(underlined);
  // Positions 0 and 4 are the first and last characters of "Hello", so the underline has to span
  // the string and not just its start.
  ASSERT_EQ(S_OK, layout->GetUnderline(4, &underlined));
  EXPECT_TRUE(underlined);
  // Nothing is drawn above or left of the rectangle's origin.
  EXPECT_GT(surface.count(kBlue), 20);
  // The bounds are left, top, right, bottom: first the two columns left of x = 2, then the two
  // rows above y = 2.
  EXPECT_EQ(0, surface.count(kBlue, 0, 0, 2, kSize));
  EXPECT_EQ(0, surface.count(kBlue, 0, 0, kSize, 2));
  EXPECT_EQ(0u, device->release());
}

TEST_F(D2DTextTest, TextExtentIsTheLayoutSizeAtTheOrigin) {
  IPtr<TextFace> face(new TextFace(dwrite.Get(), format.Get(), 0));
  IPermanentDrawDevice* device = beginRecordedDevice();
  ASSERT_NE(nullptr, device);
  // The origin starts at 5, 5 so that the zeros checked below must have been written by the call
  // and cannot be left over.
  Rect extent{5, 5, 0, 0};
  EXPECT_EQ(S_OK, device->getStringExtent(face.get(), L"Hello", &extent));
  EXPECT_EQ(0.0, extent.x);
  EXPECT_EQ(0.0, extent.y);
  // The range is loose so that another font in place of Arial still passes. The upper limit also
  // tells the measured text from the face's default box, which is 1000 wide.
  EXPECT_GT(extent.width, 20.0);
  EXPECT_LT(extent.width, 100.0);
  EXPECT_GT(extent.height, 15.0);
  // Both refused calls are made inside the drawing pass. The S_OK from endDraw afterwards shows
  // that they leave no error behind in the target.
  EXPECT_EQ(E_INVALIDARG, device->getStringExtent(face.get(), L"Hello", nullptr));
  EXPECT_EQ(E_INVALIDARG, device->drawString(nullptr, Rect{0, 0, 10, 10}, face.get(), kRed, 0));
  EXPECT_EQ(S_OK, device->endDraw());
  EXPECT_EQ(0u, device->release());
}

TEST_F(D2DTextTest, TextAtAPointIsDrawnInItsColour) {
  IPtr<TextFace> face(new TextFace(dwrite.Get(), format.Get(), 0));
  IPermanentDrawDevice* device = beginRecordedDevice();
  ASSERT_NE(nullptr, device);
  IPtr<ITextDevice> text = QueryPtr<ITextDevice>(static_cast<FUnknown*>(device));
  ASSERT_TRUE(text);
  // The colour word is ARGB, so this is red with alpha 0x80: translucent text counts as drawable
  // too.
  EXPECT_TRUE(text->canDrawTextColor(0x80ff0000));
  EXPECT_EQ(S_OK, text->drawText(L"Hello", Geometry::VPoint<double>{2, 2}, face.get(), kRed));
  EXPECT_EQ(E_INVALIDARG, text->drawText(L"Hello", Geometry::VPoint<double>{2, 2}, nullptr, kRed));
  EXPECT_EQ(E_INVALIDARG, text->drawText(nullptr, Geometry::VPoint<double>{2, 2}, face.get(), kRed));
  // The query holds a reference to the device. Without this reset the release at the end would not
  // return 0.
  text.reset();
  EXPECT_EQ(S_OK, device->endDraw());
  EXPECT_GT(surface.count(kRed), 20);
  // By the face's metrics a line that starts at y = 2 ends at 2 + 18 + 5 = 25, so the lower half
  // of the surface, from row 32, has to stay free of text.
  EXPECT_EQ(0, surface.count(kRed, 0, 32, 64, 64));  // one line at the top
  EXPECT_EQ(0u, device->release());
}

// Unlike drawString, which leaves the underline to the layout, drawText is expected to draw it as
// a line of its own. That line could disturb the device's pen, so the test brackets it with pen
// settings and a later line.
TEST_F(D2DTextTest, UnderlineIsDrawnInTheTextColourAndLeavesThePenAsItWas) {
  IPtr<TextFace> face(new TextFace(dwrite.Get(), format.Get(), kFontUnderline));
  IPermanentDrawDevice* device = beginRecordedDevice();
  ASSERT_NE(nullptr, device);
  IPtr<ITextDevice> text = QueryPtr<ITextDevice>(static_cast<FUnknown*>(device));
  // Blue and 3.0 differ from both the text colour and a plausible underline thickness, so a mix-up
  // in either direction shows in the recorded lines.
  device->setPenColor(kBlue);
  device->setPenWidth(3.0);
  EXPECT_EQ(S_OK, text->drawText(L"Hello", Geometry::VPoint<double>{2, 2}, face.get(), kRed));
  EXPECT_EQ(S_OK, device->drawLine(Geometry::VPoint<double>{0, 60}, Geometry::VPoint<double>{60, 60}));
  text.reset();
  EXPECT_EQ(S_OK, device->endDraw());

  const std::vector<RecordedLine>& lines = recorded()->lines;
  // The lines are in call order: index 0 is the underline from drawText, index 1 the line from
  // drawLine.
  ASSERT_EQ(2u, lines.size());
  ComPtr<ID2D1SolidColorBrush> underlinePen, laterPen;
  // The colours are read after the pass has ended, so both recorded brushes must still show the
  // colour their line was drawn with.
  ASSERT_EQ(S_OK, lines[0].brush.As(&underlinePen));
  ASSERT_EQ(S_OK, lines[1].brush.As(&laterPen));
  EXPECT_EQ(1.0f, underlinePen->GetColor().r);
  EXPECT_EQ(0.0f, underlinePen->GetColor().b);
  // The thickness must be positive yet below the pen's 3.0, which shows that the pen width was not
  // used for the underline.
  EXPECT_GT(lines[0].width, 0.0f);
  EXPECT_LT(lines[0].width, 3.0f);
  EXPECT_GT(lines[0].from.y, 2.0f);  // below the top of the line box
  EXPECT_LT(lines[0].from.y, 30.0f);
  EXPECT_EQ(0.0f, laterPen->GetColor().r);
  EXPECT_EQ(1.0f, laterPen->GetColor().b);
  EXPECT_EQ(3.0f, lines[1].width);
  EXPECT_EQ(0u, device->release());
}
