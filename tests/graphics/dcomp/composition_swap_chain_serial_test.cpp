// Composition swap chains of a "DComp" factory painting a window, read back
// from the frames the stand-in compositor composes.
#include "graphics/dcomp/dcomp_timers.h"
#include "graphics/interfaces/drawlith.h"
#include "tests/graphics/dcomp/composition_tree_fixture.h"
#include "tests/support/composition_control.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Malvor;
using namespace Malvor::Graphics;
using namespace Malvor::TestSupport;

namespace {

// Frames read back as 0xAARRGGBB, while FillPaint and child() take the colour without alpha: a
// fill of 0x00ff00 is compared with kGreen.
constexpr uint32 kBlack = 0xff000000u;
constexpr uint32 kRed = 0xffff0000u;
constexpr uint32 kGreen = 0xff00ff00u;
constexpr uint32 kBlue = 0xff0000ffu;
constexpr uint32 kWhite = 0xffffffffu;
constexpr double kOverlayOpacity = 0.8;

class CompositionSwapChains : public ::testing::Test {
 protected:
  // The root starts opaque black, so a pixel nothing else has painted reads kBlack. The first
  // commit must come before the probe for a composed frame. TearDown also runs after a skip or a
  // failed assertion here, which is why it checks its pointers for null.
  void SetUp() override {
    factory = static_cast<IFactoryDirectCompositionSwapChain*>(
        createGraphicsFactory2(fuidData(IFactoryDirectCompositionSwapChain::iid), "DComp"));
    ASSERT_NE(nullptr, factory);
    ASSERT_TRUE(window.handle());
    root = factory->createCompositionSwapChain(window.handle());
    ASSERT_NE(nullptr, root);
    FillPaint black(0x000000);
    ASSERT_EQ(S_OK, root->paint({}, black));
    ASSERT_EQ(S_OK, root->commit());
    Platform::ComposedFrame frame;
    if (!Platform::readComposedFrame(window.handle(), frame)) GTEST_SKIP() << "the system composes here";
  }

  // Children go first, then the root, then the factory. The zero counts of the last two show that
  // nothing still refers to them.
  void TearDown() override {
    for (IDirectCompositionSwapChain* child : children) child->release();
    if (root) EXPECT_EQ(0u, root->release());
    if (factory) EXPECT_EQ(0u, factory->release());
  }

  // A child of `parent` at (x, y), width by height, filled with `color`.
  IDirectCompositionSwapChain* child(IDirectCompositionSwapChain* parent, int32 x, int32 y, int32 width, int32 height,
                                     uint32 color) {
    IDirectCompositionSwapChain* made = factory->createChildCompositionSwapChain(parent);
    EXPECT_NE(nullptr, made);
    if (!made) return nullptr;
    // Listed before the expectations below, so TearDown releases the child even when one of them
    // fails. Callers must not release it themselves.
    children.push_back(made);
    Geometry::VSize<int32> size{width, height};
    Geometry::VPoint<int32> position{x, y};
    // The size has to be set before painting, since paint() answers S_FALSE on a child without
    // one. The result reaches a frame with the next commit of the root.
    EXPECT_EQ(S_OK, made->setSize(&size));
    EXPECT_EQ(S_OK, made->setPosition(&position));
    FillPaint fill(color);
    EXPECT_EQ(S_OK, made->paint({0, 0, width, height}, fill));
    return made;
  }

  Platform::ComposedFrame commitAndRead(ResultCode expected = S_OK) {
    EXPECT_EQ(expected, root->commit());
    return read();
  }

  // Reads without committing, for tests in which a change has to reach the window by itself.
  Platform::ComposedFrame read() {
    Platform::ComposedFrame frame;
    EXPECT_TRUE(Platform::readComposedFrame(window.handle(), frame));
    return frame;
  }

  static constexpr int kWidth = 120;
  static constexpr int kHeight = 100;
  CompositionTestWindow window{kWidth, kHeight};
  IFactoryDirectCompositionSwapChain* factory = nullptr;
  IDirectCompositionSwapChain* root = nullptr;
  std::vector<IDirectCompositionSwapChain*> children;
};

TEST_F(CompositionSwapChains, ARootPaintedWithAnEmptyRectangleCoversTheClientArea) {
  FillPaint red(0xff0000);
  ASSERT_EQ(S_OK, root->paint({}, red));
  EXPECT_EQ(1, red.calls);
  // The callback receives the resolved client area, 120 x 100, not the empty rectangle that was
  // passed.
  EXPECT_EQ((Geometry::VRect<int32>{0, 0, kWidth, kHeight}), red.lastRect);
  Platform::ComposedFrame frame = commitAndRead();
  ASSERT_EQ(uint32(kWidth), frame.width);
  for (auto [x, y] : {std::pair{0, 0}, {kWidth - 1, 0}, {0, kHeight - 1}, {kWidth - 1, kHeight - 1}, {60, 50}})
    EXPECT_EQ(kRed, frame.at(x, y)) << x << "," << y;

  // A rectangle of its own is drawn as passed.
  FillPaint blue(0x0000ff);
  ASSERT_EQ(S_OK, root->paint({10, 20, 30, 40}, blue));
  EXPECT_EQ((Geometry::VRect<int32>{10, 20, 30, 40}), blue.lastRect);
  frame = commitAndRead();
  // x runs from 10 to 39 and y from 20 to 59, so (39, 59) is the last pixel inside. Red outside it
  // shows that a partial paint keeps the earlier content.
  EXPECT_EQ(kBlue, frame.at(10, 20));
  EXPECT_EQ(kBlue, frame.at(39, 59));
  EXPECT_EQ(kRed, frame.at(40, 60));
  EXPECT_EQ(kRed, frame.at(9, 20));
}

// Unlike on a root, an empty rectangle on a child does not mean the whole surface: the callback is
// not called at all.
TEST_F(CompositionSwapChains, AChildDrawsInItsOwnCoordinatesAndAnEmptyRectangleAnswersFalse) {
  IDirectCompositionSwapChain* box = child(root, 20, 10, 40, 30, 0x00ff00);
  ASSERT_NE(nullptr, box);
  for (Geometry::VRect<int32> empty : {Geometry::VRect<int32>{0, 0, 0, 10}, Geometry::VRect<int32>{0, 0, 10, 0},
                                       Geometry::VRect<int32>{}}) {
    FillPaint red(0xff0000);
    EXPECT_EQ(S_FALSE, box->paint(empty, red));
    EXPECT_EQ(0, red.calls);
  }
  // Drawing at the rectangle's corner fills the top-left of the updated area.
  PaintWith corner([](IDrawDevice* device, Geometry::VRect<int32> rect) {
    device->setBrushColor(0xff0000ffu);
    device->drawRect({double(rect.x), double(rect.y), 4, 4}, kDrawFill);
  });
  // The box stands at (20, 10), so its local (5, 6) is (25, 16) in the window and the 4 x 4 fill
  // ends at (28, 19). Pixel (29, 20) lies in the updated area but was not drawn, and keeps its
  // green.
  ASSERT_EQ(S_OK, box->paint({5, 6, 10, 10}, corner));
  Platform::ComposedFrame frame = commitAndRead();
  EXPECT_EQ(kGreen, frame.at(20, 10));
  EXPECT_EQ(kBlue, frame.at(25, 16));
  EXPECT_EQ(kBlue, frame.at(28, 19));
  EXPECT_EQ(kGreen, frame.at(29, 20));
  EXPECT_EQ(kGreen, frame.at(59, 39));
  EXPECT_EQ(kBlack, frame.at(60, 40));

  // A new child has no size yet: nothing can be painted on it.
  IDirectCompositionSwapChain* unsized = factory->createChildCompositionSwapChain(root);
  ASSERT_NE(nullptr, unsized);
  children.push_back(unsized);
  FillPaint red(0xff0000);
  EXPECT_EQ(S_FALSE, unsized->paint({0, 0, 10, 10}, red));
  EXPECT_EQ(0, red.calls);

  // A root neither moves nor stacks.
  Geometry::VPoint<int32> position{5, 5};
  EXPECT_EQ(S_FALSE, root->setPosition(&position));
  EXPECT_EQ(S_FALSE, root->setZOrder(3));
}

TEST_F(CompositionSwapChains, TheOverlayShowsDepthColoursAtSummedOffsetsAndFades) {
  // With the clock standing still the rectangles stay at their starting opacity, however long the
  // test takes.
  FrozenCompositionClock clock;
  IDirectCompositionSwapChain* outer = child(root, 10, 10, 80, 80, 0x000000);
  IDirectCompositionSwapChain* inner = child(outer, 5, 5, 30, 30, 0x000000);
  ASSERT_NE(nullptr, inner);
  ASSERT_EQ(S_FALSE, factory->isRedrawAreaVisualizationEnabled());
  // Switched on after the children are made, because child() paints their full area and those
  // paints would show as rectangles too.
  ASSERT_EQ(S_OK, factory->setRedrawAreaVisualization(true));
  EXPECT_EQ(S_OK, factory->isRedrawAreaVisualizationEnabled());

  FillPaint black(0x000000);
  ASSERT_EQ(S_OK, root->paint({100, 80, 10, 10}, black));   // depth 0 at (100, 80)
  ASSERT_EQ(S_OK, outer->paint({40, 40, 10, 10}, black));   // depth 1 at (50, 50)
  ASSERT_EQ(S_OK, inner->paint({2, 2, 4, 4}, black));       // depth 2 at (17, 17)
  Platform::ComposedFrame frame = commitAndRead();
  struct Expected {
    int x, y;
    uint32 color;
  };
  // At opacity 0.8 over black a full channel becomes about 204; the tolerance of 3 absorbs
  // rounding. The inner chain's offset is 10 + 5, so its 4 x 4 rectangle at 2 covers 17 to 20, and
  // 16 and 21 must stay black.
  const Expected shown[] = {
      {100, 80, blendOver(kBlack, 0xffff00, kOverlayOpacity)}, {109, 89, blendOver(kBlack, 0xffff00, kOverlayOpacity)},
      {50, 50, blendOver(kBlack, 0xff0000, kOverlayOpacity)},  {59, 59, blendOver(kBlack, 0xff0000, kOverlayOpacity)},
      {17, 17, blendOver(kBlack, 0xff00ff, kOverlayOpacity)},  {20, 20, blendOver(kBlack, 0xff00ff, kOverlayOpacity)},
      {16, 16, kBlack}, {21, 21, kBlack}, {49, 50, kBlack}, {99, 80, kBlack}};
  for (const Expected& e : shown)
    EXPECT_PRED3(nearColor, e.color, frame.at(e.x, e.y), 3) << e.x << "," << e.y << " " << std::hex << frame.at(e.x, e.y);

  // Switching the visualisation off takes every rectangle away at once.
  ASSERT_EQ(S_OK, factory->setRedrawAreaVisualization(false));
  frame = commitAndRead();
  EXPECT_EQ(kBlack, frame.at(100, 80));
  EXPECT_EQ(kBlack, frame.at(17, 17));
  EXPECT_EQ(S_FALSE, factory->isRedrawAreaVisualizationEnabled());

  // A rectangle fades out in a quarter of a second.
  ASSERT_EQ(S_OK, factory->setRedrawAreaVisualization(true));
  ASSERT_EQ(S_OK, outer->paint({40, 40, 10, 10}, black));
  EXPECT_PRED3(nearColor, blendOver(kBlack, 0xff0000, kOverlayOpacity), commitAndRead().at(50, 50), 3);
  // Moves past the 0.25 s fade without waiting for real time.
  clock.advance(0.3);
  EXPECT_EQ(kBlack, commitAndRead().at(50, 50));
}

TEST_F(CompositionSwapChains, DeepVisualsShowGreenAndARepaintedRectangleShowsOnce) {
  FrozenCompositionClock clock;
  IDirectCompositionSwapChain* parent = root;
  for (int depth = 1; depth <= 5; ++depth) {
    // Five offsets of 2 put the deepest chain at (10, 10), and its size shrinks to 80 x 60, so it
    // stays inside its parents.
    parent = child(parent, 2, 2, 100 - 4 * depth, 80 - 4 * depth, 0x000000);
    ASSERT_NE(nullptr, parent);
  }
  ASSERT_EQ(S_OK, factory->setRedrawAreaVisualization(true));
  FillPaint black(0x000000);
  ASSERT_EQ(S_OK, parent->paint({10, 10, 6, 6}, black));  // depth 5 at (20, 20)
  ASSERT_EQ(S_OK, parent->paint({10, 10, 6, 6}, black));  // the same rectangle: its fade starts again
  // Two stacked overlays would give about 245 in green (255 x 0.96) instead of 204, well outside
  // the tolerance. The rectangle covers 20 to 25, so 26 is black.
  Platform::ComposedFrame frame = commitAndRead();
  EXPECT_PRED3(nearColor, blendOver(kBlack, 0x00ff00, kOverlayOpacity), frame.at(20, 20), 3)
      << std::hex << frame.at(20, 20);
  EXPECT_PRED3(nearColor, blendOver(kBlack, 0x00ff00, kOverlayOpacity), frame.at(25, 25), 3);
  EXPECT_EQ(kBlack, frame.at(26, 26));
}

TEST_F(CompositionSwapChains, ChildrenStackByZOrderWhateverTheOrderTheyWereMadeIn) {
  struct Made {
    int32 z;
    uint32 color;
    IDirectCompositionSwapChain* chain;
  };
  // The z-orders are out of step with the order of creation, so stacking by creation would show
  // the wrong colour. The index order 0, 2, 1, 3 used below walks z 5, 3, 1, 0.
  Made made[] = {{5, 0xff0000, nullptr}, {1, 0x00ff00, nullptr}, {3, 0x0000ff, nullptr}, {0, 0xffffff, nullptr}};
  for (Made& m : made) {
    m.chain = child(root, 10, 10, 40, 40, m.color);
    ASSERT_NE(nullptr, m.chain);
    EXPECT_EQ(S_OK, m.chain->setZOrder(m.z));
  }
  // From the top down: hiding each in turn shows the next lower z-order.
  for (uint32 index : {0u, 2u, 1u, 3u}) {
    Platform::ComposedFrame frame = commitAndRead();
    EXPECT_EQ(0xff000000u | made[index].color, frame.at(30, 30)) << "z " << made[index].z << std::hex << " got "
                                                                  << frame.at(30, 30);
    EXPECT_EQ(S_OK, made[index].chain->setOpacity(0.0f, 0.0f));  // duration 0: at once
  }
  EXPECT_EQ(kBlack, commitAndRead().at(30, 30));
  // The loop already left this chain at 0, so the one-second duration has nothing to animate.
  EXPECT_EQ(S_OK, made[0].chain->setOpacity(0.0f, 1.0f));  // the current value: nothing to do
}

TEST_F(CompositionSwapChains, AnAreasTimerRemovesItAfterAQuarterSecond) {
  FrozenCompositionClock clock;  // the fade stands still: only the timer removes the area
  ASSERT_EQ(S_OK, factory->setRedrawAreaVisualization(true));
  FillPaint black(0x000000);
  ASSERT_EQ(S_OK, root->paint({20, 20, 10, 10}, black));
  const uint32 yellow = blendOver(kBlack, 0xffff00, kOverlayOpacity);
  EXPECT_PRED3(nearColor, yellow, commitAndRead().at(25, 25), 3);
  pumpMessages(100);
  EXPECT_PRED3(nearColor, yellow, read().at(25, 25), 3);
  // Together with the first wait this makes 450 ms, past the 250 ms limit. read() is used because
  // a commit from the test would hide a removal that failed to commit.
  pumpMessages(350);  // the removal commits by itself
  EXPECT_EQ(kBlack, read().at(25, 25));
}

TEST(CompositionTimers, ATimerFiresOnceAndKillingItAfterwardsDoesNothing) {
  int fired = 0, killed = 0;
  // The callbacks capture locals by reference, so both timers must have fired or been killed
  // before the test returns.
  uint64 firing = DirectComposition::setThreadTimer(30, [&fired](uint64) { ++fired; });
  uint64 stopped = DirectComposition::setThreadTimer(30, [&killed](uint64) { ++killed; });
  ASSERT_NE(0u, firing);
  ASSERT_NE(0u, stopped);
  DirectComposition::killThreadTimer(stopped);
  // Ten times the 30 ms delay: a repeating timer would have counted more than once.
  pumpMessages(300);
  EXPECT_EQ(1, fired);
  EXPECT_EQ(0, killed);
  // This timer has already fired, and 0 is not the id of either timer; killing them must be
  // harmless.
  DirectComposition::killThreadTimer(firing);
  DirectComposition::killThreadTimer(0);
  pumpMessages(100);
  EXPECT_EQ(1, fired);
}

TEST_F(CompositionSwapChains, AFailedCommitRebuildsTheTreeAndTheNextPaintsShowOnFreshSurfaces) {
  IDirectCompositionSwapChain* box = child(root, 30, 20, 40, 30, 0x0000ff);
  ASSERT_NE(nullptr, box);
  Platform::ComposedFrame frame = commitAndRead();
  ASSERT_EQ(kBlue, frame.at(30, 20));

  // The failure is reported as S_FALSE, not as the error code, and the content is lost: pixels
  // read 0, fully transparent, instead of the root's black.
  failNextCompositionCommit(E_FAIL);
  frame = commitAndRead(S_FALSE);
  EXPECT_EQ(0u, frame.at(5, 5));  // the rebuilt surfaces are empty
  EXPECT_EQ(0u, frame.at(30, 20));

  FillPaint green(0x00ff00), white(0xffffff);
  ASSERT_EQ(S_OK, root->paint({}, green));
  // The box gets no new size or position. White from (30, 20) to (69, 49) shows that the rebuilt
  // tree kept both.
  ASSERT_EQ(S_OK, box->paint({0, 0, 40, 30}, white));
  frame = commitAndRead();
  EXPECT_EQ(kGreen, frame.at(5, 5));
  EXPECT_EQ(kWhite, frame.at(30, 20));
  EXPECT_EQ(kWhite, frame.at(69, 49));
  EXPECT_EQ(kGreen, frame.at(70, 50));
}

TEST_F(CompositionSwapChains, AClipLeftInsideThePaintCallbackEndsWithIt) {
  PaintWith clipping([](IDrawDevice* device, Geometry::VRect<int32> rect) {
    // Two states are saved and none restored, so paint() itself has to unwind them. The clip
    // leaves 10 to 14 drawable: (12, 12) turns red and (20, 20) stays black.
    device->saveGlobalState();
    device->setClip({double(rect.x), double(rect.y), 5, 5});
    device->saveGlobalState();
    device->setBrushColor(0xffff0000u);
    device->drawRect({double(rect.x), double(rect.y), double(rect.width), double(rect.height)}, kDrawFill);
  });
  ASSERT_EQ(S_OK, root->paint({10, 10, 20, 20}, clipping));
  Platform::ComposedFrame frame = commitAndRead();
  EXPECT_EQ(kRed, frame.at(12, 12));
  EXPECT_EQ(kBlack, frame.at(20, 20));

  FillPaint blue(0x0000ff);
  ASSERT_EQ(S_OK, root->paint({10, 10, 20, 20}, blue));
  frame = commitAndRead();
  // This corner would still be black if the 5 x 5 clip had carried over into the second paint.
  EXPECT_EQ(kBlue, frame.at(29, 29));
}

TEST_F(CompositionSwapChains, ReleasingAChildTakesItOutOfTheWindow) {
  // Made directly instead of through child(), because the test releases it itself and TearDown
  // would release a listed child again. Without a position it stands at the root's origin, so (10,
  // 10) is inside.
  IDirectCompositionSwapChain* box = factory->createChildCompositionSwapChain(root);
  ASSERT_NE(nullptr, box);
  Geometry::VSize<int32> size{20, 20};
  ASSERT_EQ(S_OK, box->setSize(&size));
  ASSERT_EQ(S_OK, box->setSize(&size));  // the same size again
  FillPaint red(0xff0000);
  ASSERT_EQ(S_OK, box->paint({0, 0, 20, 20}, red));
  EXPECT_EQ(kRed, commitAndRead().at(10, 10));
  // A count of 0 shows that the root held no reference. The commit that follows brings the root's
  // own black back into the frame.
  EXPECT_EQ(0u, box->release());
  EXPECT_EQ(kBlack, commitAndRead().at(10, 10));
}

}  // namespace
