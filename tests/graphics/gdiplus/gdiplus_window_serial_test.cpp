/*
 * Draws with GDI+ devices straight into a real window and reads the window's colours back. For
 * each test the fixture opens a white window and makes a factory, from which the test gets devices
 * with an update rectangle each. The devices are released and the pending messages pumped before a
 * colour is read.
 */
#include "graphics/gdiplus/gdiplus_factory.h"
#include "graphics/interfaces/drawdevice.h"
#include "tests/support/message_pump.h"
#include "tests/support/test_window.h"

#include <gtest/gtest.h>

using namespace Malvor;
using namespace Malvor::Graphics;

namespace {

using Malvor::TestSupport::pumpMessages;
using Malvor::TestSupport::windowColorRef;

class GdiPlusWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    window = TestSupport::openWhiteWindow(L"DrawlithGdiPlusWindowTest", 120, 80);
    ASSERT_NE(nullptr, window);
    factory = GdiPlusFactoryImpl::create();
    ASSERT_TRUE(factory);
    win = QueryPtr<IFactoryWin>(factory.get());
  }
  void TearDown() override {
    // The references go in this order so that the factory ends before its window is destroyed; a
    // test that has already reset them loses nothing here.
    win.reset();
    factory.reset();
    if (window) DestroyWindow(window);
  }
  HWND window = nullptr;
  IPtr<IFactory2> factory;
  IPtr<IFactoryWin> win;
};

}  // namespace

TEST_F(GdiPlusWindow, DoubleBufferedDevicesDrawTheirUpdateRectangles) {
  // Two devices at once: the second draws on a buffer of its own.
  IPtr<IDrawDevice> first(win->createDrawDeviceHWND(window, {0, 0, 40, 40}));
  IPtr<IDrawDevice> second(win->createDrawDeviceHWND(window, {50, 0, 40, 40}));
  ASSERT_TRUE(first && second);
  first->setBrushColor(0xFFFF0000);
  first->drawRect({0, 0, 120, 80}, kDrawFill);
  second->setBrushColor(0xFF0000FF);
  second->drawRect({0, 0, 120, 80}, kDrawFill);
  // A factory ending lets go of the shared buffer, not of the device's
  // (another factory keeps GDI+ running).
  IPtr<IFactory2> keepGdiPlus(GdiPlusFactoryImpl::create());
  win.reset();
  factory.reset();
  first.reset();
  second.reset();
  pumpMessages(100);
  EXPECT_EQ(RGB(255, 0, 0), windowColorRef(window, 20, 20));
  EXPECT_EQ(RGB(0, 0, 255), windowColorRef(window, 70, 20));
  // Each fill asks for 120 x 80, but x 45 lies between the rectangles' edges at 40 and 50 and y 60
  // below both, so these pixels stay white.
  EXPECT_EQ(RGB(255, 255, 255), windowColorRef(window, 45, 20));
  EXPECT_EQ(RGB(255, 255, 255), windowColorRef(window, 20, 60));
}

TEST_F(GdiPlusWindow, EmptyUpdateRectangleDrawsDirectly) {
  {
    // Half a pixel wide counts as empty, and the fill outside it still shows.
    IPtr<IDrawDevice> device(win->createDrawDeviceHWND(window, {0, 0, 0.5, 30}));
    ASSERT_TRUE(device);
    device->setBrushColor(0xFF00FF00);
    device->drawRect({10, 10, 20, 20}, kDrawFill);
  }
  pumpMessages(100);
  EXPECT_EQ(RGB(0, 255, 0), windowColorRef(window, 15, 15));
  EXPECT_EQ(RGB(255, 255, 255), windowColorRef(window, 35, 15));
}
