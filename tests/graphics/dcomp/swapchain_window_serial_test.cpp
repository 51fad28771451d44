// Window swap chains on real windows: what the callback is asked for, what
// Present1 is given, and the pixels shown.
#include "graphics/d2d/d2d_factory.h"
#include "graphics/dcomp/dirty_rect_lists.h"
#include "graphics/dcomp/window_swap_chain_base.h"
#include "graphics/interfaces/factory.h"
#include "graphics/interfaces/graphicstypes.h"
#include "graphics/interfaces/presentation.h"

#include "tests/graphics/dcomp/filling_paint_callback.h"
#include "tests/support/message_pump.h"

#include <gtest/gtest.h>

#include <vector>

namespace Malvor {
namespace Graphics {
namespace {

using TestSupport::FillingCallback;
using TestSupport::pumpMessages;

using Rect = Geometry::VRect<double>;


// One Present1 call, kept by value. DXGI_PRESENT_PARAMETERS only points at its rectangles and
// offset, so they must be copied while the call is running to be readable after draw or scroll
// returns.
struct PresentCall {
  UINT syncInterval;
  std::vector<RECT> dirty;
  bool scrolled;
  RECT scrollRect;
  POINT offset;
};

class RecordingPresentObserver : public ISwapChainPresentObserver {
 public:
  void onPresent1(UINT syncInterval, UINT, const DXGI_PRESENT_PARAMETERS& p) override {
    // Scroll rectangle and offset start as zeros and stay so when the parameters carry none; test
    // scrolled before reading them.
    PresentCall call{syncInterval, {}, p.pScrollRect != nullptr, {}, {}};
    for (UINT i = 0; i < p.DirtyRectsCount; ++i) call.dirty.push_back(p.pDirtyRects[i]);
    if (p.pScrollRect) call.scrollRect = *p.pScrollRect;
    if (p.pScrollOffset) call.offset = *p.pScrollOffset;
    calls.push_back(call);
  }
  std::vector<PresentCall> calls;
};

bool sameRect(const RECT& r, LONG left, LONG top, LONG right, LONG bottom) {
  return r.left == left && r.top == top && r.right == right && r.bottom == bottom;
}

class SwapChainWindowTest : public ::testing::Test {
 protected:
  // The window is a WS_POPUP without a border style, so its client area equals these sizes and a
  // full redraw is {0, 0, 120, 80}.
  static constexpr int kWidth = 120;
  static constexpr int kHeight = 80;

  void SetUp() override {
    factory = IPtr<D2DFactory>(new D2DFactory);
    ASSERT_NE(nullptr, factory->gpuContext());
    window = CreateWindowExW(0, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 0, 0, kWidth, kHeight, nullptr, nullptr,
                             nullptr, nullptr);
    ASSERT_NE(nullptr, window);
    pumpMessages(50);
    // The observer is set on the class, not on one chain, so it can be in place before the chain
    // exists and records its very first present.
    SwapChainBase::setPresentObserver(&presents);
    chain = IPtr<IWindowSwapChain>(factory->createWindowSwapChain(window));
    ASSERT_TRUE(chain);
  }
  void TearDown() override {
    // The observer pointer is shared by the class and points into this fixture, so it is cleared
    // before the fixture dies. The chain then goes before its window, and the factory that made it
    // goes last.
    SwapChainBase::setPresentObserver(nullptr);
    chain.reset();
    if (window) DestroyWindow(window);
    factory.reset();
  }

  // Reads the pixel as a COLORREF, whose low byte is red. The callback's colours have blue in the
  // low byte instead, which is why its 0xff0000ff is expected here as 0xff0000.
  uint32 windowPixel(int x, int y) {
    HDC dc = GetDC(window);
    COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(window, dc);
    return uint32(c);
  }

  IPtr<D2DFactory> factory;
  HWND window = nullptr;
  RecordingPresentObserver presents;
  FillingCallback callback;
  IPtr<IWindowSwapChain> chain;
};

TEST_F(SwapChainWindowTest, FirstDrawAsksForTheWholeClientAreaAndPresentsTheWholeBuffer) {
  IPtr<DirtyRectList> dirty(new DirtyRectList);
  dirty->addRect({5, 5, 10, 10});
  // The list names only a 10 by 10 area, yet the first draw has to cover the whole buffer because
  // nothing has been painted so far.
  EXPECT_EQ(chain->draw(&callback, dirty.get()), S_OK);
  ASSERT_EQ(callback.requestedRects.size(), 1u);
  EXPECT_EQ(callback.requestedRects[0], (Rect{0, 0, kWidth, kHeight}));
  ASSERT_EQ(presents.calls.size(), 1u);
  EXPECT_EQ(presents.calls[0].syncInterval, 0u);
  // To Present1 an empty dirty list means that the whole frame changed, so a full redraw is
  // presented without rectangles.
  EXPECT_TRUE(presents.calls[0].dirty.empty());
  EXPECT_FALSE(presents.calls[0].scrolled);

  pumpMessages(250);
  EXPECT_EQ(windowPixel(60, 40), 0x0000ffu);  // COLORREF of red

  // Later draws ask for the dirty areas and present only what was painted.
  callback.color = 0xff0000ff;
  EXPECT_EQ(chain->draw(&callback, dirty.get()), S_OK);
  // Still one rectangle after two draws: the callback's list describes the latest call, while
  // presents.calls grows over the whole test.
  ASSERT_EQ(callback.requestedRects.size(), 1u);
  EXPECT_EQ(callback.requestedRects[0], (Rect{5, 5, 10, 10}));
  ASSERT_EQ(presents.calls.size(), 2u);
  ASSERT_EQ(presents.calls[1].dirty.size(), 1u);
  // Dirty areas are given as left, top, width and height, but a RECT holds edges: {5, 5, 10, 10}
  // becomes 5, 5, 15, 15.
  EXPECT_TRUE(sameRect(presents.calls[1].dirty[0], 5, 5, 15, 15));
  pumpMessages(250);
  EXPECT_EQ(windowPixel(8, 8), 0xff0000u);  // COLORREF of blue
}

TEST_F(SwapChainWindowTest, ACallbackThatPaintsNothingLeavesTheFullRedrawPending) {
  IPtr<DirtyRectList> dirty(new DirtyRectList);
  dirty->addRect({5, 5, 10, 10});
  callback.paints = false;
  EXPECT_EQ(chain->draw(&callback, dirty.get()), S_OK);
  // A draw with nothing painted succeeds but must not present. If it also cleared the pending full
  // redraw, the next draw would ask for {5, 5, 10, 10} and the rest of the buffer would stay
  // unpainted.
  EXPECT_TRUE(presents.calls.empty());
  callback.paints = true;
  EXPECT_EQ(chain->draw(&callback, dirty.get()), S_OK);
  ASSERT_EQ(callback.requestedRects.size(), 1u);
  EXPECT_EQ(callback.requestedRects[0], (Rect{0, 0, kWidth, kHeight}));
  ASSERT_EQ(presents.calls.size(), 1u);
  EXPECT_TRUE(presents.calls[0].dirty.empty());
}

TEST_F(SwapChainWindowTest, ScrollAsksForTheUncoveredStripAndPresentsTheScrollRectangle) {
  IPtr<DirtyRectList> dirty(new DirtyRectList);
  dirty->addRect({0, 0, 1, 1});
  IPtr<DirtyRectList> extra(new DirtyRectList);
  Geometry::VPoint<int32> delta{0, 10};
  // Until the first draw the client must repaint everything.
  EXPECT_EQ(chain->scroll(&callback, {0, 0, 100, 50}, &delta, extra.get()), E_FAIL);
  // This draw settles the pending full redraw, after which the same scroll call that failed above
  // is accepted.
  ASSERT_EQ(chain->draw(&callback, dirty.get()), S_OK);

  extra->addRect({90, 60, 5, 5});
  EXPECT_EQ(chain->scroll(&callback, {0, 0, 100, 50}, &delta, extra.get()), S_OK);
  ASSERT_EQ(callback.requestedRects.size(), 2u);
  EXPECT_EQ(callback.requestedRects[0], (Rect{90, 60, 5, 5}));
  // Moving rows 0 to 50 down by 10 leaves rows 0 to 10 without content, so that strip is asked for
  // after the caller's extra areas.
  EXPECT_EQ(callback.requestedRects[1], (Rect{0, 0, 100, 10}));
  // One present from the draw and one from the accepted scroll; the refused scroll presented
  // nothing.
  ASSERT_EQ(presents.calls.size(), 2u);
  const PresentCall& call = presents.calls[1];
  ASSERT_TRUE(call.scrolled);
  // Rows 10 to 50 hold the moved content: the area shifted down by 10 and cut off at its old
  // bottom edge.
  EXPECT_TRUE(sameRect(call.scrollRect, 0, 10, 100, 50));
  EXPECT_EQ(call.offset.x, 0);
  EXPECT_EQ(call.offset.y, 10);
  ASSERT_EQ(call.dirty.size(), 2u);
  EXPECT_TRUE(sameRect(call.dirty[1], 0, 0, 100, 10));
}

TEST_F(SwapChainWindowTest, BadArgumentsAreRefused) {
  IPtr<DirtyRectList> empty(new DirtyRectList);
  // An empty list is refused even while a full redraw is pending, when the listed areas would not
  // matter.
  EXPECT_EQ(chain->draw(&callback, empty.get()), E_INVALIDARG);
  IPtr<DirtyRectList> dirty(new DirtyRectList);
  dirty->addRect({0, 0, 1, 1});
  // Without a successful draw first, the scroll calls below could fail for the pending redraw and
  // not for their arguments.
  ASSERT_EQ(chain->draw(&callback, dirty.get()), S_OK);
  Geometry::VPoint<int32> none{0, 0};
  Geometry::VPoint<int32> down{0, 5};
  // The three refusals are a zero distance, an area of no width and a missing distance.
  EXPECT_EQ(chain->scroll(&callback, {0, 0, 100, 50}, &none, empty.get()), E_INVALIDARG);
  EXPECT_EQ(chain->scroll(&callback, {0, 0, 0, 50}, &down, empty.get()), E_INVALIDARG);
  EXPECT_EQ(chain->scroll(&callback, {0, 0, 100, 50}, nullptr, empty.get()), E_INVALIDARG);
  // The one call is the valid draw above; refused calls must return before they reach the
  // callback.
  EXPECT_EQ(callback.calls, 1);
}

TEST_F(SwapChainWindowTest, ResizeMakesTheNextDrawRepaintEverything) {
  IPtr<DirtyRectList> dirty(new DirtyRectList);
  dirty->addRect({1, 1, 2, 2});
  ASSERT_EQ(chain->draw(&callback, dirty.get()), S_OK);
  SetWindowPos(window, nullptr, 0, 0, 150, 90, SWP_NOZORDER | SWP_NOMOVE);
  // The chain is told of the new window size through update; the next draw then asks for 150 by 90
  // although its list names a 2 by 2 area.
  EXPECT_EQ(chain->update(), S_OK);
  ASSERT_EQ(chain->draw(&callback, dirty.get()), S_OK);
  ASSERT_EQ(callback.requestedRects.size(), 1u);
  EXPECT_EQ(callback.requestedRects[0], (Rect{0, 0, 150, 90}));
}

TEST_F(SwapChainWindowTest, DrawDeviceAndReferencesReachZero) {
  IDrawDevice* device = chain->getDrawDevice();
  ASSERT_NE(nullptr, device);
  // getDrawDevice hands out a counted reference, which the caller has to give back.
  device->release();
  void* obj = nullptr;
  EXPECT_EQ(chain->queryInterface(fuidData(IDirtyRectList::iid), &obj), E_NOINTERFACE);
  // The count must reach zero here, which also shows that the refused query above added no
  // reference.
  EXPECT_EQ(chain->release(), 0u);
  // The chain is already destroyed, so the smart pointer must let go without a second release; the
  // reset in TearDown then finds nothing to do.
  chain.detach();
}

TEST(SwapChainCreationTest, NoWindowGivesNull) {
  IPtr<D2DFactory> factory(new D2DFactory);
  EXPECT_EQ(nullptr, factory->createWindowSwapChain(nullptr));
}

}  // namespace
}  // namespace Graphics
}  // namespace Malvor
