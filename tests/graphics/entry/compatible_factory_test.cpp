// The legacy factory over fakes: font caching, queries passed on, the
// font collection living inside its factory, and what is released when.
#include "graphics/entry/compatible_factory_wrap.h"
#include "graphics/interfaces/oldcompat.h"
#include "tests/support/vtable_call.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Malvor;
using namespace Malvor::Graphics;
using Malvor::TestSupport::callSlot;

namespace {

// Counts the living fakes of all four classes below, so one number shows whether anything was
// leaked.
int liveObjects = 0;

// The answers differ from method to method (12.5, 3, 42, S_FALSE, E_NOTIMPL, E_UNEXPECTED), so a
// wrapper that passes a call to the wrong method shows up.
class FakeFace : public FUnknownImpl::ImplementsImpl<QueryInterfaceEnd<RefCounted>, Directly<Graphics::IFontFace>> {
 public:
  explicit FakeFace(Graphics::IFontDescription* family) : family(family) { ++liveObjects; }
  ~FakeFace() override { --liveObjects; }
  Graphics::IFontDescription* getDescription() override { return family; }
  ResultCode getMetrics(FontMetrics*) override { return S_OK; }
  double getSize() override { return 12.5; }
  uint32 getStyle() override { return 3; }
  ResultCode getStringWidth(const char16*, double* width) override {
    *width = 42;
    return S_OK;
  }
  ResultCode getFontMetricsOnDevice(IDrawDevice*, FontMetrics*) override { return S_FALSE; }
  ResultCode getStringExtentOnDevice(IDrawDevice*, const char16*, Geometry::VRect<double>*) override {
    return E_NOTIMPL;
  }
  ResultCode getStringWidthOnDevice(IDrawDevice*, const char16*, double*) override { return E_UNEXPECTED; }
  // Not counted as a reference; the family is kept by the collection, which has to outlive the
  // face.
  Graphics::IFontDescription* family;
};

class FakeFamily
    : public FUnknownImpl::ImplementsImpl<QueryInterfaceEnd<RefCounted>, Directly<Graphics::IFontDescription>> {
 public:
  explicit FakeFamily(std::wstring name) : name(std::move(name)) { ++liveObjects; }
  ~FakeFamily() override { --liveObjects; }
  const char16* getName() override { return name.c_str(); }
  // A size of zero or less gives null, which lets a test see how the wrapper treats a face that
  // could not be made.
  Graphics::IFontFace* createFontFace(double size, uint32) override { return size > 0 ? new FakeFace(this) : nullptr; }
  std::wstring name;
};

class FakeCollection
    : public FUnknownImpl::ImplementsImpl<QueryInterfaceEnd<RefCounted>, Directly<Graphics::IFontCollection>> {
 public:
  FakeCollection() {
    ++liveObjects;
    families.push_back(IPtr<FakeFamily>(new FakeFamily(L"Arial")));
    families.push_back(IPtr<FakeFamily>(new FakeFamily(L"Courier")));
  }
  ~FakeCollection() override { --liveObjects; }
  int32 getCount() override { return int32(families.size()); }
  Graphics::IFontDescription* getFamily(int32 index) override {
    return index >= 0 && index < getCount() ? families[index].get() : nullptr;
  }
  // Case-insensitive, and "Helvetica" is an alias of Arial.
  Graphics::IFontDescription* findFamily(const char16* name) override {
    // The alias returns a family whose own name differs from the name asked for, the case that a
    // cache keyed by name has to cope with.
    if (_wcsicmp(name, L"Helvetica") == 0) return families[0].get();
    for (auto& family : families)
      if (_wcsicmp(name, family->name.c_str()) == 0) return family.get();
    return nullptr;
  }
  ResultCode addFontFiles(FUnknown* list) override { return list ? S_FALSE : E_INVALIDARG; }
  std::vector<IPtr<FakeFamily>> families;
};

class FakeFactory : public FUnknownImpl::ImplementsImpl<QueryInterfaceEnd<RefCounted>, Directly<IFactory2>,
                                                        Indirectly<Graphics::IFactory>> {
 public:
  explicit FakeFactory(bool withFonts) : fonts(withFonts ? new FakeCollection : nullptr) { ++liveObjects; }
  ~FakeFactory() override { --liveObjects; }
  // The factory's own address posing as a bitmap factory. It is good for comparing pointers;
  // calling a method through it would run the wrong code.
  IBitmapFactory* getBitmapFactory() override { return reinterpret_cast<IBitmapFactory*>(this); }
  IBitmapFilterFactory* getBitmapFilterFactory() override { return nullptr; }
  IFontCollection* getFontCollection() override { return fonts.get(); }
  IGraphicsPath* createGraphicsPath() override { return nullptr; }
  IDrawDevice* createBitmapDrawDevice(IBitmap*) override { return nullptr; }
  IGradient* createGradient(uint32 count, const ColorARGB*, const double*) override {
    lastGradientCount = count;
    return nullptr;
  }
  IGraphicsPath* createTextPath(const char16* text, Graphics::IFontFace* face) override {
    // Recorded as a plain pointer without a reference, so it may be compared later but not used
    // once the face is gone.
    lastTextPathFace = face;
    lastText = text ? text : L"";
    return nullptr;
  }
  IDrawRecorderFactory* getDrawRecorderFactory() override { return nullptr; }

  IPtr<FakeCollection> fonts;
  uint32 lastGradientCount = 0;
  Graphics::IFontFace* lastTextPathFace = nullptr;
  std::wstring lastText;
};

class CompatibleFactoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    liveObjects = 0;
    wrapped = new FakeFactory(true);
    // The adapter takes a reference of its own, and the one from new stays with the test. Four
    // fakes live at this point: factory, collection and two families.
    adapter = OldCompat::wrapInCompatibleFactory(wrapped);
    ASSERT_NE(nullptr, adapter);
    // Borrowed from the adapter and not released by the tests; it must not be used after the
    // adapter is gone.
    fonts = adapter->getFontCollection();
    ASSERT_NE(nullptr, fonts);
  }
  void TearDown() override {
    // The adapter goes first because it holds a reference to the wrapped factory; in the other
    // order the wrapped factory's release would not answer zero.
    if (adapter) EXPECT_EQ(0u, adapter->release());
    if (wrapped) EXPECT_EQ(0u, wrapped->release());
    EXPECT_EQ(0, liveObjects);
  }
  FakeFactory* wrapped = nullptr;
  OldCompat::IFactory* adapter = nullptr;
  OldCompat::IFontCollectionCompat* fonts = nullptr;
};

}  // namespace

TEST_F(CompatibleFactoryTest, LookupsByIdAndByNameGiveTheSamePointer) {
  OldCompat::IFontDescriptionCompat* byId = fonts->getFontById(0);
  ASSERT_NE(nullptr, byId);
  // A second lookup must return the stored wrapper: callers compare these pointers, and the name
  // lookups below must find the same entry.
  EXPECT_EQ(byId, fonts->getFontById(0));
  EXPECT_EQ(byId, fonts->getFontByName(L"Arial"));
  EXPECT_EQ(byId, fonts->getFontByName(L"Arial"));
  EXPECT_STREQ(L"Arial", byId->getName());
  EXPECT_NE(byId, fonts->getFontById(1));
  EXPECT_EQ(nullptr, fonts->getFontById(2));
  EXPECT_EQ(nullptr, fonts->getFontByName(L"Nowhere"));
  EXPECT_EQ(nullptr, fonts->getFontByName(nullptr));
}

TEST_F(CompatibleFactoryTest, OtherSpellingsMissTheCacheAndMinusOneFindsTheFirstByName) {
  EXPECT_EQ(nullptr, fonts->getFontById(-1));
  OldCompat::IFontDescriptionCompat* alias = fonts->getFontByName(L"Helvetica");
  ASSERT_NE(nullptr, alias);
  EXPECT_STREQ(L"Arial", alias->getName());
  // The first lookup was stored under the name "Arial", so asking for "Helvetica" misses again and
  // makes another wrapper.
  EXPECT_NE(alias, fonts->getFontByName(L"Helvetica"));  // the family's own name is stored
  // Several wrappers may now carry the name "Arial"; the first one stored is the one found.
  EXPECT_EQ(alias, fonts->getFontByName(L"Arial"));
  // The cache compares names exactly while the wrapped collection ignores case, so this spelling
  // misses the cache but still finds the family.
  EXPECT_NE(alias, fonts->getFontByName(L"ARIAL"));
  // With no family found by name, -1 gave null above; now it answers the first one that was.
  EXPECT_EQ(alias, fonts->getFontById(-1));
}

TEST_F(CompatibleFactoryTest, EmbeddedCollectionCountsAnswer1000) {
  // The collection lives inside the adapter and its count is a constant, so neither addRef nor
  // release can lengthen or end its life.
  EXPECT_EQ(1000u, fonts->addRef());
  EXPECT_EQ(1000u, fonts->release());
  EXPECT_EQ(1000u, fonts->release());
  EXPECT_EQ(fonts, adapter->getFontCollection());
  // A value that is not null makes it visible that a refused query clears the pointer.
  void* obj = reinterpret_cast<void*>(1);
  EXPECT_EQ(E_NOINTERFACE, fonts->queryInterface(fuidData(Graphics::IFontCollection::iid), &obj));
  EXPECT_EQ(nullptr, obj);
  ASSERT_EQ(S_OK, fonts->queryInterface(fuidData(OldCompat::IFontCollectionCompat::iid), &obj));
  EXPECT_EQ(static_cast<void*>(fonts), obj);
  EXPECT_EQ(E_INVALIDARG, fonts->queryInterface(fuidData(FUnknown::iid), nullptr));
}

TEST_F(CompatibleFactoryTest, CollectionSlotsPassOnAfterTheDestructorSlot) {
  // Slots 0 to 2 are queryInterface, addRef and release, and slot 3 is the destructor, so the
  // collection's own methods begin at 4. Hosts call by slot number, so reordering the interface
  // would break them.
  EXPECT_EQ(2, callSlot<int32>(fonts, 4));
  EXPECT_EQ(fonts->getFontById(1), callSlot<OldCompat::IFontDescriptionCompat*>(fonts, 5, int32(1)));
  EXPECT_EQ(fonts->getFontById(1), callSlot<OldCompat::IFontDescriptionCompat*>(fonts, 6, L"Courier"));
  // Null gives E_INVALIDARG and an object gives S_FALSE, both straight from the fake, so the
  // wrapper changes neither argument nor result.
  EXPECT_EQ(E_INVALIDARG, callSlot<ResultCode>(fonts, 7, static_cast<FUnknown*>(nullptr)));
  EXPECT_EQ(S_FALSE, fonts->addFontFiles(adapter));
}

TEST_F(CompatibleFactoryTest, Factory2QueryReachesTheWrappedFactory) {
  void* obj = nullptr;
  ASSERT_EQ(S_OK, adapter->queryInterface(fuidData(IFactory2::iid), &obj));
  // The query leaves the adapter behind: the caller gets the wrapped factory itself, with a
  // reference that is released on the next line.
  EXPECT_EQ(static_cast<void*>(static_cast<IFactory2*>(wrapped)), obj);
  static_cast<IFactory2*>(obj)->release();
  ASSERT_EQ(S_OK, adapter->queryInterface(fuidData(FUnknown::iid), &obj));
  // Asked for FUnknown, the adapter answers with itself, so its identity stays apart from that of
  // the wrapped factory.
  EXPECT_EQ(static_cast<void*>(adapter), obj);
  adapter->release();
  const uint8 unknown[16] = {9, 9, 9};
  obj = reinterpret_cast<void*>(1);
  EXPECT_EQ(E_NOINTERFACE, adapter->queryInterface(unknown, &obj));
  EXPECT_EQ(nullptr, obj);
  EXPECT_EQ(E_INVALIDARG, adapter->queryInterface(fuidData(OldCompat::IFactory::iid), nullptr));
}

TEST_F(CompatibleFactoryTest, FactorySlotsPassOn) {
  EXPECT_EQ(reinterpret_cast<IBitmapFactory*>(wrapped), adapter->getBitmapFactory());
  const ColorARGB colors[2] = {0xFF000000u, 0xFFFFFFFFu};
  const double positions[2] = {0, 1};
  EXPECT_EQ(nullptr, adapter->createGradient(2, colors, positions));
  EXPECT_EQ(2u, wrapped->lastGradientCount);
  // The destructor takes slot 3 and the bitmap factory slot 4, so the font collection is at 5.
  EXPECT_EQ(static_cast<void*>(fonts), callSlot<void*>(adapter, 5));
}

TEST_F(CompatibleFactoryTest, FacesAnswerTheWrappedFaceAndMakeTextPaths) {
  OldCompat::IFontDescriptionCompat* family = fonts->getFontById(0);
  ASSERT_NE(nullptr, family);
  EXPECT_EQ(nullptr, family->createFontFace(0, 0));
  OldCompat::IFontFaceCompat* face = family->createFontFace(12.5, 3);
  ASSERT_NE(nullptr, face);
  // The face answers the legacy wrapper it was made from, not the wrapped family.
  EXPECT_EQ(family, face->getDescription());
  EXPECT_EQ(12.5, callSlot<double>(face, 6));
  EXPECT_EQ(3u, face->getStyle());
  double width = 0;
  EXPECT_EQ(S_OK, face->getStringWidth(L"x", &width));
  EXPECT_EQ(42, width);
  // Null devices and results are fine here because the fakes ignore them; only the return codes
  // are compared.
  EXPECT_EQ(S_FALSE, face->getFontMetricsOnDevice(nullptr, nullptr));
  EXPECT_EQ(E_NOTIMPL, face->getStringExtentOnDevice(nullptr, L"x", nullptr));
  EXPECT_EQ(E_UNEXPECTED, face->getStringWidthOnDevice(nullptr, L"x", nullptr));

  void* current = nullptr;
  ASSERT_EQ(S_OK, face->queryInterface(fuidData(Graphics::IFontFace::iid), &current));
  // Here the query yields the wrapped face, whose description is the fake family and not its
  // wrapper.
  EXPECT_EQ(wrapped->fonts->families[0].get(), static_cast<Graphics::IFontFace*>(current)->getDescription());
  EXPECT_EQ(nullptr, adapter->createTextPath(L"Hi", face));
  // The result of createTextPath is null either way; what counts is that the wrapped factory
  // received its own kind of face, taken out of the legacy one.
  EXPECT_EQ(current, static_cast<void*>(wrapped->lastTextPathFace));
  EXPECT_EQ(L"Hi", wrapped->lastText);
  static_cast<Graphics::IFontFace*>(current)->release();

  // Cleared so that the pointer from the call above cannot remain and be taken for this call's
  // argument.
  wrapped->lastTextPathFace = nullptr;
  EXPECT_EQ(nullptr, adapter->createTextPath(L"Hi", nullptr));
  EXPECT_EQ(nullptr, wrapped->lastTextPathFace);

  // The face keeps its family alive past the factory adapter.
  EXPECT_EQ(0u, adapter->release());
  // Keeps TearDown from releasing the adapter again. The zero above also shows that the living
  // face holds no reference to the adapter.
  adapter = nullptr;
  EXPECT_STREQ(L"Arial", face->getDescription()->getName());
  EXPECT_EQ(0u, face->release());
}

TEST(CompatibleFactory, WithoutFontsAnswersNullAndFailure) {
  // This test does not use the fixture, so it has to reset the shared count itself.
  liveObjects = 0;
  auto* wrapped = new FakeFactory(false);
  OldCompat::IFactory* adapter = OldCompat::wrapInCompatibleFactory(wrapped);
  ASSERT_NE(nullptr, adapter);
  // Even with no fonts behind it the adapter hands out a collection object, so callers get empty
  // answers from it where they might otherwise meet a null pointer.
  OldCompat::IFontCollectionCompat* fonts = adapter->getFontCollection();
  ASSERT_NE(nullptr, fonts);
  EXPECT_EQ(0, fonts->getCount());
  EXPECT_EQ(nullptr, fonts->getFontById(0));
  EXPECT_EQ(nullptr, fonts->getFontById(-1));
  EXPECT_EQ(nullptr, fonts->getFontByName(L"Arial"));
  EXPECT_EQ(E_FAIL, fonts->addFontFiles(adapter));
  EXPECT_EQ(0u, adapter->release());
  EXPECT_EQ(0u, wrapped->release());
  EXPECT_EQ(0, liveObjects);
}

TEST(CompatibleFactory, NullFactoryGivesNull) { EXPECT_EQ(nullptr, OldCompat::wrapInCompatibleFactory(nullptr)); }

TEST_F(CompatibleFactoryTest, FamiliesAnswerTheWrappedFamilyAndRefuseNullIdentifiers) {
  OldCompat::IFontDescriptionCompat* family = fonts->getFontById(1);
  ASSERT_NE(nullptr, family);
  void* obj = nullptr;
  ASSERT_EQ(S_OK, family->queryInterface(fuidData(Graphics::IFontDescription::iid), &obj));
  // A family passes the query for the current interface on to the wrapped family; a query for the
  // legacy interface below stays with the wrapper.
  EXPECT_EQ(static_cast<void*>(static_cast<Graphics::IFontDescription*>(wrapped->fonts->families[1].get())), obj);
  static_cast<Graphics::IFontDescription*>(obj)->release();
  ASSERT_EQ(S_OK, family->queryInterface(fuidData(OldCompat::IFontDescriptionCompat::iid), &obj));
  EXPECT_EQ(static_cast<void*>(family), obj);
  // Gives back the reference from the query; the family from getFontById itself is borrowed and is
  // not released.
  family->release();
  obj = reinterpret_cast<void*>(1);
  EXPECT_EQ(E_INVALIDARG, family->queryInterface(nullptr, &obj));
  // The result is cleared for a null identifier too, not only for an unknown one.
  EXPECT_EQ(nullptr, obj);
  EXPECT_EQ(E_INVALIDARG, adapter->queryInterface(nullptr, &obj));
}
