/*
 * Checks how a back end name is turned into a factory, and who owns the result. The fixture swaps
 * the table returned by backendCreators for fakes that note their name in lastCreated and count
 * themselves in liveFactories, then puts the saved table back. A test asks for a factory by name
 * and interface, and reads those two globals to see which creator ran and whether its object was
 * destroyed. Because the table and the globals are shared, the tests must not run at the same time
 * in one process.
 */
#include "graphics/entry/backend_selection.h"
#include "graphics/interfaces/drawlith.h"

#include <gtest/gtest.h>

#include <string>

using namespace Malvor;
using namespace Malvor::Graphics;

namespace {

// A factory that records which creator made it and whether it still lives.
class IProbe : public FUnknown {
 public:
  MALVOR_DECLARE_IID("{5A5A5A5A-0000-1111-2222-333333333333}");
};

int liveFactories = 0;
std::string lastCreated;

// Answers IFactory with its IFactory2 part, so one object serves both interfaces. IProbe is an
// extra interface that the tests use to ask for something other than a factory type.
class FakeFactory : public FUnknownImpl::ImplementsImpl<QueryInterfaceEnd<RefCounted>, Directly<IFactory2, IProbe>,
                                                        Indirectly<IFactory>> {
 public:
  FakeFactory() { ++liveFactories; }
  ~FakeFactory() override { --liveFactories; }
  IBitmapFactory* getBitmapFactory() override { return nullptr; }
  IBitmapFilterFactory* getBitmapFilterFactory() override { return nullptr; }
  IFontCollection* getFontCollection() override { return nullptr; }
  IGraphicsPath* createGraphicsPath() override { return nullptr; }
  IDrawDevice* createBitmapDrawDevice(IBitmap*) override { return nullptr; }
  IGradient* createGradient(uint32, const ColorARGB*, const double*) override { return nullptr; }
  IGraphicsPath* createTextPath(const char16*, IFontFace*) override { return nullptr; }
  IDrawRecorderFactory* getDrawRecorderFactory() override { return nullptr; }
};

// The name is a template argument because a creator takes no parameters; each instantiation is its
// own function with its name built in.
template <const char* Name>
IFactory2* makeFake() {
  lastCreated = Name;
  return new FakeFactory;
}
constexpr char kDComp[] = "DComp";
constexpr char kD2D[] = "D2D";
constexpr char kGdi[] = "GDI";
constexpr char kGdiPlus[] = "GDI+";

class BackendSelection : public ::testing::Test {
 protected:
  void SetUp() override {
    saved = backendCreators();
    backendCreators() = {makeFake<kDComp>, makeFake<kD2D>, makeFake<kGdi>, makeFake<kGdiPlus>};
    lastCreated.clear();
    liveFactories = 0;
  }
  void TearDown() override { backendCreators() = saved; }
  BackendCreators saved{};
};

}  // namespace

TEST_F(BackendSelection, NamesMatchExactly) {
  struct Case {
    const char* name;
    const char* creator;  // empty: no factory may be made
  };
  // Near misses differ in case, trailing blank, missing end or added end, so a comparison that
  // ignores case or stops at the shorter length would fail here.
  const Case cases[] = {
      {"DComp", "DComp"}, {"default", "DComp"}, {"D2D", "D2D"},      {"GDI", "GDI"},   {"GDI+", "GDI+"},
      {"d2d", ""},        {"Default", ""},      {"D2D ", ""},        {"GDI++", ""},    {"", ""},
      {"DCompX", ""},     {"dcomp", ""},        {"defaultx", ""},    {"GD", ""},
  };
  for (const Case& c : cases) {
    lastCreated.clear();
    void* f = createGraphicsFactory2(fuidData(IFactory2::iid), c.name);
    EXPECT_EQ(c.creator, lastCreated) << "name \"" << c.name << "\"";
    EXPECT_EQ(*c.creator != 0, f != nullptr) << "name \"" << c.name << "\"";
    // The void pointer must be cast to the very interface that was asked for, here IFactory2,
    // before it is used.
    if (f) static_cast<IFactory2*>(f)->release();
    EXPECT_EQ(0, liveFactories);
  }
}

TEST_F(BackendSelection, NullArgumentsMakeNothing) {
  EXPECT_EQ(nullptr, createGraphicsFactory2(nullptr, "D2D"));
  // Still empty, so the null identifier was noticed before any creator ran.
  EXPECT_EQ("", lastCreated);
  EXPECT_EQ(nullptr, createGraphicsFactory2(fuidData(IFactory::iid), nullptr));
  EXPECT_EQ(nullptr, createGraphicsFactory(nullptr));
  EXPECT_EQ(0, liveFactories);
}

TEST_F(BackendSelection, ResultHoldsTheOnlyReference) {
  auto* f = static_cast<IFactory*>(createGraphicsFactory2(fuidData(IFactory::iid), "GDI"));
  ASSERT_NE(nullptr, f);
  EXPECT_EQ(1, liveFactories);
  void* asFactory2 = nullptr;
  ASSERT_EQ(S_OK, f->queryInterface(fuidData(IFactory2::iid), &asFactory2));
  EXPECT_EQ(static_cast<void*>(f), asFactory2);  // IFactory is answered with the IFactory2 part
  static_cast<IFactory2*>(asFactory2)->release();
  // The query's extra reference is gone by now; a zero here proves that the caller was given
  // exactly one.
  EXPECT_EQ(0u, f->release());
  EXPECT_EQ(0, liveFactories);
}

TEST_F(BackendSelection, RefusedInterfaceDestroysTheFactory) {
  const uint8 unknown[16] = {1, 2, 3};
  EXPECT_EQ(nullptr, createGraphicsFactory2(unknown, "D2D"));
  // The creator did run: the factory was made first, refused the identifier, and had to be
  // destroyed for the live count to return to zero.
  EXPECT_EQ("D2D", lastCreated);
  EXPECT_EQ(0, liveFactories);
  void* probe = createGraphicsFactory2(fuidData(IProbe::iid), "D2D");
  ASSERT_NE(nullptr, probe);
  EXPECT_EQ(0u, static_cast<IProbe*>(probe)->release());
}

TEST_F(BackendSelection, CreatorGivingNullGivesNull) {
  backendCreators().gdi = [] { return static_cast<IFactory2*>(nullptr); };
  EXPECT_EQ(nullptr, createGraphicsFactory2(fuidData(IFactory2::iid), "GDI"));
}
