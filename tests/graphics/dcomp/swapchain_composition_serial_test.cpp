// Window swap chains for windows without a redirection bitmap: composed
// through a visual of the window.
#include "graphics/d2d/d2d_factory.h"
#include "graphics/dcomp/dirty_rect_lists.h"
#include "graphics/dcomp/window_swap_chain_base.h"
#include "graphics/interfaces/factory.h"
#include "graphics/interfaces/graphicstypes.h"
#include "graphics/interfaces/presentation.h"
#include "platform/dcomp/composition_hooks.h"
#include "platform/dcomp/composition_platform.h"
#include "tests/graphics/dcomp/filling_paint_callback.h"
#include "tests/support/composition_control.h"

#include <gtest/gtest.h>

#include <vector>

namespace Malvor {
namespace Graphics {
namespace {

using Rect = Geometry::VRect<double>;
using TestSupport::FillingCallback;

// Keeps the sync interval and dirty rectangle count of each present in order, so index 0 in both
// vectors is the first present.
class CompositionPresents : public ISwapChainPresentObserver {
 public:
  void onPresent1(UINT syncInterval, UINT, const DXGI_PRESENT_PARAMETERS& p) override {
    intervals.push_back(syncInterval);
    dirtyCounts.push_back(p.DirtyRectsCount);
  }
  std::vector<UINT> intervals;
  std::vector<UINT> dirtyCounts;
};

class SwapChainCompositionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    factory = IPtr<D2DFactory>(new D2DFactory);
    ASSERT_NE(nullptr, factory->gpuContext());
    window = CreateWindowExW(WS_EX_NOREDIRECTIONBITMAP, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 40, 40, 100, 80,
                             nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, window);
    // The observer is set on the class, not on one chain, so it must be in place before the first
    // draw and taken away again in TearDown.
    SwapChainBase::setPresentObserver(&presents);
    chain = IPtr<IWindowSwapChain>(factory->createWindowSwapChain(window));
    ASSERT_TRUE(chain);
  }
  void TearDown() override {
    // Cleared first, because presents dies with the fixture and the class would otherwise keep a
    // dangling pointer. The chain then goes before the window it presents to, and the factory
    // last.
    SwapChainBase::setPresentObserver(nullptr);
    chain.reset();
    if (window) DestroyWindow(window);
    factory.reset();
  }

  IPtr<D2DFactory> factory;
  HWND window = nullptr;
  CompositionPresents presents;
  FillingCallback callback;
  IPtr<IWindowSwapChain> chain;
};

TEST_F(SwapChainCompositionTest, ScrollIsNotImplemented) {
  IPtr<DirtyRectList> extra(new DirtyRectList);
  Geometry::VPoint<int32> delta{0, 10};
  EXPECT_EQ(chain->scroll(&callback, {0, 0, 100, 50}, &delta, extra.get()), E_NOTIMPL);
}

TEST_F(SwapChainCompositionTest, DrawsPresentAndComposePaintedAreasOverThePreviousPicture) {
  ASSERT_EQ(chain->update(), S_OK);
  IPtr<DirtyRectList> dirty(new DirtyRectList);
  dirty->addRect({10, 10, 20, 20});
  ASSERT_EQ(chain->draw(&callback, dirty.get()), S_OK);
  ASSERT_EQ(callback.requestedRects.size(), 1u);
  // The first draw asks for the whole 100 by 80 client area although only 20 by 20 was dirty,
  // since the new buffers hold no picture yet.
  EXPECT_EQ(callback.requestedRects[0], (Rect{0, 0, 100, 80}));
  ASSERT_EQ(presents.intervals.size(), 1u);
  EXPECT_EQ(presents.intervals[0], 1u);
  // Zero dirty rectangles tells DXGI that the whole buffer changed.
  EXPECT_EQ(presents.dirtyCounts[0], 0u);

  callback.color = 0xff0000ff;
  ASSERT_EQ(chain->draw(&callback, dirty.get()), S_OK);
  ASSERT_EQ(presents.dirtyCounts.size(), 2u);
  // With a full picture presented, the second draw can report just its own area.
  EXPECT_EQ(presents.dirtyCounts[1], 1u);

  Platform::ComposedFrame frame;
  if (!Platform::readComposedFrame(window, frame)) GTEST_SKIP() << "the system composes this window";
  // The dirty area covers 10 to 30 both ways, so (20, 20) shows the second colour while (60, 50)
  // keeps the first.
  EXPECT_EQ(frame.at(20, 20), 0xff0000ffu);
  EXPECT_EQ(frame.at(60, 50), 0xffff0000u);

  // A third partial draw still sees the first picture outside its area: the
  // copy back kept the back buffer whole.
  dirty = IPtr<DirtyRectList>(new DirtyRectList);
  // Covers x 0 to 30 and y 60 to 80, apart from both points checked earlier. Each of the three
  // pixels below therefore comes from a different draw: green from this one, blue from the second
  // and red from the first.
  dirty->addRect({0, 60, 30, 20});
  callback.color = 0xff00ff00;
  ASSERT_EQ(chain->draw(&callback, dirty.get()), S_OK);
  ASSERT_TRUE(Platform::readComposedFrame(window, frame));
  EXPECT_EQ(frame.at(5, 75), 0xff00ff00u);
  EXPECT_EQ(frame.at(20, 20), 0xff0000ffu);
  EXPECT_EQ(frame.at(60, 50), 0xffff0000u);
}

TEST_F(SwapChainCompositionTest, AFailedCommitIsReportedAsSFalse) {
  ASSERT_EQ(chain->update(), S_OK);
  if (!Platform::isCompositionStandIn(factory->gpuContext()->dcompDevice()))
    GTEST_SKIP() << "the system serves composition here";
  IPtr<DirtyRectList> dirty(new DirtyRectList);
  dirty->addRect({10, 10, 20, 20});
  // Arms one failure only. The first draw uses it up and answers S_FALSE rather than the commit's
  // own error, and the same chain then draws normally without being made again.
  TestSupport::failNextCompositionCommit(E_FAIL);
  EXPECT_EQ(chain->draw(&callback, dirty.get()), S_FALSE);
  EXPECT_EQ(chain->draw(&callback, dirty.get()), S_OK);
}

}  // namespace
}  // namespace Graphics
}  // namespace Malvor
