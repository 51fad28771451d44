/*
 * Pins down how three dirty-area lists store and report rectangles: DirtyRectList keeps them as
 * doubles with their union, PlatformDirtyRectList turns them into RECTs for the platform and reads
 * back as empty, and SingleDirtyRect holds one fixed rectangle. The last test covers interface
 * queries and reference counts.
 */
#include "graphics/dcomp/dirty_rect_lists.h"

#include <gtest/gtest.h>

namespace Malvor {
namespace Graphics {
namespace {

using Rect = Geometry::VRect<double>;

TEST(DirtyRectListTest, KeepsRectanglesAndTheirBounds) {
  IPtr<DirtyRectList> list(new DirtyRectList);
  EXPECT_EQ(list->getCount(), 0);
  EXPECT_EQ(list->getBounds(), Rect{});
  list->addRect({10, 20, 5, 5});
  EXPECT_EQ(list->getBounds(), (Rect{10, 20, 5, 5}));
  list->addRect({2, 30, 4, 10});
  list->addRect({12, 22, 20, 1});
  EXPECT_EQ(list->getCount(), 3);
  EXPECT_EQ(list->getRect(1), (Rect{2, 30, 4, 10}));
  // The union runs from min(10, 2, 12) = 2 to max(15, 6, 32) = 32 across and from 20 to 40 down,
  // hence 30 by 20.
  EXPECT_EQ(list->getBounds(), (Rect{2, 20, 30, 20}));
  EXPECT_EQ(list->getRect(3), Rect{});
}

TEST(DirtyRectListTest, PlatformListTruncatesAndReadsAsEmpty) {
  IPtr<PlatformDirtyRectList> list(new PlatformDirtyRectList(2));
  // Edges are summed before truncation: the bottom is 1.4 + 3.9 = 5.3, so 5, where truncating
  // first would give 4.
  list->addRect({0.6, 1.4, 10.2, 3.9});
  list->addRect({-1.5, -0.5, 1.0, 0.2});
  list->addRect({1e300, -1e300, 1, 1});
  EXPECT_EQ(list->getCount(), 0);
  EXPECT_EQ(list->getRect(0), Rect{});
  EXPECT_EQ(list->getBounds(), Rect{});
  ASSERT_EQ(list->rects().size(), 3u);
  const RECT& a = list->rects()[0];
  EXPECT_EQ(a.left, 0);
  EXPECT_EQ(a.top, 1);
  EXPECT_EQ(a.right, 10);
  EXPECT_EQ(a.bottom, 5);
  const RECT& b = list->rects()[1];
  // Truncation goes towards zero: -1.5 becomes -1, not -2.
  EXPECT_EQ(b.left, -1);
  EXPECT_EQ(b.top, 0);
  EXPECT_EQ(b.right, 0);
  EXPECT_EQ(b.bottom, 0);
  const RECT& c = list->rects()[2];
  // Values outside the range of LONG stop at its limits.
  EXPECT_EQ(c.left, LONG(2147483647));
  EXPECT_EQ(c.top, LONG(-2147483647 - 1));
}

TEST(DirtyRectListTest, SingleRectIgnoresAdditionsAndIndices) {
  IPtr<SingleDirtyRect> one(new SingleDirtyRect({1, 2, 3, 4}));
  one->addRect({50, 50, 5, 5});
  EXPECT_EQ(one->getCount(), 1);
  EXPECT_EQ(one->getRect(7), (Rect{1, 2, 3, 4}));
  EXPECT_EQ(one->getBounds(), (Rect{1, 2, 3, 4}));
}

TEST(DirtyRectListTest, AnswersOnlyItsInterfaceAndReleasesToZero) {
  IPtr<DirtyRectList> list(new DirtyRectList);
  IPtr<IDirtyRectList> asList = QueryPtr<IDirtyRectList>(list.get());
  EXPECT_TRUE(asList);
  void* other = nullptr;
  EXPECT_EQ(list->queryInterface(fuidData(IWindowSwapChain::iid), &other), E_NOINTERFACE);
  asList.reset();
  EXPECT_EQ(list->referenceCount(), 1u);
}

}  // namespace
}  // namespace Graphics
}  // namespace Malvor
