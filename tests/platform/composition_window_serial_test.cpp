// The stand-in compositor presenting into windows: what a commit composes
// (read back through the compositor's last frame, and from the screen).
#include "tests/platform/composition_fixture.h"
#include "tests/support/composition_control.h"

#include <d3d11_1.h>

#include <gtest/gtest.h>

#include <limits>

using namespace Malvor;
using namespace Malvor::TestSupport;

namespace {

// Each colour comes in two forms: floats in red, green, blue, alpha order for drawing, and a
// packed value with alpha in the top byte for comparing pixels of a composed frame. So kRed {1, 0,
// 0, 1} reads back as 0xffff0000.
const D2D1_COLOR_F kWhite = {1, 1, 1, 1};
const D2D1_COLOR_F kRed = {1, 0, 0, 1};
const D2D1_COLOR_F kGreen = {0, 1, 0, 1};
const D2D1_COLOR_F kBlue = {0, 0, 1, 1};
constexpr uint32 kOpaqueWhite = 0xffffffffu;
constexpr uint32 kOpaqueRed = 0xffff0000u;
constexpr uint32 kOpaqueGreen = 0xff00ff00u;
constexpr uint32 kOpaqueBlue = 0xff0000ffu;

// Holds a window, its non-topmost target and a white root visual of the client size. The tests
// hang children under the root, so a pixel that no child covers reads opaque white. Tree changes
// stay pending until a commit.
class CompositionWindow : public ::testing::Test {
 protected:
  // A fatal failure or a skip here keeps the test body from running, so the tests may use target
  // and root unchecked. The root is set but not committed; the first commit of each test composes
  // it.
  void SetUp() override {
    ASSERT_TRUE(devices.create()) << "no Direct3D/Direct2D/composition devices";
    if (!Platform::isCompositionStandIn(devices.desktop.Get())) GTEST_SKIP() << "the system serves composition here";
    ASSERT_TRUE(window.handle());
    ASSERT_HRESULT_SUCCEEDED(devices.desktop->CreateTargetForHwnd(window.handle(), FALSE, &target));
    root = visualWith(kWidth, kHeight, &kWhite);
    ASSERT_HRESULT_SUCCEEDED(target->SetRoot(root.Get()));
  }

  // A visual showing a virtual surface of that size, filled with `color`
  // unless it is null.
  ComPtr<IDCompositionVisual2> visualWith(UINT width, UINT height, const D2D1_COLOR_F* color,
                                          ComPtr<IDCompositionVirtualSurface>* surfaceOut = nullptr) {
    // The checks are EXPECT because the fatal ASSERT macros return without a value and don't
    // compile in a function that returns one.
    ComPtr<IDCompositionVisual2> visual;
    ComPtr<IDCompositionVirtualSurface> surface;
    EXPECT_HRESULT_SUCCEEDED(devices.desktop->CreateVisual(&visual));
    EXPECT_HRESULT_SUCCEEDED(devices.desktop->CreateVirtualSurface(width, height, DXGI_FORMAT_B8G8R8A8_UNORM,
                                                                  DXGI_ALPHA_MODE_PREMULTIPLIED, &surface));
    // Without a colour the surface has its size but no drawn pixels, and composes as transparent.
    if (color) EXPECT_HRESULT_SUCCEEDED(fillSurface(surface.Get(), nullptr, *color));
    // The visual keeps the surface alive from here on, since the local pointer ends with this call
    // and many callers don't ask for the surface.
    EXPECT_HRESULT_SUCCEEDED(visual->SetContent(surface.Get()));
    if (surfaceOut) *surfaceOut = surface;
    return visual;
  }

  // Composes all pending changes and returns the resulting frame. Failures are recorded without
  // stopping the caller. Tests that expect a failing commit, or a change without one, call Commit
  // or readComposedFrame themselves.
  Platform::ComposedFrame commitAndRead() {
    EXPECT_HRESULT_SUCCEEDED(devices.desktop->Commit());
    Platform::ComposedFrame frame;
    EXPECT_TRUE(Platform::readComposedFrame(window.handle(), frame));
    return frame;
  }

  static constexpr int kWidth = 120;
  static constexpr int kHeight = 100;
  // Members are destroyed in reverse order: root and target are released before the window goes,
  // and the devices go last.
  GraphicsDevices devices;
  TestWindow window{40, 40, kWidth, kHeight};
  ComPtr<IDCompositionTarget> target;
  ComPtr<IDCompositionVisual2> root;
};

TEST_F(CompositionWindow, OverlappingVisualsComposeInOrderAtTheirOffsets) {
  // With the offsets below, red covers (10, 10) to (50, 50) and blue (30, 30) to (70, 70), so they
  // overlap from 30 to 50 on both axes.
  ComPtr<IDCompositionVisual2> below = visualWith(40, 40, &kRed), above = visualWith(40, 40, &kBlue);
  below->SetOffsetX(10.0f);
  below->SetOffsetY(10.0f);
  above->SetOffsetX(30.0f);
  above->SetOffsetY(30.0f);
  // With no reference visual, FALSE puts the new child in front of those added before, so the
  // order of these two calls decides which colour wins in the overlap.
  ASSERT_HRESULT_SUCCEEDED(root->AddVisual(below.Get(), FALSE, nullptr));
  ASSERT_HRESULT_SUCCEEDED(root->AddVisual(above.Get(), FALSE, nullptr));

  // The transform applies after the offset: a 1 by 1 surface offset by
  // (4, 4) and scaled by 20 covers (80, 80) to (100, 100).
  ComPtr<IDCompositionVisual2> scaled = visualWith(1, 1, &kGreen);
  scaled->SetOffsetX(4.0f);
  scaled->SetOffsetY(4.0f);
  ASSERT_HRESULT_SUCCEEDED(scaled->SetTransform(D2D1::Matrix3x2F(20, 0, 0, 20, 0, 0)));
  // TRUE would place this child differently among its siblings, but it starts at 80 and blue ends
  // at 70, so the order has no effect on the pixels checked.
  ASSERT_HRESULT_SUCCEEDED(root->AddVisual(scaled.Get(), TRUE, nullptr));

  Platform::ComposedFrame frame = commitAndRead();
  ASSERT_EQ(frame.width, uint32(kWidth));
  ASSERT_EQ(frame.height, uint32(kHeight));
  EXPECT_EQ(frame.at(5, 5), kOpaqueWhite);
  EXPECT_EQ(frame.at(15, 15), kOpaqueRed);
  EXPECT_EQ(frame.at(35, 35), kOpaqueBlue);  // the later child is in front
  EXPECT_EQ(frame.at(65, 65), kOpaqueBlue);
  // (75, 75) lies in the gap between blue's end at 70 and green's start at 80. (79, 90) further
  // down is the last column before green, which shows that scaling a single pixel leaves a hard
  // edge.
  EXPECT_EQ(frame.at(75, 75), kOpaqueWhite);
  EXPECT_EQ(frame.at(90, 90), kOpaqueGreen);
  EXPECT_EQ(frame.at(79, 90), kOpaqueWhite);

  // The window shows the frame once the presentation reached the screen.
  pumpMessages(300);
  // Screen pixels are compared without an alpha byte, unlike those of the composed frame: the same
  // blue is 0x0000ff here and 0xff0000ff there.
  EXPECT_EQ(windowPixel(window.handle(), 35, 35), 0x0000ffu);
  EXPECT_EQ(windowPixel(window.handle(), 15, 15), 0xff0000u);
  EXPECT_EQ(windowPixel(window.handle(), 5, 5), 0xffffffu);

  // Removing a child takes it out of the next frame.
  ASSERT_HRESULT_SUCCEEDED(root->RemoveVisual(above.Get()));
  frame = commitAndRead();
  // Red reaches to 50 and was hidden here by blue. (65, 65) was covered by blue alone, so the root
  // shows again.
  EXPECT_EQ(frame.at(35, 35), kOpaqueRed);
  EXPECT_EQ(frame.at(65, 65), kOpaqueWhite);
}

TEST_F(CompositionWindow, DrawingLandsInTheUpdateRectangle) {
  ComPtr<IDCompositionVirtualSurface> surface;
  ComPtr<IDCompositionVisual2> child = visualWith(60, 50, nullptr, &surface);
  child->SetOffsetX(20.0f);
  child->SetOffsetY(10.0f);
  ASSERT_HRESULT_SUCCEEDED(root->AddVisual(child.Get(), FALSE, nullptr));
  // Right and bottom are exclusive. Moved by the child's offset (20, 10), the rectangle covers
  // (25, 15) to (35, 35) in the window: (34, 34) is the last red pixel, while x = 35 and y = 35
  // are already outside.
  RECT update = {5, 5, 15, 25};
  ASSERT_HRESULT_SUCCEEDED(fillSurface(surface.Get(), &update, kRed));
  Platform::ComposedFrame frame = commitAndRead();
  EXPECT_EQ(frame.at(25, 15), kOpaqueRed);
  EXPECT_EQ(frame.at(34, 34), kOpaqueRed);
  EXPECT_EQ(frame.at(24, 15), kOpaqueWhite);  // the rest of the child is still transparent
  EXPECT_EQ(frame.at(35, 15), kOpaqueWhite);
  EXPECT_EQ(frame.at(25, 35), kOpaqueWhite);
}

TEST_F(CompositionWindow, OpacityAndAnimationsFollowTheClock) {
  // Time moves only through advance(), so the opacity at each commit is a known value and doesn't
  // depend on how fast the test runs.
  FrozenCompositionClock clock;
  ComPtr<IDCompositionVisual2> half = visualWith(20, 20, &kRed), fading = visualWith(20, 20, &kBlue);
  fading->SetOffsetX(40.0f);
  ASSERT_HRESULT_SUCCEEDED(root->AddVisual(half.Get(), FALSE, nullptr));
  ASSERT_HRESULT_SUCCEEDED(root->AddVisual(fading.Get(), FALSE, nullptr));
  // SetOpacity belongs to IDCompositionVisual3, while the visuals are created as
  // IDCompositionVisual2.
  ComPtr<IDCompositionVisual3> half3, fading3;
  ASSERT_HRESULT_SUCCEEDED(half.As(&half3));
  ASSERT_HRESULT_SUCCEEDED(fading.As(&fading3));
  ASSERT_HRESULT_SUCCEEDED(half3->SetOpacity(0.5f));

  // From opacity 1 to 0 along half a cosine wave in one second.
  ComPtr<IDCompositionAnimation> animation;
  ASSERT_HRESULT_SUCCEEDED(devices.desktop->CreateAnimation(&animation));
  // The arguments are begin, bias, amplitude, frequency and phase in degrees: 0.5 - 0.5 * sin(180
  // * t - 90). That gives 1 at t = 0, 0.5 at t = 0.5 and 0 at t = 1.
  ASSERT_HRESULT_SUCCEEDED(animation->AddSinusoidal(0, 0.5f, -0.5f, 0.5f, -90));
  // Ends the function at one second with the value 0, which then holds; the check at 5.5 seconds
  // relies on it.
  ASSERT_HRESULT_SUCCEEDED(animation->End(1, 0));
  ASSERT_HRESULT_SUCCEEDED(fading3->SetOpacity(animation.Get()));
  animation->Reset();  // the visual keeps the function it was given

  Platform::ComposedFrame frame = commitAndRead();
  // Half red over white keeps red full and leaves green and blue at 127.5 of 255, so the check
  // allows a difference of 2 for rounding.
  EXPECT_PRED3(nearPixel, frame.at(10, 10), 0xffff8080u, 2) << std::hex << frame.at(10, 10);
  EXPECT_EQ(frame.at(50, 10), kOpaqueBlue);  // the animation starts with this frame
  clock.advance(0.5);
  frame = commitAndRead();
  // The second commit doesn't restart the animation: half a second after the first frame the
  // opacity is 0.5, and blue over white gives 0xff8080ff.
  EXPECT_PRED3(nearPixel, frame.at(50, 10), 0xff8080ffu, 2) << std::hex << frame.at(50, 10);
  clock.advance(5);
  frame = commitAndRead();
  EXPECT_EQ(frame.at(50, 10), kOpaqueWhite);
}

TEST_F(CompositionWindow, GroupOpacityFadesASubtreeAsOnePicture) {
  // The group's own surface is never drawn, so it adds no pixels. Red spans x 0 to 30 and blue 10
  // to 40, which puts the tested point (20, 10) in the overlap.
  ComPtr<IDCompositionVisual2> group = visualWith(1, 1, nullptr), back = visualWith(30, 30, &kRed),
                               front = visualWith(30, 30, &kBlue);
  front->SetOffsetX(10.0f);
  ASSERT_HRESULT_SUCCEEDED(group->AddVisual(back.Get(), FALSE, nullptr));
  ASSERT_HRESULT_SUCCEEDED(group->AddVisual(front.Get(), FALSE, nullptr));
  ASSERT_HRESULT_SUCCEEDED(root->AddVisual(group.Get(), FALSE, nullptr));
  ComPtr<IDCompositionVisual3> group3;
  ASSERT_HRESULT_SUCCEEDED(group.As(&group3));
  ASSERT_HRESULT_SUCCEEDED(group3->SetOpacity(0.5f));
  Platform::ComposedFrame frame = commitAndRead();
  EXPECT_PRED3(nearPixel, frame.at(20, 10), 0xff8080ffu, 2) << std::hex << frame.at(20, 10);  // no red through

  // The default mode above composes the children first and fades the result. Multiplying fades
  // each child by itself: half red over white is (1, 0.5, 0.5), and half blue over that is (0.5,
  // 0.25, 0.75), or 0xff8040c0 within the tolerance.
  ASSERT_HRESULT_SUCCEEDED(group->SetOpacityMode(DCOMPOSITION_OPACITY_MODE_MULTIPLY));
  frame = commitAndRead();
  EXPECT_PRED3(nearPixel, frame.at(20, 10), 0xff8040c0u, 2) << std::hex << frame.at(20, 10);  // each one faded
}

TEST_F(CompositionWindow, ResizedSurfacesKeepTheirContent) {
  ComPtr<IDCompositionVirtualSurface> surface;
  ComPtr<IDCompositionVisual2> child = visualWith(80, 60, &kRed, &surface);
  ASSERT_HRESULT_SUCCEEDED(root->AddVisual(child.Get(), FALSE, nullptr));
  // Shrinking discards the columns from x = 40 on, so the root shows at (60, 20).
  ASSERT_HRESULT_SUCCEEDED(surface->Resize(40, 60));
  Platform::ComposedFrame frame = commitAndRead();
  EXPECT_EQ(frame.at(20, 20), kOpaqueRed);
  EXPECT_EQ(frame.at(60, 20), kOpaqueWhite);
  // Growing again doesn't bring the cut part back: (60, 20) was red at first and stays
  // transparent. (39, 59) is the last pixel that survived both calls, and (20, 70) lies in rows
  // the surface never had before.
  ASSERT_HRESULT_SUCCEEDED(surface->Resize(80, 80));
  frame = commitAndRead();
  EXPECT_EQ(frame.at(39, 59), kOpaqueRed);
  EXPECT_EQ(frame.at(60, 20), kOpaqueWhite);
  EXPECT_EQ(frame.at(20, 70), kOpaqueWhite);
}

TEST_F(CompositionWindow, TheFrameFollowsTheWindowsClientSize) {
  // The size passed is that of the whole window, and the test relies on the client area being
  // equally large. SWP_NOMOVE makes the two zeros before it meaningless.
  ASSERT_TRUE(SetWindowPos(window.handle(), nullptr, 0, 0, 70, 50, SWP_NOMOVE | SWP_NOZORDER));
  Platform::ComposedFrame frame = commitAndRead();
  EXPECT_EQ(frame.width, 70u);
  EXPECT_EQ(frame.height, 50u);
  EXPECT_EQ(frame.at(60, 40), kOpaqueWhite);
  ASSERT_TRUE(SetWindowPos(window.handle(), nullptr, 0, 0, 150, 90, SWP_NOMOVE | SWP_NOZORDER));
  frame = commitAndRead();
  EXPECT_EQ(frame.width, 150u);
  // The root's surface is still 120 wide and doesn't stretch with the window, so x = 130 has no
  // content and reads as fully transparent 0, not white.
  EXPECT_EQ(frame.at(130, 40), 0u);  // beyond the root's surface
}

TEST_F(CompositionWindow, ExtremeOffsetsAndTransformsDrawNothingAndDoNotFail) {
  FrozenCompositionClock clock;
  ComPtr<IDCompositionVisual2> far1 = visualWith(10, 10, &kRed), tiny = visualWith(10, 10, &kRed),
                               huge = visualWith(10, 10, &kBlue), runaway = visualWith(10, 10, &kGreen);
  // Values like 1e30 are valid floats but fit no integer pixel coordinate, so the visual must be
  // dropped without a failed conversion.
  far1->SetOffsetX(1e30f);
  far1->SetOffsetY(-1e30f);
  // Ten pixels scaled by 1e-20 are far smaller than one pixel, so nothing is drawn.
  tiny->SetTransform(D2D1::Matrix3x2F(1e-20f, 0, 0, 1e-20f, 0, 0));
  // The scale is just below the largest float, about 3.4e38, so multiplying it by the surface size
  // overflows. With the x offset of -5 the visual reaches from far left to far right of the
  // window, and downwards from 0.
  huge->SetTransform(D2D1::Matrix3x2F(3e38f, 0, 0, 3e38f, 0, 0));
  huge->SetOffsetX(-5.0f);
  // The rejected infinity and the rejected NaN matrix must leave the earlier values in place: y
  // offset 0 and scale 3e38. The blue pixel expected at (50, 50) depends on both.
  EXPECT_EQ(huge->SetOffsetY(std::numeric_limits<float>::infinity()), E_INVALIDARG);
  EXPECT_EQ(huge->SetTransform(D2D1::Matrix3x2F(std::numeric_limits<float>::quiet_NaN(), 0, 0, 1, 0, 0)),
            E_INVALIDARG);
  ComPtr<IDCompositionAnimation> animation;  // grows past the range of float
  ASSERT_HRESULT_SUCCEEDED(devices.desktop->CreateAnimation(&animation));
  // The last argument is the cubic coefficient, so the offset is 3e38 * t^3: 0 at the start and
  // 3e47 after 1000 seconds, which no float can hold.
  ASSERT_HRESULT_SUCCEEDED(animation->AddCubic(0, 0, 0, 0, 3e38f));
  ASSERT_HRESULT_SUCCEEDED(runaway->SetOffsetX(animation.Get()));
  for (auto* visual : {far1.Get(), tiny.Get(), huge.Get(), runaway.Get()})
    ASSERT_HRESULT_SUCCEEDED(root->AddVisual(visual, FALSE, nullptr));
  // This commit starts the animation at time 0. Without it, advancing the clock would not carry
  // the offset out of range. Its pixels aren't checked.
  Platform::ComposedFrame frame = commitAndRead();
  clock.advance(1000);
  frame = commitAndRead();
  EXPECT_EQ(frame.at(50, 50), kOpaqueBlue);  // the enormous one covers everything
  ASSERT_HRESULT_SUCCEEDED(root->RemoveVisual(huge.Get()));
  frame = commitAndRead();
  EXPECT_EQ(frame.at(5, 5), kOpaqueGreen);  // the runaway offset fell back to 0
  EXPECT_EQ(frame.at(50, 50), kOpaqueWhite);
}

TEST_F(CompositionWindow, ACompositionSwapChainShowsItsLastPresent) {
  // A composition swap chain has no window to take a size from, so width and height must be given.
  // Flip presentation needs at least two buffers and no multisampling, and composition requires
  // stretch scaling.
  DXGI_SWAP_CHAIN_DESC1 desc = {};
  desc.Width = 60;
  desc.Height = 40;
  desc.Format = DXGI_FORMAT_B8G8R8A8_UNORM;
  desc.SampleDesc = {1, 0};
  desc.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
  desc.BufferCount = 2;
  desc.Scaling = DXGI_SCALING_STRETCH;
  desc.SwapEffect = DXGI_SWAP_EFFECT_FLIP_SEQUENTIAL;
  desc.AlphaMode = DXGI_ALPHA_MODE_PREMULTIPLIED;
  ComPtr<IDXGISwapChain1> swapChain;
  ASSERT_HRESULT_SUCCEEDED(Platform::createSwapChainForComposition(devices.dxgiFactory.Get(), devices.dxgi.Get(),
                                                                   &desc, nullptr, &swapChain));
  ComPtr<IDCompositionVisual2> child;
  ASSERT_HRESULT_SUCCEEDED(devices.desktop->CreateVisual(&child));
  ASSERT_HRESULT_SUCCEEDED(child->SetContent(swapChain.Get()));
  child->SetOffsetX(10.0f);
  child->SetOffsetY(20.0f);
  ASSERT_HRESULT_SUCCEEDED(root->AddVisual(child.Get(), FALSE, nullptr));
  Platform::ComposedFrame frame = commitAndRead();
  EXPECT_EQ(frame.at(30, 30), kOpaqueWhite);  // nothing presented yet

  // Clears buffer 0, the one a Direct3D 11 flip chain lets the caller write, and presents it. An
  // ASSERT in here leaves just the lambda; the test itself goes on.
  auto presentColor = [&](const float color[4]) {
    ComPtr<ID3D11Texture2D> buffer;
    ASSERT_HRESULT_SUCCEEDED(swapChain->GetBuffer(0, IID_PPV_ARGS(&buffer)));
    ComPtr<ID3D11RenderTargetView> view;
    ASSERT_HRESULT_SUCCEEDED(devices.direct3D->CreateRenderTargetView(buffer.Get(), nullptr, &view));
    devices.context->ClearRenderTargetView(view.Get(), color);
    ASSERT_HRESULT_SUCCEEDED(swapChain->Present(1, 0));
  };
  const float green[4] = {0, 1, 0, 1}, blue[4] = {0, 0, 1, 1};
  presentColor(green);
  frame = commitAndRead();
  EXPECT_EQ(frame.at(30, 30), kOpaqueGreen);
  // The 60 by 40 chain at offset (10, 20) covers (10, 20) to (70, 60), so this is its last pixel
  // and (70, 30) the first one to the right.
  EXPECT_EQ(frame.at(69, 59), kOpaqueGreen);
  EXPECT_EQ(frame.at(70, 30), kOpaqueWhite);
  EXPECT_EQ(frame.at(5, 30), kOpaqueWhite);
  presentColor(blue);  // shows without a commit
  // Read directly, because commitAndRead() would commit first and hide whether the present alone
  // updated the frame.
  ASSERT_TRUE(Platform::readComposedFrame(window.handle(), frame));
  EXPECT_EQ(frame.at(30, 30), kOpaqueBlue);
}

TEST_F(CompositionWindow, AFailingCommitIsReportedAndComposesNothing) {
  ComPtr<IDCompositionVisual2> child = visualWith(20, 20, &kRed);
  // Composes the root alone, so there is an earlier frame to read after the failed commit.
  Platform::ComposedFrame frame = commitAndRead();
  ASSERT_HRESULT_SUCCEEDED(root->AddVisual(child.Get(), FALSE, nullptr));
  // Applies to the next commit only. The child stays pending through the failure, and the later
  // commit shows it without adding it again.
  failNextCompositionCommit(DXGI_ERROR_DEVICE_REMOVED);
  EXPECT_EQ(devices.desktop->Commit(), DXGI_ERROR_DEVICE_REMOVED);
  ASSERT_TRUE(Platform::readComposedFrame(window.handle(), frame));
  EXPECT_EQ(frame.at(10, 10), kOpaqueWhite);
  frame = commitAndRead();
  EXPECT_EQ(frame.at(10, 10), kOpaqueRed);
}

TEST_F(CompositionWindow, AWindowTakesOneTargetOfEachKind) {
  ComPtr<IDCompositionTarget> second, topmost;
  // SetUp already took the window's non-topmost place. The topmost place is separate, so the call
  // with TRUE succeeds.
  EXPECT_EQ(devices.desktop->CreateTargetForHwnd(window.handle(), FALSE, &second),
            DCOMPOSITION_ERROR_WINDOW_ALREADY_COMPOSED);
  EXPECT_FALSE(second);
  ASSERT_HRESULT_SUCCEEDED(devices.desktop->CreateTargetForHwnd(window.handle(), TRUE, &topmost));
  ComPtr<IDCompositionVisual2> over = visualWith(20, 20, &kRed);
  ASSERT_HRESULT_SUCCEEDED(topmost->SetRoot(over.Get()));
  // AddRef returns the new count, which makes it a way to read the references held. The Release
  // after it undoes the probe; without it the later count of 2 would be wrong.
  EXPECT_EQ(over->AddRef(), 3u);  // ours, the target's and this call's
  over->Release();
  Platform::ComposedFrame frame = commitAndRead();
  EXPECT_EQ(frame.at(10, 10), kOpaqueRed);  // the topmost tree lies over the other
  EXPECT_EQ(frame.at(30, 30), kOpaqueWhite);

  ComPtr<IDCompositionTarget> other;
  EXPECT_EQ(devices.desktop->CreateTargetForHwnd(nullptr, FALSE, &other), E_INVALIDARG);
  EXPECT_EQ(root->AddVisual(over.Get(), FALSE, nullptr), E_INVALIDARG);  // a root is no child
  // Releasing the target frees its place on the window, so the same call that failed at the start
  // of the test now succeeds.
  target.Reset();
  EXPECT_HRESULT_SUCCEEDED(devices.desktop->CreateTargetForHwnd(window.handle(), FALSE, &second));
  topmost.Reset();
  EXPECT_EQ(over->AddRef(), 2u);  // the target let its root go
  over->Release();
}

}  // namespace

namespace {

// A window swap chain without a redirection bitmap draws with Direct2D into
// buffer 0, presents the painted rectangles, copies them from buffer 1 back
// into buffer 0 and commits a first-generation device.
TEST(CompositionSwapChainInAWindow, PartialPresentsBuildOnTheCopiedBackBuffer) {
  GraphicsDevices devices;
  ASSERT_TRUE(devices.create());
  ComPtr<IDCompositionDevice> device;
  ASSERT_HRESULT_SUCCEEDED(Platform::createCompositionDevice(devices.dxgi.Get(), __uuidof(IDCompositionDevice),
                                                             reinterpret_cast<void**>(device.GetAddressOf())));
  if (!Platform::isCompositionStandIn(device.Get())) GTEST_SKIP() << "the system serves composition here";
  // The window has the size of the swap chain, and the visual has no offset, so frame coordinates
  // equal buffer coordinates.
  TestWindow window(60, 60, 100, 80);
  ComPtr<IDCompositionTarget> target;
  ComPtr<IDCompositionVisual> visual;
  ASSERT_HRESULT_SUCCEEDED(device->CreateTargetForHwnd(window.handle(), FALSE, &target));
  ASSERT_HRESULT_SUCCEEDED(device->CreateVisual(&visual));
  DXGI_SWAP_CHAIN_DESC1 desc = {100, 80, DXGI_FORMAT_B8G8R8A8_UNORM, FALSE, {1, 0}, DXGI_USAGE_RENDER_TARGET_OUTPUT,
                                2, DXGI_SCALING_STRETCH, DXGI_SWAP_EFFECT_FLIP_SEQUENTIAL,
                                DXGI_ALPHA_MODE_PREMULTIPLIED, 0};
  ComPtr<IDXGISwapChain1> swapChain;
  ASSERT_HRESULT_SUCCEEDED(Platform::createSwapChainForComposition(devices.dxgiFactory.Get(), devices.dxgi.Get(),
                                                                   &desc, nullptr, &swapChain));
  ASSERT_HRESULT_SUCCEEDED(visual->SetContent(swapChain.Get()));
  ASSERT_HRESULT_SUCCEEDED(target->SetRoot(visual.Get()));
  // The content is attached and committed before anything is presented; the pictures come from the
  // presents that follow.
  ASSERT_HRESULT_SUCCEEDED(device->Commit());

  ComPtr<ID2D1DeviceContext> context;
  ASSERT_HRESULT_SUCCEEDED(devices.direct2D->CreateDeviceContext(D2D1_DEVICE_CONTEXT_OPTIONS_NONE, &context));
  ComPtr<IDXGISurface> backBuffer;
  ASSERT_HRESULT_SUCCEEDED(swapChain->GetBuffer(0, IID_PPV_ARGS(&backBuffer)));
  // At 96 DPI one Direct2D unit is one pixel. CANNOT_DRAW is needed because the buffers were
  // created as render targets without shader input, so the bitmap can be a target but not a
  // source.
  D2D1_BITMAP_PROPERTIES1 properties = {{DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED}, 96, 96,
                                        D2D1_BITMAP_OPTIONS_TARGET | D2D1_BITMAP_OPTIONS_CANNOT_DRAW, nullptr};
  ComPtr<ID2D1Bitmap1> bitmap;
  ASSERT_HRESULT_SUCCEEDED(context->CreateBitmapFromDxgiSurface(backBuffer.Get(), &properties, &bitmap));
  // Set once for both drawings: buffer 0 stays the buffer to draw into after a present, so the
  // bitmap remains valid.
  context->SetTarget(bitmap.Get());
  ComPtr<ID3D11DeviceContext1> context1;
  ASSERT_HRESULT_SUCCEEDED(devices.context.As(&context1));

  // Presents one rectangle, or the whole buffer for null, then repairs the back buffer. After the
  // flip buffer 1 holds the picture just shown and buffer 0 an older one, so copying the presented
  // area makes them equal again for the next partial drawing.
  auto presentAndCopyBack = [&](const RECT* dirty) {
    DXGI_PRESENT_PARAMETERS parameters = {dirty ? 1u : 0u, const_cast<RECT*>(dirty), nullptr, nullptr};
    ASSERT_HRESULT_SUCCEEDED(swapChain->Present1(1, 0, &parameters));
    ComPtr<ID3D11Resource> presented, back;
    ASSERT_HRESULT_SUCCEEDED(swapChain->GetBuffer(1, IID_PPV_ARGS(&presented)));
    ASSERT_HRESULT_SUCCEEDED(swapChain->GetBuffer(0, IID_PPV_ARGS(&back)));
    RECT area = dirty ? *dirty : RECT{0, 0, 100, 80};
    // The order is left, top, front, right, bottom, back. The depth must run from 0 to 1, since an
    // empty box copies nothing.
    D3D11_BOX box = {UINT(area.left), UINT(area.top), 0, UINT(area.right), UINT(area.bottom), 1};
    context1->CopySubresourceRegion1(back.Get(), 0, area.left, area.top, 0, presented.Get(), 0, &box, 0);
    ASSERT_HRESULT_SUCCEEDED(device->Commit());
  };

  context->BeginDraw();
  context->Clear(D2D1::ColorF(1, 0, 0, 1));
  ASSERT_HRESULT_SUCCEEDED(context->EndDraw());
  // The first present covers everything: DXGI doesn't accept a partial one before a full frame
  // exists.
  presentAndCopyBack(nullptr);
  Platform::ComposedFrame frame;
  ASSERT_TRUE(Platform::readComposedFrame(window.handle(), frame));
  EXPECT_EQ(frame.at(50, 40), 0xffff0000u);

  ComPtr<ID2D1SolidColorBrush> blue;
  ASSERT_HRESULT_SUCCEEDED(context->CreateSolidColorBrush(D2D1::ColorF(0, 0, 1, 1), &blue));
  context->BeginDraw();
  // No Clear comes before this, so outside the square the buffer still holds what the previous
  // copy put there.
  context->FillRectangle(D2D1::RectF(10, 10, 30, 30), blue.Get());
  ASSERT_HRESULT_SUCCEEDED(context->EndDraw());
  RECT painted = {10, 10, 30, 30};
  presentAndCopyBack(&painted);
  ASSERT_TRUE(Platform::readComposedFrame(window.handle(), frame));
  EXPECT_EQ(frame.at(20, 20), 0xff0000ffu);
  EXPECT_EQ(frame.at(50, 40), 0xffff0000u);  // the copy kept the first picture in the back buffer

  // ResizeBuffers fails while references to the buffers remain. The context holds the bitmap as
  // its target and the bitmap holds the surface, so all three must let go first; the lambda's own
  // buffer pointers are already gone.
  context->SetTarget(nullptr);
  bitmap.Reset();
  backBuffer.Reset();
  EXPECT_HRESULT_SUCCEEDED(swapChain->ResizeBuffers(2, 50, 40, DXGI_FORMAT_B8G8R8A8_UNORM, 0));
}

}  // namespace
