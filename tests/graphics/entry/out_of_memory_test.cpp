// What a host sees when memory runs out inside the legacy adapter and the
// Direct2D gradient and path creation: null, never an exception, and the
// same call succeeding once memory is there.
#include "graphics/interfaces/drawlith.h"
#include "graphics/interfaces/factory.h"
#include "graphics/interfaces/font.h"
#include "graphics/interfaces/gradient.h"
#include "graphics/interfaces/factory.h"
#include "graphics/interfaces/oldcompat.h"
#include "graphics/interfaces/path.h"
#include "graphics/interfaces/bitmapfactory.h"
#include "tests/support/allocation_failure_runs.h"
#include "tests/support/host_objects.h"

#include <gtest/gtest.h>

using namespace Malvor;
using namespace Malvor::Graphics;
using Malvor::TestSupport::runWithEachAllocationFailing;

namespace {

// Runs creation calls under runWithEachAllocationFailing, handing it lambdas that answer whether
// the call succeeded and expecting a result above zero. Objects the calls depend on, such as
// factories, font families and faces, are made beforehand, so that only the call under test meets
// the failures. Each lambda can be repeated, because it releases what it created before it returns
// or at the start of its next run.
IFactory2* makeFactory(const char* name) {
  return static_cast<IFactory2*>(createGraphicsFactory2(fuidData(IFactory2::iid), name));
}

TEST(OutOfMemory, TheLegacyAdapterGivesNull) {
  EXPECT_GT(runWithEachAllocationFailing([] {
              OldCompat::IFactory* made = createGraphicsFactory("GDI+");
              // Released inside the lambda, so no adapter is left over from one run to the next.
              // The answer below only compares the pointer and no longer uses the object.
              if (made) made->release();
              return made != nullptr;
            }),
            0);
}

TEST(OutOfMemory, TheLegacyFontSlotsGiveNull) {
  IPtr<OldCompat::IFactory> compat(createGraphicsFactory("GDI+"));
  ASSERT_TRUE(compat);
  OldCompat::IFontCollectionCompat* fonts = compat->getFontCollection();
  ASSERT_NE(nullptr, fonts);
  EXPECT_GT(runWithEachAllocationFailing([&] { return fonts->getFontByName(L"Liberation Sans") != nullptr; }), 0);
  // Asked for again outside the failing runs, to get a family that the face test below can rely
  // on. The family is not released here, unlike the faces made from it.
  OldCompat::IFontDescriptionCompat* family = fonts->getFontByName(L"Liberation Sans");
  ASSERT_NE(nullptr, family);
  EXPECT_GT(runWithEachAllocationFailing([&] {
              OldCompat::IFontFaceCompat* face = family->createFontFace(12, 0);
              if (face) face->release();
              return face != nullptr;
            }),
            0);
}

TEST(OutOfMemory, GdiPlusCodecListsAnswerAFailure) {
  IPtr<IFactory2> factory(makeFactory("GDI+"));
  ASSERT_TRUE(factory);
  IBitmapFactory* bitmaps = factory->getBitmapFactory();
  ASSERT_NE(nullptr, bitmaps);
  // The host's list never allocates while the library fills it.
  IPtr<TestSupport::ObjectList> list(new TestSupport::ObjectList);
  // Room for 64 entries is set aside before the runs start, so adding up to that many codecs needs
  // no memory that could be made to fail on the test's side.
  list->objects.reserve(64);
  EXPECT_GT(runWithEachAllocationFailing([&] {
              // The entries of the previous run are dropped first, so that a list filled earlier
              // cannot make a failed run look successful.
              for (FUnknown* o : list->objects) o->release();
              list->objects.clear();
              return bitmaps->getCodecs(list.get()) == S_OK && list->getCount() > 0;
            }),
            0);
  // The lambda cleans up only when it starts, so the entries of its last run are still held here.
  for (FUnknown* o : list->objects) o->release();
  list->objects.clear();
}

class Direct2DOutOfMemory : public ::testing::TestWithParam<const char*> {};

TEST_P(Direct2DOutOfMemory, GradientsAndPathsGiveNull) {
  IPtr<IFactory2> factory(makeFactory(GetParam()));
  ASSERT_TRUE(factory);
  // One colour for each position: opaque red at 0, green at 0.5 and blue at 1, matching the count
  // of 3 passed below.
  const ColorARGB colors[] = {0xffff0000, 0xff00ff00, 0xff0000ff};
  const double positions[] = {0, 0.5, 1};
  EXPECT_GT(runWithEachAllocationFailing([&] {
              IPtr<IGradient> gradient(factory->createGradient(3, colors, positions));
              return bool(gradient);
            }),
            0);
  EXPECT_GT(runWithEachAllocationFailing([&] {
              IPtr<IGraphicsPath> path(factory->createGraphicsPath());
              // Memory can run out in either of two steps, making the path or opening its edit,
              // and both count as a failed run. The edit is declared last and is therefore
              // released before its path.
              if (!path) return false;
              IPtr<IGraphicsPathAccessor> edit(path->beginEdit());
              return bool(edit);
            }),
            0);
  IFontDescription* family = factory->getFontCollection()->findFamily(L"Liberation Sans");
  ASSERT_NE(nullptr, family);
  IPtr<IFontFace> face(family->createFontFace(20, 0));
  ASSERT_TRUE(face);
  EXPECT_GT(runWithEachAllocationFailing([&] {
              IPtr<IGraphicsPath> path(factory->createTextPath(L"Hi", face.get()));
              return bool(path);
            }),
            0);
}

// Runs the parameterised test once for each name, which GetParam() passes on to makeFactory.
INSTANTIATE_TEST_SUITE_P(BackEnds, Direct2DOutOfMemory, ::testing::Values("D2D", "DComp"));

}  // namespace
