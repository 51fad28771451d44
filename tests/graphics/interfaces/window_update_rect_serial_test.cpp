// Window devices of GDI and GDI+ given update rectangles that reach far
// beyond the window: each device is made, draws what the window can show
// exactly as for a rectangle cut to the window, and its back buffer stays
// the size of what can be seen.
#include "graphics/interfaces/drawdevice.h"
#include "graphics/interfaces/drawlith.h"
#include "graphics/interfaces/factory.h"
#include "tests/support/message_pump.h"
#include "tests/support/process_memory.h"
#include "tests/support/test_window.h"

#include <gtest/gtest.h>

#include <limits>

using namespace Malvor;
using namespace Malvor::Graphics;
using Malvor::TestSupport::pumpMessages;
using Malvor::TestSupport::windowColorRef;

namespace {

constexpr int kWidth = 120, kHeight = 80;
constexpr COLORREF kRedPixel = 0x0000FF, kWhitePixel = 0xFFFFFF;
constexpr double kInf = std::numeric_limits<double>::infinity();
// Far more than a back buffer of the screen, far less than one of the
// rectangles below (20000 x 20000 pixels are 1.6 GB).
constexpr uint64_t kMemoryBound = 256ull << 20;

struct Case {
  const char* name;
  Geometry::VRect<double> update;
  RECT shown;  // the part of the window that shows the device's drawing
};

const RECT kWholeWindow = {0, 0, kWidth, kHeight};

const Case kCases[] = {
    {"2e9 wide and high", {0, 0, 2e9, 2e9}, kWholeWindow},
    {"20000 wide and high", {0, 0, 20000, 20000}, kWholeWindow},
    {"beyond int32", {0, 0, 1e12, 1e12}, kWholeWindow},
    {"infinite size", {0, 0, kInf, kInf}, kWholeWindow},
    {"around the window from -2e9", {-2e9, -2e9, 4e9, 4e9}, kWholeWindow},
    {"from inside the window to 2e9", {60, 40, 2e9, 2e9}, {60, 40, kWidth, kHeight}},
    {"from outside the window into it", {-50, -50, 100, 100}, {0, 0, 50, 50}},
    // Nothing of it can be seen: the device draws straight onto the window,
    // as for an empty rectangle.
    {"beside the window", {5000, 5000, 20000, 20000}, kWholeWindow},
};

const char* const kBackEnds[] = {"GDI", "GDI+"};

void paintWhite(HWND window) {
  HDC dc = GetDC(window);
  const RECT all = kWholeWindow;
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  ReleaseDC(window, dc);
}

bool inside(const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

}  // namespace

TEST(HostileUpdateRectangle, WindowDevicesDrawWhatTheWindowShowsWithABoundedBackBuffer) {
  HWND window = TestSupport::openWhiteWindow(L"DrawlithHostileUpdateRect", kWidth, kHeight);
  ASSERT_NE(nullptr, window);
  const POINT probes[] = {{5, 5}, {30, 20}, {55, 45}, {90, 60}, {115, 75}};
  for (const char* backEnd : kBackEnds) {
    IPtr<IFactory2> factory(static_cast<IFactory2*>(createGraphicsFactory2(fuidData(IFactory2::iid), backEnd)));
    ASSERT_TRUE(factory) << backEnd;
    QueryPtr<IFactoryWin> win(factory.get());
    ASSERT_TRUE(win) << backEnd;
    for (const Case& c : kCases) {
      SCOPED_TRACE(std::string(backEnd) + ": " + c.name);
      paintWhite(window);
      const uint64_t before = TestSupport::committedBytes();
      ASSERT_GT(before, 0u);
      {
        IPtr<IDrawDevice> device(win->createDrawDeviceHWND(window, c.update));
        ASSERT_TRUE(device);
        EXPECT_LT(TestSupport::committedBytes(), before + kMemoryBound);
        device->setBrushColor(0xFFFF0000);
        EXPECT_EQ(S_OK, device->drawRect({0, 0, kWidth, kHeight}, kDrawFill));
      }
      pumpMessages(50);
      for (const POINT& p : probes)
        EXPECT_EQ(inside(c.shown, p.x, p.y) ? kRedPixel : kWhitePixel, windowColorRef(window, p.x, p.y))
            << "at " << p.x << ", " << p.y;
    }
  }
  DestroyWindow(window);
}
