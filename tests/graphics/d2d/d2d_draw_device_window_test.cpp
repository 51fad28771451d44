// Resizing and scrolling the targets of Direct2D draw devices.
#include "graphics/d2d/d2d_draw_device.h"
#include "platform/d2d1_identifiers.h"
#include "tests/graphics/d2d/draw_device_fixture.h"
#include "tests/support/wine_detect.h"

#include <limits>

using namespace Malvor;
using namespace Malvor::Graphics;
using namespace Malvor::TestSupport;
using Microsoft::WRL::ComPtr;

namespace {

using Rect = Geometry::VRect<double>;
using Size = Geometry::VSize<double>;

// The temporary QueryPtr gives its reference back when the statement ends. Callers use the raw
// pointer without releasing it, and only while the device is alive.
ID2D1RenderTarget* targetOf(IDrawDevice* device) { return QueryPtr<ID2DDrawDevice>(device)->getRenderTarget(); }

class D2DWindowDeviceTest : public D2DDrawDeviceTest {
 protected:
  void SetUp() override {
    D2DDrawDeviceTest::SetUp();
    // WS_POPUP has neither border nor caption, so the client area is the full 120 by 70.
    window = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 120, 70, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, window);
    device = factory->createPermanentDrawDeviceHWND(window);
    ASSERT_NE(nullptr, device);
  }
  // GoogleTest runs this even when SetUp stopped early, hence the null checks. The device goes
  // before the window it draws to.
  void TearDown() override {
    if (device) EXPECT_EQ(0u, device->release());
    if (window) DestroyWindow(window);
    D2DDrawDeviceTest::TearDown();
  }

  HWND window = nullptr;
  IPermanentDrawDevice* device = nullptr;
};

}  // namespace

TEST_F(D2DWindowDeviceTest, ResizeChangesTheWindowTargetOnlyWhenTheSizeDiffers) {
  const D2D1_SIZE_F now = targetOf(device)->GetSize();
  // Asking for the present size answers S_FALSE, which tells the caller that nothing was changed.
  EXPECT_EQ(S_FALSE, device->resize(Size{now.width, now.height}));
  // Fractions are cut off, not rounded: 50.7 by 40.2 becomes 50 by 40 pixels, where rounding would
  // give a width of 51.
  EXPECT_EQ(S_OK, device->resize(Size{50.7, 40.2}));
  const D2D1_SIZE_U pixels = targetOf(device)->GetPixelSize();
  EXPECT_EQ(50u, pixels.width);
  EXPECT_EQ(40u, pixels.height);
  // A negative size and one beyond 32 bits have no valid pixel count, so they must be refused
  // before any conversion to an integer.
  EXPECT_EQ(E_INVALIDARG, device->resize(Size{-5, 10}));
  EXPECT_EQ(E_INVALIDARG, device->resize(Size{1e20, 10}));
}

constexpr const char* kNoCopyFromTarget = "ID2D1Bitmap::CopyFromRenderTarget is not implemented (E_NOTIMPL)";

TEST_F(D2DWindowDeviceTest, ScrollBetweenPassesOfAWindowDeviceAsksForARepaint) {
  DRAWLITH_SKIP_UNDER_WINE(kNoCopyFromTarget);
  device->beginDraw();
  EXPECT_EQ(S_OK, device->drawRect(Rect{0, 0, 20, 20}, kDrawFill));
  EXPECT_EQ(S_OK, device->endDraw());
  // Clears whatever update region the window already has, so that the rectangle read below comes
  // from the scroll alone.
  ValidateRect(window, nullptr);
  // Moving the area right by 10 uncovers the columns 0 to 10 over its height of 50, and that strip
  // is what the window is asked to repaint.
  EXPECT_EQ(S_OK, device->scroll(Rect{0, 0, 100, 50}, 10, 0));
  RECT dirty{};
  EXPECT_TRUE(GetUpdateRect(window, &dirty, FALSE));
  EXPECT_EQ(10, dirty.right);
  EXPECT_EQ(0, dirty.left);
  EXPECT_EQ(50, dirty.bottom);
}

TEST_F(D2DWindowDeviceTest, ScrollOfNothingVisibleOrOfNoAreaAnswersENotImpl) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // An area 5 wide moved by 10 no longer overlaps itself. The next call moves a height of 5 by
  // exactly 5, the limit at which no row is left.
  EXPECT_EQ(E_NOTIMPL, device->scroll(Rect{0, 0, 5, 5}, 10, 0));  // nothing stays visible
  EXPECT_EQ(E_NOTIMPL, device->scroll(Rect{0, 0, 5, 5}, 0, -5));
  EXPECT_EQ(E_NOTIMPL, device->scroll(Rect{nan, 0, 50, 50}, 1, 0));
  EXPECT_EQ(E_NOTIMPL, device->scroll(Rect{0, 0, 1e20, 50}, 1, 0));
  device->beginDraw();  // the target still draws
  EXPECT_EQ(S_OK, device->drawRect(Rect{0, 0, 20, 20}, kDrawFill));
  EXPECT_EQ(S_OK, device->endDraw());
}

TEST_F(D2DDrawDeviceTest, ScrollMovesThePixelsOfTheArea) {
  DRAWLITH_SKIP_UNDER_WINE(kNoCopyFromTarget);
  IPermanentDrawDevice* device = beginRecordedDevice();
  ASSERT_NE(nullptr, device);
  EXPECT_EQ(S_OK, device->setBrushColor(kRed));
  EXPECT_EQ(S_OK, device->drawRect(Rect{0, 0, 10, 64}, kDrawFill));
  // Scroll works in target pixels. This scale and offset are left set on purpose, and the counts
  // below would be off if they were applied to the area.
  EXPECT_EQ(S_OK, device->concatTransformMatrix(Geometry::VTransform<double>{2, 0, 0, 2, 7, 7}));
  EXPECT_EQ(S_OK, device->endDraw());
  // Not a window: the pixels move, but there is no window to repaint.
  EXPECT_EQ(E_NOTIMPL, device->scroll(Rect{0, 0, 40, 64}, 10, 0));
  // The filled strip is 10 columns by 64 rows. Moved by 10 it lands in the columns 10 to 20,
  // giving 640 red pixels there.
  EXPECT_EQ(64 * 10, surface.count(kRed, 10, 0, 20, 64));
  EXPECT_EQ(64 * 10, surface.count(kRed, 0, 0, 10, 64));  // the uncovered strip keeps its old pixels
  EXPECT_EQ(0, surface.count(kRed, 20, 0, 64, 64));
  EXPECT_EQ(0u, device->release());
}

// Such a device still answers the IPermanentDrawDevice query, but declines both calls with
// S_FALSE, which is a success code and not an error.
TEST_F(D2DDrawDeviceTest, DevicesNotDrivenByTheirOwnerNeitherScrollNorResizeTheirContext) {
  IDrawDevice* device = factory->createDrawDeviceHDC(surface.dc(), Rect{0, 0, 16, 16}, 0);
  ASSERT_NE(nullptr, device);
  QueryPtr<IPermanentDrawDevice> permanent(device);
  EXPECT_EQ(S_FALSE, permanent->scroll(Rect{0, 0, 16, 16}, 2, 2));
  EXPECT_EQ(S_FALSE, permanent->resize(Size{8, 8}));
  // Drops the query's reference so that the release below is the last one.
  permanent.reset();
  EXPECT_EQ(0u, device->release());
}
