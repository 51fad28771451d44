/*
 * Draws on real windows through devices of the GDI factory and reads the colours back from the
 * window. A device made with a non-empty update rectangle draws on a back buffer, which reaches
 * the window when the device is released; with an empty rectangle it draws on the window at once.
 * Tests therefore release the device, by a block's end or by reset, before they check buffered
 * output. The white background shows which pixels were left alone.
 */
#include "graphics/gdi/gdi_factory.h"
#include "graphics/interfaces/debugfactory.h"
#include "graphics/interfaces/drawdevice.h"
#include "tests/support/message_pump.h"
#include "tests/support/test_window.h"

#include <gtest/gtest.h>

using namespace Malvor;
using namespace Malvor::Graphics;

namespace {

using Malvor::TestSupport::pumpMessages;
using Malvor::TestSupport::windowColorRef;

class GdiWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    window = TestSupport::openWhiteWindow(L"DrawlithGdiWindowTest", 120, 80);
    ASSERT_NE(nullptr, window);
    factory = GdiFactoryImpl::create();
    ASSERT_TRUE(factory);
    win = QueryPtr<IFactoryWin>(factory.get());
  }
  void TearDown() override {
    // This also runs after a failed assertion, so debug mode does not outlast the test that set
    // it. It needs the factory, and so comes before the resets.
    if (QueryPtr<IDebugFactory> debug{factory.get()}) debug->setDebugMode(false);
    win.reset();
    factory.reset();
    if (window) DestroyWindow(window);
  }
  HWND window = nullptr;
  IPtr<IFactory2> factory;
  IPtr<IFactoryWin> win;
};

}  // namespace

TEST_F(GdiWindow, DoubleBufferedDevicesCopyOnlyTheirUpdateRectangle) {
  {
    // The rectangle is x, y, width and height, so it covers x from 10 to 50 and y from 10 to 40.
    // The closing brace of the block releases the device.
    IPtr<IDrawDevice> device(win->createDrawDeviceHWND(window, {10, 10, 40, 30}));
    ASSERT_TRUE(device);
    device->setBrushColor(0xFFFF0000);
    // The fill is larger than the update rectangle on purpose: only the limit to that rectangle
    // keeps the outer pixels white.
    device->drawRect({0, 0, 120, 80}, kDrawFill);
    device->setPenColor(0xFF0000FF);
    device->drawLine({0, 20}, {119, 20});
    // Until the device ends the window shows nothing of it.
    EXPECT_EQ(RGB(255, 255, 255), windowColorRef(window, 20, 30));
  }
  pumpMessages(100);
  EXPECT_EQ(RGB(255, 0, 0), windowColorRef(window, 20, 30));
  EXPECT_EQ(RGB(0, 0, 255), windowColorRef(window, 30, 20));
  // These three points lie left of, right of and below the rectangle. The first is also on the
  // path of the blue line.
  EXPECT_EQ(RGB(255, 255, 255), windowColorRef(window, 5, 20));
  EXPECT_EQ(RGB(255, 255, 255), windowColorRef(window, 60, 30));
  EXPECT_EQ(RGB(255, 255, 255), windowColorRef(window, 20, 45));
}

TEST_F(GdiWindow, EmptyUpdateRectangleDrawsDirectly) {
  {
    // A width of 0 makes the rectangle empty whatever its height.
    IPtr<IDrawDevice> device(win->createDrawDeviceHWND(window, {0, 0, 0, 30}));
    ASSERT_TRUE(device);
    device->setBrushColor(0xFF00FF00);
    device->drawRect({10, 10, 20, 20}, kDrawFill);
    // Read while the device is still alive, which shows that no buffer is involved.
    EXPECT_EQ(RGB(0, 255, 0), windowColorRef(window, 15, 15));
  }
  EXPECT_EQ(RGB(255, 255, 255), windowColorRef(window, 35, 15));
}

TEST_F(GdiWindow, RepaintDebugModePaintsTheUpdateRectangleRedFirst) {
  QueryPtr<IDebugFactory> debug(factory.get());
  ASSERT_TRUE(debug);
  debug->setDebugMode(true);
  {
    IPtr<IDrawDevice> device(win->createDrawDeviceHWND(window, {0, 0, 30, 30}));
    ASSERT_TRUE(device);
    // The red is on the window before the device ends, although the drawing itself is buffered.
    EXPECT_EQ(RGB(255, 0, 0), windowColorRef(window, 15, 15));
    EXPECT_EQ(RGB(255, 255, 255), windowColorRef(window, 35, 15));
    device->setBrushColor(0xFF0000FF);
    device->drawRect({0, 0, 10, 10}, kDrawFill);
  }
  pumpMessages(100);
  EXPECT_EQ(RGB(0, 0, 255), windowColorRef(window, 5, 5));
}

TEST_F(GdiWindow, DevicesKeepTheBackBufferTheyDrawOnAfterTheFactoryEnds) {
  // Two devices at once: the second draws on a buffer of its own.
  IPtr<IDrawDevice> first(win->createDrawDeviceHWND(window, {0, 0, 40, 40}));
  IPtr<IDrawDevice> second(win->createDrawDeviceHWND(window, {50, 0, 40, 40}));
  ASSERT_TRUE(first && second);
  // Both pointers refer to the same factory, so both must go. The devices then have to keep their
  // buffers alive by themselves.
  win.reset();
  factory.reset();
  first->setBrushColor(0xFFFF0000);
  first->drawRect({0, 0, 120, 80}, kDrawFill);
  second->setBrushColor(0xFF0000FF);
  second->drawRect({0, 0, 120, 80}, kDrawFill);
  first.reset();
  second.reset();
  pumpMessages(100);
  EXPECT_EQ(RGB(255, 0, 0), windowColorRef(window, 20, 20));
  EXPECT_EQ(RGB(0, 0, 255), windowColorRef(window, 70, 20));
  // Both fills cover the whole window, so the gap between x 40 and 50 stays white only if each
  // device copies just its own rectangle.
  EXPECT_EQ(RGB(255, 255, 255), windowColorRef(window, 45, 20));
  EXPECT_EQ(RGB(255, 255, 255), windowColorRef(window, 20, 60));
}

// A window of a class with its own DC keeps that DC's state from one GetDC
// to the next: a device must hand it back as it found it.
TEST_F(GdiWindow, AWindowsOwnDeviceContextIsHandedBackAsItWas) {
  WNDCLASSW wc = {};
  wc.style = CS_OWNDC;
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"DrawlithGdiOwnDcTest";
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  RegisterClassW(&wc);
  HWND own = CreateWindowExW(0, wc.lpszClassName, L"", WS_POPUP | WS_VISIBLE, 0, 0, 60, 40, nullptr, nullptr,
                             wc.hInstance, nullptr);
  ASSERT_NE(nullptr, own);
  pumpMessages(100);
  HDC dc = GetDC(own);
  const HGDIOBJ pen = GetCurrentObject(dc, OBJ_PEN), brush = GetCurrentObject(dc, OBJ_BRUSH);
  // World transforms work only in GDI's advanced graphics mode, so a device that sets one has to
  // restore the mode as well.
  const int mode = GetGraphicsMode(dc);
  ReleaseDC(own, dc);
  {
    // The empty rectangle makes the device draw on the window's own DC, whose state is what the
    // test compares.
    IPtr<IDrawDevice> device(win->createDrawDeviceHWND(own, {0, 0, 0, 0}));
    ASSERT_TRUE(device);
    Geometry::VTransform<double> shift;
    // The shift, clip, brush and frame pen each disturb a part of the DC state that is checked
    // below.
    shift.dx = 30;
    device->concatTransformMatrix(shift);
    device->setClip({0, 0, 10, 10});
    device->setBrushColor(0xFF00FF00);
    device->drawRect({0, 0, 5, 5}, kDrawFill | kDrawFrame);
  }
  dc = GetDC(own);
  XFORM world = {};
  ASSERT_TRUE(GetWorldTransform(dc, &world));
  EXPECT_EQ(0.0f, world.eDx);
  EXPECT_EQ(1.0f, world.eM11);
  HRGN clip = CreateRectRgn(0, 0, 0, 0);
  // GetClipRgn returns 0 when the DC has no clip region and 1 when it has one. It needs an
  // existing region to write to.
  EXPECT_EQ(0, GetClipRgn(dc, clip));
  DeleteObject(clip);
  EXPECT_EQ(pen, GetCurrentObject(dc, OBJ_PEN));
  EXPECT_EQ(brush, GetCurrentObject(dc, OBJ_BRUSH));
  EXPECT_EQ(mode, GetGraphicsMode(dc));
  ReleaseDC(own, dc);
  DestroyWindow(own);
}
