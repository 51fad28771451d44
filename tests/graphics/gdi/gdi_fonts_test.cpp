/*
 * Exercises the GDI factory's font collection: listing families, finding one by name, making faces
 * from a family or a LOGFONTW, and adding private font files. The fixture creates a new factory
 * for each test and takes the collection from it. Faces are then queried for their GDI interface,
 * so that the logical font behind them can be compared with the size and style asked for. The
 * tests count on Liberation Sans, Liberation Serif and DejaVu Serif being installed.
 */
#include "graphics/gdi/gdi_factory.h"
#include "graphics/gdi/gdi_fonts.h"
#include "graphics/interfaces/font.h"
#include "tests/graphics/d2d/font_file_list_fakes.h"

#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <string>

using namespace Malvor;
using namespace Malvor::Graphics;
using TestSupport::FakeFontFileList;

namespace {

const wchar_t kDejaVuSerif[] = L"Z:\\usr\\share\\fonts\\truetype\\dejavu\\DejaVuSerif.ttf";

class GdiFonts : public ::testing::Test {
 protected:
  void SetUp() override {
    factory = GdiFactoryImpl::create();
    ASSERT_TRUE(factory);
    fonts = factory->getFontCollection();
    ASSERT_NE(nullptr, fonts);
  }

  std::vector<std::wstring> names(IFontCollection* collection) {
    std::vector<std::wstring> out;
    for (int32 i = 0; i < collection->getCount(); ++i) out.push_back(collection->getFamily(i)->getName());
    return out;
  }

  IPtr<IFactory2> factory;
  // A plain pointer that is never released here; use it only while factory is held.
  IFontCollection* fonts = nullptr;
};

// Compares neighbours by wchar_t value, without locale or case rules, so "Z" comes before "a".
// Equal neighbours and lists of fewer than two names pass.
bool inCodeUnitOrder(const std::vector<std::wstring>& list) {
  for (size_t i = 1; i < list.size(); ++i)
    if (list[i] < list[i - 1]) return false;
  return true;
}

}  // namespace

TEST_F(GdiFonts, FamiliesHaveNoVerticalNamesAndNoRepeats) {
  EXPECT_EQ(fonts, factory->getFontCollection());
  ASSERT_GT(fonts->getCount(), 0);
  std::set<std::wstring> seen;
  for (const std::wstring& name : names(fonts)) {
    // GDI marks the vertical variant of a font with a leading '@'.
    EXPECT_NE(L'@', name[0]) << std::string(name.begin(), name.end());
    // Names that differ only in case count as repeats, so the set holds lower-case forms and
    // insert reports a second one.
    std::wstring lower;
    for (wchar_t c : name) lower += wchar_t(towlower(c));
    EXPECT_TRUE(seen.insert(lower).second) << std::string(name.begin(), name.end());
  }
  EXPECT_EQ(nullptr, fonts->getFamily(-1));
  EXPECT_EQ(nullptr, fonts->getFamily(fonts->getCount()));
}

TEST_F(GdiFonts, FindFamilyIgnoresCase) {
  IFontDescription* family = fonts->findFamily(L"liberation SANS");
  ASSERT_NE(nullptr, family);
  EXPECT_STREQ(L"Liberation Sans", family->getName());
  EXPECT_EQ(nullptr, fonts->findFamily(L"No Such Family"));
  EXPECT_EQ(nullptr, fonts->findFamily(nullptr));
}

TEST_F(GdiFonts, FacesOfAFamilyCarrySizeAndStyle) {
  IPtr<IFontFace> face(fonts->findFamily(L"Liberation Sans")->createFontFace(12.7, 3));
  ASSERT_TRUE(face);
  QueryPtr<IGdiFontFace> gdi(face);
  ASSERT_TRUE(gdi);
  EXPECT_NE(nullptr, gdi->getHFONT());
  EXPECT_TRUE(QueryPtr<IFontFaceWin>(face));
  LOGFONTW logFont = {};
  EXPECT_EQ(0, gdi->getLogFont(&logFont));
  // The height is cut, not rounded: 12.7 gives 12, negative because GDI then takes it as character
  // height. The face itself still reports 12.7.
  EXPECT_EQ(-12, logFont.lfHeight);
  EXPECT_EQ(700, logFont.lfWeight);
  EXPECT_EQ(1, logFont.lfItalic);
  EXPECT_EQ(DEFAULT_CHARSET, logFont.lfCharSet);
  EXPECT_EQ(12.7, face->getSize());
  EXPECT_EQ(3u, face->getStyle());
  EXPECT_STREQ(L"Liberation Sans", face->getDescription()->getName());
  double width = 0;
  EXPECT_EQ(0, face->getStringWidth(L"", &width));
  // An empty string measures 1, not 0.
  EXPECT_EQ(1.0, width);
  EXPECT_EQ(0, face->getStringWidth(L"Hello", &width));
  EXPECT_GT(width, 10.0);
  FontMetrics metrics;
  EXPECT_EQ(0, face->getMetrics(&metrics));
  EXPECT_GT(metrics.ascent, 5.0);
  EXPECT_EQ(metrics.ascent, metrics.capHeight);
}

TEST_F(GdiFonts, AttachmentsAreTakenOverAndReleased) {
  IPtr<IFontFace> face(fonts->findFamily(L"Liberation Sans")->createFontFace(10, 0));
  QueryPtr<IGdiFontFace> gdi(face);
  ASSERT_TRUE(gdi);
  IPtr<IFontFace> first(fonts->findFamily(L"DejaVu Serif")->createFontFace(10, 0));
  // setAttachment takes over a reference, so this one is added for it to keep; the count goes from
  // 1 to 2.
  first->addRef();
  gdi->setAttachment(first.get());
  EXPECT_EQ(first.get(), gdi->getAttachment());
  gdi->setAttachment(nullptr);
  // Clearing the attachment dropped the count to 1. addRef returns 2 here, less its own 1, and the
  // release below undoes it.
  EXPECT_EQ(1u, first->addRef() - 1);
  first->release();
}

TEST_F(GdiFonts, FacesFromALogFont) {
  LOGFONTW logFont = {};
  logFont.lfHeight = -16;
  logFont.lfWeight = 600;
  wcscpy(logFont.lfFaceName, L"Liberation Serif");
  QueryPtr<IFactoryWin> win(factory);
  ASSERT_TRUE(win);
  IPtr<IFontFace> face(win->createFontFromLogFont(&logFont));
  ASSERT_TRUE(face);
  EXPECT_EQ(16.0, face->getSize());
  // A weight of 600 is already enough to set the bold bit.
  EXPECT_EQ(1u, face->getStyle() & 1);
  EXPECT_STREQ(L"Liberation Serif", face->getDescription()->getName());
  EXPECT_EQ(nullptr, win->createFontFromLogFont(nullptr));
  // INT_MIN has no positive counterpart in an int, so no size can be derived from it.
  logFont.lfHeight = INT_MIN;
  EXPECT_EQ(nullptr, win->createFontFromLogFont(&logFont));
}

TEST_F(GdiFonts, PrivateFontsSortTheCollectionByCodeUnits) {
  IPtr<FakeFontFileList> useless(new FakeFontFileList);
  useless->add("ttf", L"Z:\\no\\such\\font.ttf");
  // A real font file, but listed under a type that is not accepted. With both entries unusable the
  // call gives S_FALSE and leaves the names as they were.
  useless->add("png", kDejaVuSerif);
  std::vector<std::wstring> before = names(fonts);
  EXPECT_EQ(S_FALSE, fonts->addFontFiles(useless.get()));
  EXPECT_EQ(before, names(fonts));
  EXPECT_EQ(E_INVALIDARG, fonts->addFontFiles(nullptr));

  IPtr<FakeFontFileList> list(new FakeFontFileList);
  // The upper-case type shows that types match regardless of case.
  list->add("TTF", kDejaVuSerif);
  EXPECT_EQ(S_OK, fonts->addFontFiles(list.get()));
  EXPECT_NE(nullptr, fonts->findFamily(L"DejaVu Serif"));
  EXPECT_TRUE(inCodeUnitOrder(names(fonts)));
  // The embedded GDI+ factory received the file too.
  IFontCollection* gdiPlusFonts = objectCast<GdiFactoryImpl>(factory.get())->embeddedGdiPlusFactory()->getFontCollection();
  int32 serifs = 0;
  for (int32 i = 0; i < gdiPlusFonts->getCount(); ++i)
    serifs += std::wstring(gdiPlusFonts->getFamily(i)->getName()) == L"DejaVu Serif";
  // The installed family gives one entry and the added file another; each match adds 1.
  EXPECT_GE(serifs, 2);
}
