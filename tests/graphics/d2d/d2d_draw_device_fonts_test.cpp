// Text on the Direct2D draw device: drawString and getStringExtent with the
// faces of the "D2D" factory's font collection, read back from the pixels
// and from the calls the device made on its render target.
#include "graphics/d2d/d2d_draw_device.h"
#include "graphics/d2d/dw_font_face.h"
#include "tests/graphics/d2d/draw_device_fixture.h"
#include "tests/graphics/d2d/measuring_fakes.h"

#include <algorithm>

using namespace Malvor;
using namespace Malvor::Graphics;
using namespace Malvor::TestSupport;

namespace {

using Rect = Geometry::VRect<double>;

class D2DDrawDeviceFontsTest : public D2DDrawDeviceTest {
 protected:
  // The factory's collection (borrowed; the factory keeps it).
  IFontCollection* collection() {
    QueryPtr<IFactory> plain(factory);
    return plain ? plain->getFontCollection() : nullptr;
  }
  // Returns an empty pointer when the collection, the family or the face is missing, so tests
  // check it before use. The family is borrowed from the collection, while the new face is owned
  // by the caller.
  IPtr<IFontFace> face(double size, uint32 style = 0) {
    IFontCollection* fonts = collection();
    IFontDescription* family = fonts ? fonts->findFamily(L"Liberation Sans") : nullptr;
    return IPtr<IFontFace>(family ? family->createFontFace(size, style) : nullptr);
  }
  // A recorded device in a pass whose target is painted with the background
  // first, so that any other pixel afterwards is ink.
  IPermanentDrawDevice* beginTextDevice(DibSurface* target = nullptr) {
    IPermanentDrawDevice* device = beginRecordedDevice(target);
    if (!device) return nullptr;
    device->setBrushColor(kBackground);
    device->drawRect(Rect{0, 0, double(kSize), double(kSize)}, kDrawFill);
    return device;
  }
  // Pixels of the rectangle that are no longer the background.
  int ink(int left, int top, int right, int bottom) const {
    // The rectangle's area less its background pixels: a 32 x 32 quadrant with 1000 of them left
    // has 24 pixels of ink. It counts partly covered edge pixels too, which an exact colour count
    // would miss. It reads the fixture's surface, not one passed to beginTextDevice.
    return (right - left) * (bottom - top) - surface.count(kBackground, left, top, right, bottom);
  }
  int called(const char* name) const {
    // Matches whole names, so DrawTextLayout is not counted as DrawText.
    return int(std::count(recorded()->calls.begin(), recorded()->calls.end(), name));
  }
};

TEST_F(D2DDrawDeviceFontsTest, TheFactoryHandsOutItsDirectWriteCollection) {
  IFontCollection* fonts = collection();
  ASSERT_NE(fonts, nullptr);
  // The same pointer again shows that the collection is kept and not built anew for each call,
  // which borrowing it relies on.
  EXPECT_EQ(fonts, collection());
  EXPECT_GT(fonts->getCount(), 0);
  QueryPtr<ID2DFontCollection> native(fonts);
  EXPECT_TRUE(native);
  // The family is asked for in lower case to show that the lookup ignores case.
  EXPECT_NE(fonts->findFamily(L"liberation serif"), nullptr);
}

TEST_F(D2DDrawDeviceFontsTest, TheFactoryMakesAFaceFromALogFont) {
  LOGFONTW lf{};
  // In a LOGFONT a negative height means the character height without internal leading, so -15
  // asks for a face of size 15.
  lf.lfHeight = -15;
  lf.lfWeight = FW_BOLD;
  wcscpy(lf.lfFaceName, L"Liberation Mono");
  IPtr<IFontFace> f(factory->createFontFromLogFont(&lf));
  ASSERT_TRUE(f);
  EXPECT_EQ(f->getSize(), 15);
  EXPECT_EQ(f->getStyle(), uint32(kFontBold));
  EXPECT_STREQ(f->getDescription()->getName(), L"Liberation Mono");
  // The smallest LONG has no positive counterpart, since negating it overflows. The factory must
  // return null instead of making a face from it.
  lf.lfHeight = LONG(0x80000000);
  EXPECT_EQ(factory->createFontFromLogFont(&lf), nullptr);
  EXPECT_EQ(factory->createFontFromLogFont(nullptr), nullptr);
}

TEST_F(D2DDrawDeviceFontsTest, TextLandsWhereTheAlignmentPutsIt) {
  struct Case {
    uint32 alignment;
    int left, top;  // the quadrant of 32 x 32 that holds the text
  };
  for (const Case& c : {Case{kAlignLeft | kAlignTop, 0, 0}, Case{kAlignRight | kAlignTop, 32, 0},
                        Case{kAlignLeft | kAlignBottom, 0, 32}, Case{kAlignRight | kAlignBottom, 32, 32}}) {
    surface.fill(kBackground);
    IPtr<IFontFace> f = face(16);
    ASSERT_TRUE(f);
    IPermanentDrawDevice* device = beginTextDevice();
    ASSERT_NE(nullptr, device);
    EXPECT_EQ(S_OK, device->drawString(L"Ti", Rect{0, 0, 64, 64}, f.get(), kRed, c.alignment));
    EXPECT_EQ(S_OK, device->endDraw());
    // Text without an underline takes the direct DrawText route. The layout route is reserved here
    // for faces that need more, as the underline test shows.
    EXPECT_EQ(1, called("DrawText"));
    EXPECT_EQ(0, called("DrawTextLayout"));
    EXPECT_EQ(0u, device->release());

    int inside = ink(c.left, c.top, c.left + 32, c.top + 32);
    EXPECT_GT(inside, 20) << c.alignment;
    // The ink of the whole surface equals that of the quadrant, so nothing spilled into the other
    // three. Alone, the limit of 20 would just show that something was drawn there.
    EXPECT_EQ(ink(0, 0, 64, 64), inside) << c.alignment;
    EXPECT_GT(surface.count(kRed), 0) << "the text has the colour asked for";
  }
}

TEST_F(D2DDrawDeviceFontsTest, CentredTextStaysOffTheEdges) {
  IPtr<IFontFace> f = face(12);
  ASSERT_TRUE(f);
  IPermanentDrawDevice* device = beginTextDevice();
  ASSERT_NE(nullptr, device);
  // With no alignment flag the text is centred on both axes. The letter must then lie wholly
  // within the middle square from 16 to 48, which the two ink counts confirm by being equal.
  EXPECT_EQ(S_OK, device->drawString(L"o", Rect{0, 0, 64, 64}, f.get(), kBlue, 0));
  EXPECT_EQ(S_OK, device->endDraw());
  EXPECT_EQ(0u, device->release());
  EXPECT_GT(ink(16, 16, 48, 48), 5);
  EXPECT_EQ(ink(0, 0, 64, 64), ink(16, 16, 48, 48));
}

TEST_F(D2DDrawDeviceFontsTest, UnderlinedTextIsDrawnThroughALayoutWithItsLine) {
  IPtr<IFontFace> plain = face(16);
  IPtr<IFontFace> underlined = face(16, kFontUnderline);
  ASSERT_TRUE(plain && underlined);
  // The plain text gets a surface of its own, so both results exist side by side when their ink is
  // compared.
  DibSurface plainSurface(kSize, kSize);
  plainSurface.fill(kBackground);
  IPermanentDrawDevice* device = beginTextDevice(&plainSurface);
  ASSERT_NE(nullptr, device);
  EXPECT_EQ(S_OK, device->drawString(L"TTTT", Rect{2, 2, 60, 40}, plain.get(), kBlack, kAlignLeft | kAlignTop));
  EXPECT_EQ(S_OK, device->endDraw());
  EXPECT_EQ(0u, device->release());

  device = beginTextDevice();
  ASSERT_NE(nullptr, device);
  EXPECT_EQ(S_OK, device->drawString(L"TTTT", Rect{2, 2, 60, 40}, underlined.get(), kBlack, kAlignLeft | kAlignTop));
  EXPECT_EQ(S_OK, device->endDraw());
  // These counts belong to the second device, so the DrawText call made by the first does not
  // appear in them.
  EXPECT_EQ(1, called("DrawTextLayout"));
  EXPECT_EQ(0, called("DrawText"));
  EXPECT_EQ(0u, device->release());

  // Counted by hand because ink() reads the fixture's surface. Text, rectangle and alignment are
  // the same in both drawings, so extra ink can come from the underline alone.
  int plainInk = kSize * kSize - plainSurface.count(kBackground);
  EXPECT_GT(ink(0, 0, 64, 64), plainInk + 20) << "the underline adds a line of pixels";
}

TEST_F(D2DDrawDeviceFontsTest, FontsThatAreNotDirectWriteFacesAreRefused) {
  IPermanentDrawDevice* device = beginTextDevice();
  ASSERT_NE(nullptr, device);
  IPtr<CountingFontFace> foreign(new CountingFontFace());
  // Starts with values that no measurement would give, so finding them unchanged proves that the
  // refused calls did not write to it.
  Rect extent{-1, -1, -1, -1};
  EXPECT_EQ(E_INVALIDARG, device->drawString(L"x", Rect{0, 0, 64, 64}, nullptr, kRed, 0));
  // A missing face is an error, but a face of another kind gives S_FALSE, which is a success code.
  // A caller testing just for failure would take the text as drawn.
  EXPECT_EQ(S_FALSE, device->drawString(L"x", Rect{0, 0, 64, 64}, foreign.get(), kRed, 0));
  EXPECT_EQ(E_INVALIDARG, device->getStringExtent(nullptr, L"x", &extent));
  EXPECT_EQ(S_FALSE, device->getStringExtent(foreign.get(), L"x", &extent));
  EXPECT_EQ(extent, (Rect{-1, -1, -1, -1}));
  EXPECT_EQ(S_OK, device->endDraw());
  EXPECT_EQ(0, called("DrawText") + called("DrawTextLayout"));
  EXPECT_EQ(0u, device->release());
  EXPECT_EQ(0, ink(0, 0, 64, 64));
}

TEST_F(D2DDrawDeviceFontsTest, TheExtentIsTheLayoutsSizeAtTheOrigin) {
  IPtr<IFontFace> f = face(20);
  ASSERT_TRUE(f);
  IPermanentDrawDevice* device = beginTextDevice();
  ASSERT_NE(nullptr, device);
  Rect extent;
  ASSERT_EQ(S_OK, device->getStringExtent(f.get(), L"Extent", &extent));
  double width = 0;
  ASSERT_EQ(S_OK, f->getStringWidth(L"Extent", &width));
  EXPECT_EQ(extent.x, 0);
  EXPECT_EQ(extent.y, 0);
  // The device's extent and the face's own width must agree to within rounding, so text can be
  // measured either way.
  EXPECT_NEAR(extent.width, width, 1e-3);
  // The limits are wide because the line height depends on the font: for size 20 it has to be
  // between 15 and 40.
  EXPECT_GT(extent.height, 15);
  EXPECT_LT(extent.height, 40);

  Rect twoLines;
  // The line break has to start a second line. One unit of tolerance allows for rounding in the
  // line height.
  ASSERT_EQ(S_OK, device->getStringExtent(f.get(), L"Extent\nExtent", &twoLines));
  EXPECT_NEAR(twoLines.height, 2 * extent.height, 1);
  EXPECT_EQ(S_OK, device->endDraw());
  EXPECT_EQ(0u, device->release());
}

TEST_F(D2DDrawDeviceFontsTest, TheFaceMeasuresOnTheDeviceAndLeavesMetricsToItself) {
  IPtr<IFontFace> f = face(20);
  ASSERT_TRUE(f);
  IPermanentDrawDevice* device = beginTextDevice();
  ASSERT_NE(nullptr, device);
  FontMetrics deviceMetrics;
  double deviceWidth = 0;
  // The device leaves font metrics and string widths to the face and says so with E_NOTIMPL, so
  // callers have to ask the face for them.
  EXPECT_EQ(E_NOTIMPL, device->getFontMetrics(f.get(), &deviceMetrics));
  EXPECT_EQ(E_NOTIMPL, device->getStringWidth(f.get(), L"x", &deviceWidth));

  Rect onDevice, direct;
  ASSERT_EQ(S_OK, device->getStringExtent(f.get(), L"Cached", &direct));
  // Called on the face, this must give the same rectangle as asking the device directly, so both
  // routes can be mixed.
  ASSERT_EQ(S_OK, f->getStringExtentOnDevice(device, L"Cached", &onDevice));
  EXPECT_EQ(onDevice, direct);
  FontMetrics viaDevice, own;
  // Succeeds although the device's own getFontMetrics does not, and matches getMetrics, so the
  // face falls back on its own values.
  ASSERT_EQ(S_OK, f->getFontMetricsOnDevice(device, &viaDevice));
  ASSERT_EQ(S_OK, f->getMetrics(&own));
  EXPECT_EQ(viaDevice.ascent, own.ascent);
  EXPECT_EQ(viaDevice.maxCharWidth, own.maxCharWidth);
  EXPECT_EQ(S_OK, device->endDraw());
  EXPECT_EQ(0u, device->release());
}

}  // namespace
