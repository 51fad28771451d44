/*
 * Tests how the DirectWrite font collection finds families, makes faces from a LOGFONTW and
 * answers interface queries. Most tests work on the collection that the base fixture provides,
 * looking up a family by index or name and comparing the returned pointers. One test builds a
 * collection without a factory to pin down the empty case, and the last one ends the fixture's
 * collection early to see what a face still needs.
 */
#include "tests/graphics/d2d/dwrite_fixture.h"

#include <climits>
#include <cwchar>

namespace Malvor {
namespace {

using namespace Graphics;
using TestSupport::DWriteTest;

using DWFontCollectionTest = DWriteTest;

TEST_F(DWFontCollectionTest, ListsTheSystemFamiliesByIndex) {
  int32 count = collection->getCount();
  ASSERT_GT(count, 0);
  for (int32 i = 0; i < count; ++i) {
    IFontDescription* f = collection->getFamily(i);
    ASSERT_NE(f, nullptr);
    EXPECT_GT(std::wcslen(f->getName()), 0u);
  }
  // Valid indices run from 0 to count - 1, so the values just outside both ends must give null.
  EXPECT_EQ(collection->getFamily(-1), nullptr);
  EXPECT_EQ(collection->getFamily(count), nullptr);
}

TEST_F(DWFontCollectionTest, FamilySearchIgnoresCase) {
  IFontDescription* exact = collection->findFamily(L"Liberation Sans");
  ASSERT_NE(exact, nullptr);
  EXPECT_STREQ(exact->getName(), L"Liberation Sans");
  // Pointers are compared, not names: another spelling has to return the very same family object.
  EXPECT_EQ(collection->findFamily(L"liberation sans"), exact);
  EXPECT_EQ(collection->findFamily(L"LIBERATION SANS"), exact);
  // The whole name has to match; a mere beginning of one is not enough.
  EXPECT_EQ(collection->findFamily(L"Liberation"), nullptr);
  EXPECT_EQ(collection->findFamily(L"No Such Family"), nullptr);
  EXPECT_EQ(collection->findFamily(nullptr), nullptr);
}

TEST_F(DWFontCollectionTest, SystemStandsForSegoeUiButOnlyInThatSpelling) {
  // Windows has Segoe UI; the test prefix maps it to an installed family.
  IFontDescription* segoe = collection->findFamily(L"Segoe UI");
  ASSERT_NE(segoe, nullptr);
  EXPECT_EQ(collection->findFamily(L"System"), segoe);
  EXPECT_EQ(collection->findFamily(L"segoe ui"), segoe);
  // Written otherwise, the word is a family name of its own, which no
  // installed family has.
  EXPECT_EQ(collection->findFamily(L"system"), nullptr);
  EXPECT_EQ(collection->findFamily(L"SYSTEM"), nullptr);
}

TEST_F(DWFontCollectionTest, AnswersItsInterfacesWithTheD2DPartAsIdentity) {
  QueryPtr<ID2DFontCollection> d2d(collection->unknown());
  QueryPtr<IFontCollection> plain(collection->unknown());
  QueryPtr<FUnknown> unknown(plain.get());
  ASSERT_TRUE(d2d && plain && unknown);
  // Identity follows the COM rule that a query for the base interface gives one pointer, whichever
  // interface is asked. The casts shift to the matching base class, so the addresses can be
  // compared.
  EXPECT_EQ(static_cast<FUnknown*>(d2d.get()), unknown.get());
  EXPECT_EQ(static_cast<IFontCollection*>(d2d.get()), plain.get());
  QueryPtr<IFontFace> notAFace(collection->unknown());
  EXPECT_FALSE(notAFace);
}

TEST_F(DWFontCollectionTest, CreatesAFaceFromALogFont) {
  struct Case {
    LONG height;
    LONG weight;
    BYTE italic;
    double size;
    uint32 style;
  };
  // The size is the magnitude of lfHeight whatever its sign: -16 gives 16 and 20 gives 20. FW_BOLD
  // and the italic byte turn into style bits.
  for (const Case& c : {Case{-16, FW_BOLD, 1, 16, kFontBold | kFontItalic}, Case{20, FW_NORMAL, 0, 20, 0},
                        Case{-11, FW_BOLD, 0, 11, kFontBold}}) {
    LOGFONTW lf{};
    lf.lfHeight = c.height;
    lf.lfWeight = c.weight;
    lf.lfItalic = c.italic;
    std::wcscpy(lf.lfFaceName, L"Liberation Serif");
    IPtr<IFontFace> f(collection->createFontFromLogFont(&lf));
    ASSERT_TRUE(f) << c.height;
    EXPECT_EQ(f->getSize(), c.size);
    EXPECT_EQ(f->getStyle(), c.style);
    ASSERT_NE(f->getDescription(), nullptr);
    EXPECT_STREQ(f->getDescription()->getName(), L"Liberation Serif");
    double width = 0;
    EXPECT_EQ(f->getStringWidth(L"Serif", &width), S_OK);
    EXPECT_GT(width, 0);
  }
}

TEST_F(DWFontCollectionTest, RefusesALogFontWithoutASize) {
  LOGFONTW lf{};
  // INT_MIN has no positive counterpart in 32 bits, so no size can be formed from it by changing
  // the sign.
  lf.lfHeight = INT_MIN;
  std::wcscpy(lf.lfFaceName, L"Liberation Serif");
  EXPECT_EQ(collection->createFontFromLogFont(&lf), nullptr);
  EXPECT_EQ(collection->createFontFromLogFont(nullptr), nullptr);
}

TEST_F(DWFontCollectionTest, ACollectionWithoutFactoryIsEmpty) {
  IPtr<DWFontCollection> empty(DWFontCollection::create(nullptr));
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->getCount(), 0);
  EXPECT_EQ(empty->findFamily(L"Liberation Sans"), nullptr);
  LOGFONTW lf{};
  // The height is a usable one, so the null result does not come from the size check.
  lf.lfHeight = -12;
  EXPECT_EQ(empty->createFontFromLogFont(&lf), nullptr);
}

TEST_F(DWFontCollectionTest, TheLastReleaseDestroysTheCollection) {
  IPtr<IFontFace> f = face(L"DejaVu Sans", 10);
  ASSERT_TRUE(f);
  // The count reaches 0 while f is still alive, which proves that the face holds no reference on
  // the collection.
  EXPECT_EQ(collection->unknown()->release(), 0u) << "a face does not keep the collection";
  // The object is already gone; detach keeps the smart pointer from releasing it a second time.
  collection.detach();
  EXPECT_STREQ(f->getDescription()->getName(), L"DejaVu Sans") << "the face keeps its family";
}

}  // namespace
}  // namespace Malvor
