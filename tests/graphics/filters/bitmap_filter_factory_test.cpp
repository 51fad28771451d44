// The filter factory's name registry and its built-in creation function.
#include "filter_rig.h"

#include "graphics/filters/bitmap_filter_factory.h"

#include <string>
#include <vector>

using namespace Malvor;
using namespace Malvor::Graphics;
using namespace Malvor::TestSupport;

namespace {

// Exercises the registry that maps names to creation functions: its order, exact matching,
// replacement and removal, and the lifetimes of factory and filters. The fixture makes a new
// filter factory for each test on top of the rig's graphics factory, which is passed to creation
// functions as their context. Where a test needs to see that call, it registers recordingCreate,
// which leaves its arguments in file-level variables.
const std::vector<std::string> kBuiltins{"AdjustHSL", "Desaturate", "ReplaceColor", "Tint",
                                         "Mirror",    "Rotate",     "PNMScale",     "MeanColor"};

// Lists the names by index, so comparing the result checks both the contents and the order of the
// registry.
std::vector<std::string> namesOf(IBitmapFilterFactory* f) {
  std::vector<std::string> names;
  for (int32 i = 0; i < f->getFilterCount(); ++i) names.push_back(f->getFilterName(i));
  return names;
}

// The registry takes a plain function, which cannot capture anything, so what recordingCreate sees
// is kept in these variables. The name is held as a pointer and not copied, which lets a test
// compare addresses.
const char* seenName = nullptr;
FUnknown* seenContext = nullptr;
int created = 0;

// Returns null on purpose, so createFilter answers null just as it does for an unknown name. The
// counter is what shows that the function was really called.
IBitmapFilter* recordingCreate(const char* name, FUnknown* context) {
  seenName = name;
  seenContext = context;
  ++created;
  return nullptr;
}

class FilterFactoryTest : public FilterRig {
 protected:
  FilterFactoryTest() : factory(BitmapFilterFactory::create(graphics->asFactory())) {
    // These variables outlive a single test, so each one has to start from cleared values.
    seenName = nullptr;
    seenContext = nullptr;
    created = 0;
  }
  // Releases the filter factory before the rig's graphics factory goes; it holds no reference that
  // would keep that owner alive.
  ~FilterFactoryTest() override { factory.reset(); }
  IPtr<IBitmapFilterFactory> factory;
};

TEST_F(FilterFactoryTest, HoldsTheEightBuiltinsInOrder) {
  ASSERT_TRUE(factory);
  EXPECT_EQ(factory->getFilterCount(), 8);
  EXPECT_EQ(namesOf(factory), kBuiltins);
  // Index 8 is one past the last of the eight names. Both ends of the range answer an empty
  // string, not null.
  EXPECT_STREQ(factory->getFilterName(8), "");
  EXPECT_STREQ(factory->getFilterName(-1), "");
}

TEST_F(FilterFactoryTest, CreatesEveryBuiltinByItsExactName) {
  for (const std::string& name : kBuiltins) {
    IPtr<IBitmapFilter> filter(factory->createFilter(name.c_str()));
    ASSERT_TRUE(filter) << name;
    EXPECT_STREQ(filter->getParameterName(0, 0), "Bitmap") << name;
  }
  // Neither case nor a trailing space is forgiven, and an empty or null name finds nothing.
  EXPECT_EQ(factory->createFilter("adjusthsl"), nullptr);
  EXPECT_EQ(factory->createFilter("Tint "), nullptr);
  EXPECT_EQ(factory->createFilter(""), nullptr);
  EXPECT_EQ(factory->createFilter(nullptr), nullptr);
  EXPECT_EQ(BitmapFilterFactory::createBuiltinFilter("FastInvert", graphics->asFactory()), nullptr);
  EXPECT_EQ(BitmapFilterFactory::createBuiltinFilter(nullptr, graphics->asFactory()), nullptr);
}

TEST_F(FilterFactoryTest, BuiltinsMakeTheirResultsInTheOwnersBackEnd) {
  IPtr<IBitmapFilter> desaturate(factory->createFilter("Desaturate"));
  IPtr<FakeBitmap> input(new FakeBitmap(1, 1, {0xFF1E3C5Au}));
  ASSERT_EQ(setBitmap(desaturate, input), S_OK);
  EXPECT_EQ(outputPixels(desaturate), (std::vector<uint32>{0xFF3C3C3Cu}));
  // Only the result counts: the input was made directly with new and not through the rig's bitmap
  // factory.
  EXPECT_EQ(graphics->bitmaps->created, 1);
  // Without a graphics factory a filter exists but cannot make results.
  IPtr<IBitmapFilter> orphan(BitmapFilterFactory::createBuiltinFilter("Desaturate", nullptr));
  ASSERT_TRUE(orphan);
  ASSERT_EQ(setBitmap(orphan, input), S_OK);
  FVariant v;
  EXPECT_EQ(orphan->getParameter("Bitmap", v, 1), E_FAIL);
}

TEST_F(FilterFactoryTest, ReRegisteringMovesTheNameToTheEnd) {
  ASSERT_EQ(factory->registerFilter(recordingCreate, "Tint"), S_OK);
  EXPECT_EQ(factory->getFilterCount(), 8);
  // Tint moves from index 3 to 7, so Mirror slides from 4 to 3 and the count stays at 8.
  EXPECT_STREQ(factory->getFilterName(7), "Tint");
  EXPECT_STREQ(factory->getFilterName(3), "Mirror");
  const char* name = "Tint";
  EXPECT_EQ(factory->createFilter(name), nullptr);
  EXPECT_EQ(created, 1);
  EXPECT_EQ(seenName, name);  // the caller's own text, not the stored key
  EXPECT_EQ(seenContext, static_cast<FUnknown*>(graphics->asFactory()));
}

TEST_F(FilterFactoryTest, AddsAndRemovesNames) {
  ASSERT_EQ(factory->registerFilter(recordingCreate, "Extra"), S_OK);
  EXPECT_EQ(factory->getFilterCount(), 9);
  EXPECT_STREQ(factory->getFilterName(8), "Extra");
  EXPECT_EQ(factory->unregisterFilter("Mirror"), S_OK);
  // Removing an absent name answers S_FALSE, which is still a success code. The lowercase "extra"
  // below counts as absent too, so the registered "Extra" survives.
  EXPECT_EQ(factory->unregisterFilter("Mirror"), S_FALSE);
  EXPECT_EQ(factory->unregisterFilter("extra"), S_FALSE);
  EXPECT_EQ(factory->createFilter("Mirror"), nullptr);
  EXPECT_EQ(namesOf(factory), (std::vector<std::string>{"AdjustHSL", "Desaturate", "ReplaceColor", "Tint", "Rotate",
                                                        "PNMScale", "MeanColor", "Extra"}));
}

TEST_F(FilterFactoryTest, NullArgumentsAreRefused) {
  EXPECT_EQ(factory->registerFilter(nullptr, "Tint"), E_INVALIDARG);
  EXPECT_EQ(factory->registerFilter(recordingCreate, nullptr), E_INVALIDARG);
  EXPECT_EQ(factory->unregisterFilter(nullptr), E_INVALIDARG);
  // The refused calls must leave the registry as it was. In particular, a null function for "Tint"
  // must not drop the existing entry first.
  EXPECT_EQ(namesOf(factory), kBuiltins);
}

TEST_F(FilterFactoryTest, IsAnFObjectWithItsInterfaceFirst) {
  void* part = nullptr;
  ASSERT_EQ(factory->queryInterface(fuidData(IBitmapFilterFactory::iid), &part), S_OK);
  EXPECT_EQ(part, static_cast<void*>(factory.get()));
  // A successful query adds a reference, which has to be given back through the pointer it
  // returned.
  static_cast<FUnknown*>(part)->release();
  ASSERT_EQ(factory->queryInterface(FObject::classId.data, &part), S_OK);
  EXPECT_STREQ(static_cast<FObject*>(part)->className(), "BitmapFilterFactory");
  static_cast<FObject*>(part)->release();
  EXPECT_EQ(factory->queryInterface(fuidData(IBitmapFilter::iid), &part), E_NOINTERFACE);
  EXPECT_EQ(factory->queryInterface(fuidData(IBitmapFilter::iid), nullptr), E_INVALIDARG);
  // The owner is not counted.
  EXPECT_EQ(graphics->referenceCount(), 1);
}

TEST_F(FilterFactoryTest, FiltersOutliveTheirFactory) {
  IPtr<IBitmapFilter> mirror(factory->createFilter("Mirror"));
  // The filter is used only after its factory has gone, so it must not depend on it. The fixture's
  // destructor later resets an already empty pointer.
  factory.reset();
  IPtr<FakeBitmap> input(new FakeBitmap(2, 1, {1, 2}));
  ASSERT_EQ(setBitmap(mirror, input), S_OK);
  EXPECT_EQ(outputPixels(mirror), (std::vector<uint32>{2, 1}));
}

}  // namespace
