/*
 * Exercises the GDI+ font collection, its families and its faces against fonts that are really
 * installed. The fixture creates a factory and borrows its collection; a test then goes from the
 * collection to a family, from the family to a face, and checks what the face reports. Tests that
 * add a usable font file make a collection of their own, so the factory's collection keeps its
 * contents. The expected names and metrics need Liberation Sans, Liberation Serif and the DejaVu
 * Serif file on the machine.
 */
#include "graphics/gdiplus/gdiplus_factory.h"
#include "graphics/gdiplus/gdiplus_fonts.h"
#include "graphics/interfaces/font.h"
#include "tests/graphics/d2d/font_file_list_fakes.h"

#include <gtest/gtest.h>

#include <climits>
#include <cwchar>
#include <string>

using namespace Malvor;
using namespace Malvor::Graphics;
using TestSupport::FakeFontFileList;

namespace {

const wchar_t kDejaVuSerif[] = L"Z:\\usr\\share\\fonts\\truetype\\dejavu\\DejaVuSerif.ttf";

// Compares case by case with wcscmp, stricter than findFamily, and counts instead of stopping at
// the first match so that duplicates show.
int countNamed(IFontCollection* fonts, const wchar_t* name) {
  int n = 0;
  for (int32 i = 0; i < fonts->getCount(); ++i)
    if (std::wcscmp(fonts->getFamily(i)->getName(), name) == 0) ++n;
  return n;
}

class GdiPlusFonts : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so the tests use both members without
  // checking them.
  void SetUp() override {
    factory = GdiPlusFactoryImpl::create();
    ASSERT_TRUE(factory);
    fonts = factory->getFontCollection();
    ASSERT_NE(nullptr, fonts);
  }
  IPtr<IFactory2> factory;
  // Borrowed: the fixture never releases it and holds the factory beside it for the whole test.
  IFontCollection* fonts = nullptr;
};

}  // namespace

TEST_F(GdiPlusFonts, CollectionIsMadeOnceAndListsInstalledFamilies) {
  EXPECT_EQ(fonts, factory->getFontCollection());
  EXPECT_GT(fonts->getCount(), 0);
  // The two indexes just outside the range, one before the first family and one past the last,
  // must give null.
  EXPECT_EQ(nullptr, fonts->getFamily(-1));
  EXPECT_EQ(nullptr, fonts->getFamily(fonts->getCount()));
  EXPECT_EQ(1, countNamed(fonts, L"Liberation Sans"));
  // The lookup ignores case, yet the family answers with its installed spelling.
  IFontDescription* family = fonts->findFamily(L"liberation SANS");
  ASSERT_NE(nullptr, family);
  EXPECT_STREQ(L"Liberation Sans", family->getName());
}

TEST_F(GdiPlusFonts, UnknownFamilyGivesTheDefaultFamily) {
  // The cast is needed because all elements of a braced list must deduce to one type; a bare
  // nullptr would not compile here.
  for (const wchar_t* name : {L"No Such Family", L"", static_cast<const wchar_t*>(nullptr)}) {
    IFontDescription* family = fonts->findFamily(name);
    ASSERT_NE(nullptr, family);
    EXPECT_STREQ(L"default", family->getName());
  }
  // The default family is reached through findFamily only: walking the collection by index does
  // not meet it.
  EXPECT_EQ(0, countNamed(fonts, L"default"));
  IPtr<IFontFace> face(fonts->findFamily(L"No Such Family")->createFontFace(12, 0));
  EXPECT_TRUE(face);
}

TEST_F(GdiPlusFonts, FaceReportsItsSizeAndStyle) {
  // The single style value 0x13 must come back unchanged and show up in the LOGFONT below as
  // italic, underlined and at least weight 700.
  IPtr<IFontFace> face(fonts->findFamily(L"Liberation Sans")->createFontFace(20, 0x13));
  ASSERT_TRUE(face);
  EXPECT_EQ(0x13u, face->getStyle());
  EXPECT_DOUBLE_EQ(20.0, face->getSize());
  EXPECT_STREQ(L"Liberation Sans", face->getDescription()->getName());
  LOGFONTW logFont = {};
  QueryPtr<IFontFaceWin> win(face);
  ASSERT_TRUE(win);
  EXPECT_EQ(S_OK, win->getLogFont(&logFont));
  EXPECT_STREQ(L"Liberation Sans", logFont.lfFaceName);
  EXPECT_TRUE(logFont.lfItalic);
  EXPECT_TRUE(logFont.lfUnderline);
  EXPECT_GE(logFont.lfWeight, 700);
  EXPECT_EQ(E_NOTIMPL, face->getFontMetricsOnDevice(nullptr, nullptr));
  EXPECT_EQ(E_NOTIMPL, face->getStringExtentOnDevice(nullptr, L"x", nullptr));
  EXPECT_EQ(E_NOTIMPL, face->getStringWidthOnDevice(nullptr, L"x", nullptr));
}

TEST_F(GdiPlusFonts, MetricsComeFromCellAscentDescentAndLineSpacing) {
  // Liberation Sans: cell ascent 1854, descent 434, line spacing 2355 in an
  // em of 2048 units.
  IPtr<IFontFace> face(fonts->findFamily(L"Liberation Sans")->createFontFace(20, 0));
  ASSERT_TRUE(face);
  FontMetrics metrics;
  // A marker value: getMetrics has to leave this field alone, as checked further down.
  metrics.maxCharWidth = 123;
  EXPECT_EQ(S_OK, face->getMetrics(&metrics));
  EXPECT_NEAR(1854 * 20.0 / 2048, metrics.ascent, 1e-9);
  EXPECT_NEAR(434 * 20.0 / 2048, metrics.descent, 1e-9);
  // Leading is what the line spacing leaves after ascent and descent: 2355 - 1854 - 434 = 67
  // units, or 0.654 at size 20.
  EXPECT_NEAR((2355 - 1854 - 434) * 20.0 / 2048, metrics.leading, 1e-9);
  EXPECT_NEAR(18.105, metrics.ascent, 1e-3);
  EXPECT_NEAR(4.238, metrics.descent, 1e-3);
  EXPECT_NEAR(0.654, metrics.leading, 1e-3);
  EXPECT_DOUBLE_EQ(metrics.ascent, metrics.capHeight);
  EXPECT_EQ(123, metrics.maxCharWidth);
  EXPECT_EQ(E_INVALIDARG, face->getMetrics(nullptr));
}

TEST_F(GdiPlusFonts, StringWidthGrowsWithTheText) {
  IPtr<IFontFace> face(fonts->findFamily(L"Liberation Sans")->createFontFace(16, 0));
  ASSERT_TRUE(face);
  // Starting at -1 proves that the call wrote the 1.0 expected for empty text.
  double shortWidth = 0, longWidth = 0, empty = -1;
  EXPECT_EQ(S_OK, face->getStringWidth(L"Hi", &shortWidth));
  EXPECT_EQ(S_OK, face->getStringWidth(L"Hello, world", &longWidth));
  EXPECT_EQ(S_OK, face->getStringWidth(L"", &empty));
  EXPECT_GT(shortWidth, 1.0);
  EXPECT_GT(longWidth, 3 * shortWidth);
  EXPECT_DOUBLE_EQ(1.0, empty);
  EXPECT_EQ(E_INVALIDARG, face->getStringWidth(nullptr, &empty));
  EXPECT_EQ(E_INVALIDARG, face->getStringWidth(L"x", nullptr));
}

TEST_F(GdiPlusFonts, FontFromLogFont) {
  QueryPtr<IFactoryWin> win(factory.get());
  LOGFONTW logFont = {};
  // A negative lfHeight asks Windows for a character height of 24, not a cell height.
  logFont.lfHeight = -24;
  logFont.lfWeight = FW_BOLD;
  std::wcscpy(logFont.lfFaceName, L"Liberation Serif");
  IPtr<IFontFace> face(win->createFontFromLogFont(&logFont));
  ASSERT_TRUE(face);
  EXPECT_STREQ(L"Liberation Serif", face->getDescription()->getName());
  EXPECT_EQ(uint32(kFontBold), face->getStyle());
  EXPECT_GT(face->getSize(), 0.0);
  // Without a record, the screen's current font.
  IPtr<IFontFace> fromScreenFont(win->createFontFromLogFont(nullptr));
  EXPECT_TRUE(fromScreenFont);
  // INT_MIN has no positive counterpart in an int, so its sign cannot be flipped; the call must
  // give no font.
  logFont.lfHeight = INT_MIN;
  EXPECT_EQ(nullptr, win->createFontFromLogFont(&logFont));
}

TEST_F(GdiPlusFonts, PrivateFontFilesAddFamiliesThatOutliveTheirCollection) {
  IPtr<IFontCollection> own(GdiPlusFontCollectionImpl::create());
  const int before = own->getCount();
  IPtr<FakeFontFileList> list(new FakeFontFileList);
  list->add("TTF", kDejaVuSerif);
  list->add("ttf", kDejaVuSerif);
  list->add("txt", kDejaVuSerif);
  // One file that cannot be opened does not fail the whole list: S_OK still comes back for the
  // others.
  list->add("ttf", L"Z:\\no\\such\\font.ttf");
  EXPECT_EQ(S_OK, own->addFontFiles(list.get()));
  EXPECT_GT(own->getCount(), before);
  // getFamily lends its pointer, so share takes a reference of its own. The last index is used
  // because added families come after those already listed.
  IPtr<IFontDescription> family = IPtr<IFontDescription>::share(own->getFamily(own->getCount() - 1));
  EXPECT_STREQ(L"DejaVu Serif", family->getName());
  // Drops the collection before the face is made: the family alone must keep the privately loaded
  // font usable.
  own.reset();
  IPtr<IFontFace> face(family->createFontFace(18, 0));
  ASSERT_TRUE(face);
  double width = 0;
  EXPECT_EQ(S_OK, face->getStringWidth(L"serif", &width));
  EXPECT_GT(width, 10.0);

  // Neither entry can be used, the first for its missing file and the second for its type,
  // although its path names a real font. Nothing added is S_FALSE, not an error.
  IPtr<FakeFontFileList> useless(new FakeFontFileList);
  useless->add("ttf", L"Z:\\no\\such\\font.ttf");
  useless->add("png", kDejaVuSerif);
  EXPECT_EQ(S_FALSE, fonts->addFontFiles(useless.get()));
  EXPECT_EQ(E_INVALIDARG, fonts->addFontFiles(nullptr));
}

TEST_F(GdiPlusFonts, SameFileTwiceListsItsFamilyTwice) {
  IPtr<IFontCollection> own(GdiPlusFontCollectionImpl::create());
  // The family may already be installed, so the test counts from here and does not expect exactly
  // two.
  const int before = countNamed(own.get(), L"DejaVu Serif");
  for (int round = 0; round < 2; ++round) {
    IPtr<FakeFontFileList> list(new FakeFontFileList);
    list->add("ttf", kDejaVuSerif);
    EXPECT_EQ(S_OK, own->addFontFiles(list.get()));
  }
  EXPECT_EQ(before + 2, countNamed(own.get(), L"DejaVu Serif"));
}

TEST_F(GdiPlusFonts, QueryTables) {
  IPtr<IFontFace> face(fonts->findFamily(L"Liberation Sans")->createFontFace(12, 0));
  ASSERT_TRUE(face);
  void* p = nullptr;
  ASSERT_EQ(S_OK, face->queryInterface(fuidData(IGdiPlusFontFace::iid), &p));
  auto* gdiPlus = static_cast<IGdiPlusFontFace*>(p);
  EXPECT_NE(nullptr, gdiPlus->getGdiplusFont()->get());
  void* win = nullptr;
  ASSERT_EQ(S_OK, face->queryInterface(fuidData(IFontFaceWin::iid), &win));
  // One pointer answers for both interfaces, but each query added a reference, hence the two
  // releases below.
  EXPECT_EQ(p, win);
  static_cast<FUnknown*>(win)->release();
  gdiPlus->release();
  EXPECT_NE(nullptr, objectCast<GdiPlusFontFace>(face.get()));
  EXPECT_NE(nullptr, objectCast<GdiPlusFontFamiliy>(face->getDescription()));
  EXPECT_NE(nullptr, objectCast<GdiPlusFontCollectionImpl>(fonts));
  void* asCollection = nullptr;
  // A refused query must also leave the output pointer null.
  EXPECT_EQ(E_NOINTERFACE, face->queryInterface(fuidData(IFontCollection::iid), &asCollection));
  EXPECT_EQ(nullptr, asCollection);
}
