// The stand-in compositor's objects without a window: device selection,
// animation functions, surfaces, the visual tree's placement rules and the
// composition swap chain's buffers.
#include "platform/dcomp/animation_function.h"
#include "platform/dcomp/standin_visual.h"
#include "tests/platform/composition_fixture.h"
#include "tests/support/process_memory.h"
#include "tests/support/vtable_call.h"
#include "tests/support/wine_detect.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <vector>

using namespace Malvor;
using namespace Malvor::TestSupport;
using Platform::AnimationFunction;

namespace {

// The test colours are opaque, so premultiplying leaves them unchanged and a fill with kRed reads
// back exactly as kOpaqueRed.
const D2D1_COLOR_F kRed = {1, 0, 0, 1};
const D2D1_COLOR_F kBlue = {0, 0, 1, 1};
constexpr uint32 kOpaqueRed = 0xffff0000u;
constexpr uint32 kOpaqueBlue = 0xff0000ffu;
constexpr uint32 kOpaqueGreen = 0xff00ff00u;

class CompositionObjects : public ::testing::Test {
 protected:
  void SetUp() override {
    // A failed assertion or a skip in SetUp() keeps the test body from running, so the bodies can
    // use the devices and the factory without checking them.
    ASSERT_TRUE(devices.create()) << "no Direct3D/Direct2D/composition devices";
    if (!Platform::isCompositionStandIn(devices.desktop.Get())) GTEST_SKIP() << "the system serves composition here";
    ASSERT_HRESULT_SUCCEEDED(devices.desktop->CreateSurfaceFactory(devices.direct2D.Get(), &factory));
  }

  // Uses the pixel layout that surfacePixel() and the colour constants expect. A failure is
  // reported here and leaves the result null, so a test that would crash on null asserts on it
  // first.
  ComPtr<IDCompositionVirtualSurface> virtualSurface(UINT width, UINT height) {
    ComPtr<IDCompositionVirtualSurface> surface;
    EXPECT_HRESULT_SUCCEEDED(factory->CreateVirtualSurface(width, height, DXGI_FORMAT_B8G8R8A8_UNORM,
                                                           DXGI_ALPHA_MODE_PREMULTIPLIED, &surface));
    return surface;
  }

  ComPtr<IDCompositionVisual2> visual() {
    ComPtr<IDCompositionVisual2> made;
    EXPECT_HRESULT_SUCCEEDED(devices.desktop->CreateVisual(&made));
    return made;
  }

  // Declared before the factory and so destroyed after it.
  GraphicsDevices devices;
  ComPtr<IDCompositionSurfaceFactory> factory;
};

TEST_F(CompositionObjects, DevicesAnswerThePlatformInterfaces) {
  ComPtr<IDCompositionDevice2> device2;
  EXPECT_HRESULT_SUCCEEDED(devices.desktop.As(&device2));
  ComPtr<IDCompositionVisual3> visual3;
  EXPECT_HRESULT_SUCCEEDED(visual().As(&visual3));

  // The second way in: a first-generation device made over the DXGI device instead of the Direct2D
  // one.
  ComPtr<IDCompositionDevice> first;
  ASSERT_HRESULT_SUCCEEDED(Platform::createCompositionDevice(devices.dxgi.Get(), __uuidof(IDCompositionDevice),
                                                             reinterpret_cast<void**>(first.GetAddressOf())));
  ComPtr<IDCompositionVisual> firstVisual;
  EXPECT_HRESULT_SUCCEEDED(first->CreateVisual(&firstVisual));
  ComPtr<IDCompositionVirtualSurface> firstSurface;  // drawn through a Direct2D device made over the DXGI device
  ASSERT_HRESULT_SUCCEEDED(first->CreateVirtualSurface(8, 8, DXGI_FORMAT_B8G8R8A8_UNORM,
                                                       DXGI_ALPHA_MODE_PREMULTIPLIED, &firstSurface));
  EXPECT_HRESULT_SUCCEEDED(fillSurface(firstSurface.Get(), nullptr, kRed));
  EXPECT_EQ(surfacePixel(firstSurface.Get(), 4, 4), kOpaqueRed);
  BOOL valid = FALSE;
  EXPECT_HRESULT_SUCCEEDED(first->CheckDeviceState(&valid));
  EXPECT_TRUE(valid);
  DCOMPOSITION_FRAME_STATISTICS statistics = {};
  EXPECT_HRESULT_SUCCEEDED(devices.desktop->GetFrameStatistics(&statistics));
  EXPECT_GT(statistics.timeFrequency.QuadPart, 0);
  EXPECT_HRESULT_SUCCEEDED(devices.desktop->WaitForCommitCompletion());

  // A missing rendering device is accepted, a missing result pointer is not.
  ComPtr<IDCompositionDesktopDevice> withoutRendering;
  EXPECT_HRESULT_SUCCEEDED(Platform::createCompositionDesktopDevice(
      nullptr, __uuidof(IDCompositionDesktopDevice), reinterpret_cast<void**>(withoutRendering.GetAddressOf())));
  EXPECT_EQ(Platform::createCompositionDesktopDevice(nullptr, __uuidof(IDCompositionDesktopDevice), nullptr),
            E_POINTER);
}

// The third visual interface sits in the table where a host built with
// another compiler calls it.
TEST_F(CompositionObjects, TheThirdVisualInterfaceHasThePlatformsSlots) {
  ComPtr<IDCompositionVisual3> visual3;
  ASSERT_HRESULT_SUCCEEDED(visual().As(&visual3));
  // The setters are called by table index, but the values are read from the object itself, so a
  // call that lands in the wrong slot shows up as an unchanged value.
  auto* own = Platform::standInCast<Platform::StandInVisual>(visual3.Get());
  ASSERT_TRUE(own);
  // Indexes count from the start of the table, where the three IUnknown methods take 0 to 2. In
  // each overloaded pair used here the animation form stands just before the float form (29 and 30
  // for opacity); swapping them would pass a number where a pointer is expected.
  EXPECT_EQ(callSlot<HRESULT>(visual3.Get(), 30, 0.25f), S_OK);  // SetOpacity(float)
  EXPECT_FLOAT_EQ(own->opacity.at(0), 0.25f);
  EXPECT_EQ(callSlot<HRESULT>(visual3.Get(), 33, FALSE), S_OK);  // SetVisible
  EXPECT_FALSE(own->visible);
  EXPECT_EQ(callSlot<HRESULT>(visual3.Get(), 4, 7.0f), S_OK);  // SetOffsetX(float)
  EXPECT_FLOAT_EQ(own->offsetX.at(0), 7.0f);
  ComPtr<IDCompositionAnimation> animation;
  ASSERT_HRESULT_SUCCEEDED(devices.desktop->CreateAnimation(&animation));
  // A segment with only a constant term. It has no end, so the value still holds at 10 seconds.
  ASSERT_HRESULT_SUCCEEDED(animation->AddCubic(0, 0.75f, 0, 0, 0));
  EXPECT_EQ(callSlot<HRESULT>(visual3.Get(), 29, animation.Get()), S_OK);  // SetOpacity(animation)
  EXPECT_TRUE(own->opacity.animated());
  EXPECT_FLOAT_EQ(own->opacity.at(10), 0.75f);
  // The cast picks the animation overload, which refuses null and so can't be used to clear an
  // animation.
  EXPECT_EQ(visual3->SetOpacity(static_cast<IDCompositionAnimation*>(nullptr)), E_INVALIDARG);
}

TEST_F(CompositionObjects, TheStandInServesOnlyWhereTheSystemHasNothing) {
  if (!runningUnderWine()) GTEST_SKIP() << "Windows serves composition itself";
  EXPECT_TRUE(Platform::isCompositionStandIn(devices.desktop.Get()));
  EXPECT_FALSE(Platform::isCompositionStandIn(devices.direct2D.Get()));
  EXPECT_FALSE(Platform::isCompositionStandIn(nullptr));
}

struct AnimationSample {
  double time;
  float value;
};

void expectSamples(const AnimationFunction& function, std::initializer_list<AnimationSample> samples) {
  for (const AnimationSample& sample : samples)
    EXPECT_NEAR(function.valueAt(sample.time), sample.value, 1e-4) << "at " << sample.time << " s";
}

TEST(AnimationFunctionTest, SegmentsAreEvaluatedAsTheyAreDefined) {
  AnimationFunction fade;  // a linear fade from 0.8 to 0 in a quarter second
  // The value is 0.8 - 3.2 t: at 0.125 s that is 0.8 - 0.4 = 0.4, and at 0.25 s it reaches 0. The
  // end value then holds, as the sample at 3 s shows.
  ASSERT_HRESULT_SUCCEEDED(fade.addCubic(0, 0.8f, -3.2f, 0, 0));
  ASSERT_HRESULT_SUCCEEDED(fade.end(0.25, 0));
  expectSamples(fade, {{0, 0.8f}, {0.125, 0.4f}, {0.25, 0}, {3, 0}});

  AnimationFunction halfCosine;  // from 1 to 0 in half a second
  // The value is 0.5 - 0.5 sin(360 t - 90) in degrees. At 0 the sine is -1 and gives 1; at 0.25 s
  // it is 0 and gives 0.5; at 0.5 s the end value takes over.
  ASSERT_HRESULT_SUCCEEDED(halfCosine.addSinusoidal(0, 0.5f, -0.5f, 1.0f, -90));
  ASSERT_HRESULT_SUCCEEDED(halfCosine.end(0.5, 0));
  expectSamples(halfCosine, {{0, 1}, {0.25, 0.5f}, {0.5, 0}});

  AnimationFunction sawtooth;
  ASSERT_HRESULT_SUCCEEDED(sawtooth.addCubic(0, 0, 1, 0, 0));
  // From 1 s on, the last second is played again and again: 1.25 s reads the ramp at 0.25, and
  // 2.75 s reads it at 0.75.
  ASSERT_HRESULT_SUCCEEDED(sawtooth.addRepeat(1, 1));
  expectSamples(sawtooth, {{0.5, 0.5f}, {1.25, 0.25f}, {2.75, 0.75f}});

  AnimationFunction late;
  // Before its first segment a function has that segment's starting value, here 5. Inside, time
  // counts from the segment's begin: at 3 s it is 5 + 1 * (3 - 2) = 6. A function with no segments
  // gives 0.
  ASSERT_HRESULT_SUCCEEDED(late.addCubic(2, 5, 1, 0, 0));
  expectSamples(late, {{0, 5}, {3, 6}});
  EXPECT_EQ(AnimationFunction().valueAt(1), 0);
}

TEST(AnimationFunctionTest, SegmentsOutOfOrderOrAfterTheEndAreRefused) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // One function takes all the calls in turn, so the test also shows that a refused call leaves it
  // usable: the segment at 1 s is accepted after three refusals.
  AnimationFunction function;
  EXPECT_EQ(function.end(1, 0), E_INVALIDARG);  // an end needs a segment before it
  EXPECT_EQ(function.addCubic(-1, 0, 0, 0, 0), E_INVALIDARG);
  EXPECT_EQ(function.addCubic(0, nan, 0, 0, 0), E_INVALIDARG);
  ASSERT_HRESULT_SUCCEEDED(function.addCubic(1, 0, 0, 0, 0));
  // Begin times must rise strictly; a second segment at the same time is refused.
  EXPECT_EQ(function.addSinusoidal(1, 0, 0, 0, 0), E_INVALIDARG);
  // An end may not lie before the begin of the last segment.
  EXPECT_EQ(function.end(0.5, 0), E_INVALIDARG);
  ASSERT_HRESULT_SUCCEEDED(function.end(2, 7));
  // Once ended, the function takes no more segments, even at a later time.
  EXPECT_HRESULT_FAILED(function.addCubic(3, 0, 0, 0, 0));
  // Reset clears both the end and the earlier times, so a segment at 0 is valid again.
  function.reset();
  EXPECT_HRESULT_SUCCEEDED(function.addCubic(0, 1, 0, 0, 0));
}

TEST_F(CompositionObjects, BeginDrawOffsetLandsDrawingInTheUpdateRectangle) {
  ComPtr<IDCompositionVirtualSurface> surface = virtualSurface(64, 64);
  ASSERT_HRESULT_SUCCEEDED(fillSurface(surface.Get(), nullptr, kBlue));
  // Right and bottom are exclusive: (19, 29) is the last pixel inside, while x = 20 and y = 30 are
  // already outside.
  RECT update = {10, 12, 20, 30};
  ASSERT_HRESULT_SUCCEEDED(fillSurface(surface.Get(), &update, kRed));
  EXPECT_EQ(surfacePixel(surface.Get(), 10, 12), kOpaqueRed);
  EXPECT_EQ(surfacePixel(surface.Get(), 19, 29), kOpaqueRed);
  EXPECT_EQ(surfacePixel(surface.Get(), 9, 12), kOpaqueBlue);
  EXPECT_EQ(surfacePixel(surface.Get(), 20, 29), kOpaqueBlue);
  EXPECT_EQ(surfacePixel(surface.Get(), 10, 30), kOpaqueBlue);

  // Drawing that ignores the offset misses the update rectangle and is lost.
  ComPtr<ID2D1DeviceContext> context;
  POINT offset = {};
  RECT distant = {40, 40, 50, 50};
  ASSERT_HRESULT_SUCCEEDED(
      surface->BeginDraw(&distant, __uuidof(ID2D1DeviceContext), reinterpret_cast<void**>(context.GetAddressOf()), &offset));
  // The offset is a place in the target that was handed out, not in the surface. If the two agreed
  // here, code that draws at surface coordinates would work by luck.
  EXPECT_TRUE(offset.x != 40 || offset.y != 40);
  ComPtr<ID2D1SolidColorBrush> brush;
  ASSERT_HRESULT_SUCCEEDED(context->CreateSolidColorBrush(kRed, &brush));
  // Aimed at the target's origin instead of the offset. Afterwards both that corner of the surface
  // and the update rectangle must still be blue.
  context->FillRectangle(D2D1::RectF(0, 0, 10, 10), brush.Get());
  ASSERT_HRESULT_SUCCEEDED(surface->EndDraw());
  EXPECT_EQ(surfacePixel(surface.Get(), 0, 0), kOpaqueBlue);
  EXPECT_EQ(surfacePixel(surface.Get(), 45, 45), kOpaqueBlue);
}

TEST_F(CompositionObjects, BeginDrawAlsoHandsOutTheTexture) {
  ComPtr<IDCompositionVirtualSurface> surface = virtualSurface(32, 32);
  ComPtr<ID3D11Texture2D> texture;
  POINT offset = {};
  RECT update = {4, 4, 12, 12};
  ASSERT_HRESULT_SUCCEEDED(surface->BeginDraw(&update, __uuidof(ID3D11Texture2D),
                                              reinterpret_cast<void**>(texture.GetAddressOf()), &offset));
  ComPtr<ID3D11RenderTargetView> view;
  ASSERT_HRESULT_SUCCEEDED(devices.direct3D->CreateRenderTargetView(texture.Get(), nullptr, &view));
  const float green[4] = {0, 1, 0, 1};
  // A clear covers the whole view whatever the update rectangle is, so the pixel at (12, 12) shows
  // whether the surface takes over more than the rectangle it opened.
  devices.context->ClearRenderTargetView(view.Get(), green);
  ASSERT_HRESULT_SUCCEEDED(surface->EndDraw());
  EXPECT_EQ(surfacePixel(surface.Get(), 4, 4), kOpaqueGreen);
  EXPECT_EQ(surfacePixel(surface.Get(), 11, 11), kOpaqueGreen);
  EXPECT_EQ(surfacePixel(surface.Get(), 12, 12), 0u);  // the clear reached only the update rectangle
  ComPtr<IDXGISurface> dxgiSurface;
  // The third interface a draw can be asked for, here with a null rectangle that opens the whole
  // surface.
  ASSERT_HRESULT_SUCCEEDED(surface->BeginDraw(nullptr, __uuidof(IDXGISurface),
                                              reinterpret_cast<void**>(dxgiSurface.GetAddressOf()), &offset));
  EXPECT_HRESULT_SUCCEEDED(surface->EndDraw());
}

TEST_F(CompositionObjects, OneDrawIsOpenAtATime) {
  ComPtr<IDCompositionVirtualSurface> first = virtualSurface(16, 16), second = virtualSurface(16, 16);
  ComPtr<ID2D1DeviceContext> context, other;
  POINT offset;
  ASSERT_HRESULT_SUCCEEDED(first->BeginDraw(nullptr, __uuidof(ID2D1DeviceContext),
                                            reinterpret_cast<void**>(context.GetAddressOf()), &offset));
  EXPECT_EQ(first->BeginDraw(nullptr, __uuidof(ID2D1DeviceContext), reinterpret_cast<void**>(other.GetAddressOf()),
                             &offset),
            DCOMPOSITION_ERROR_SURFACE_BEING_RENDERED);
  // The limit spans surfaces: an open draw on the first also blocks the second, made by the same
  // factory.
  EXPECT_EQ(second->BeginDraw(nullptr, __uuidof(ID2D1DeviceContext), reinterpret_cast<void**>(other.GetAddressOf()),
                              &offset),
            DCOMPOSITION_ERROR_SURFACE_BEING_RENDERED);
  EXPECT_EQ(first->Resize(8, 8), DCOMPOSITION_ERROR_SURFACE_BEING_RENDERED);
  // Suspending frees the device for another surface without finishing the first draw. The fill
  // below opens and ends a complete draw in between.
  EXPECT_HRESULT_SUCCEEDED(first->SuspendDraw());
  EXPECT_HRESULT_SUCCEEDED(fillSurface(second.Get(), nullptr, kRed));
  // The first draw goes on where it was suspended and is then ended normally. After that, ending
  // or suspending it again finds nothing open.
  EXPECT_HRESULT_SUCCEEDED(first->ResumeDraw());
  EXPECT_HRESULT_SUCCEEDED(first->EndDraw());
  EXPECT_EQ(first->EndDraw(), DCOMPOSITION_ERROR_SURFACE_NOT_BEING_RENDERED);
  EXPECT_EQ(first->SuspendDraw(), DCOMPOSITION_ERROR_SURFACE_NOT_BEING_RENDERED);
  EXPECT_EQ(surfacePixel(second.Get(), 3, 3), kOpaqueRed);
}

TEST_F(CompositionObjects, BadSurfaceRequestsFailWithoutDrawing) {
  // A virtual surface may be made empty, but then no valid rectangle exists and the draw is
  // refused.
  ComPtr<IDCompositionVirtualSurface> empty = virtualSurface(0, 0);
  ASSERT_TRUE(empty);
  EXPECT_EQ(fillSurface(empty.Get(), nullptr, kRed), E_INVALIDARG);

  ComPtr<IDCompositionVirtualSurface> surface = virtualSurface(32, 32);
  // On a 32 x 32 surface these are, in order: a negative left edge, one pixel too far right, zero
  // width, corners swapped, and too far down.
  for (RECT bad : {RECT{-1, 0, 4, 4}, RECT{0, 0, 33, 4}, RECT{4, 4, 4, 8}, RECT{8, 8, 2, 2}, RECT{0, 30, 4, 40}})
    EXPECT_EQ(fillSurface(surface.Get(), &bad, kRed), E_INVALIDARG)
        << bad.left << "," << bad.top << "," << bad.right << "," << bad.bottom;
  ComPtr<IUnknown> unknown;
  POINT offset;
  // A plain IUnknown is no drawing interface. The error differs from that of a missing result
  // pointer below.
  EXPECT_EQ(surface->BeginDraw(nullptr, __uuidof(IUnknown), reinterpret_cast<void**>(unknown.GetAddressOf()), &offset),
            E_NOINTERFACE);
  EXPECT_EQ(surface->BeginDraw(nullptr, __uuidof(ID2D1DeviceContext), nullptr, &offset), E_INVALIDARG);
  // Still 0 after all the refusals, so none of them drew anything or left a draw open.
  EXPECT_EQ(surfacePixel(surface.Get(), 0, 0), 0u);

  ComPtr<IDCompositionSurface> fixed;
  // Unlike a virtual surface, a fixed one must have a size.
  EXPECT_EQ(factory->CreateSurface(0, 8, DXGI_FORMAT_B8G8R8A8_UNORM, DXGI_ALPHA_MODE_PREMULTIPLIED, &fixed),
            E_INVALIDARG);
  EXPECT_EQ(factory->CreateSurface(8, 8, DXGI_FORMAT_R32_FLOAT, DXGI_ALPHA_MODE_PREMULTIPLIED, &fixed), E_INVALIDARG);
  EXPECT_EQ(factory->CreateSurface(8, 8, DXGI_FORMAT_B8G8R8A8_UNORM, DXGI_ALPHA_MODE_STRAIGHT, &fixed), E_INVALIDARG);
  ComPtr<IDCompositionVirtualSurface> tooLarge;
  // One more than the largest width: 2^24 itself is accepted in the tests of huge surfaces.
  EXPECT_EQ(factory->CreateVirtualSurface((1u << 24) + 1, 8, DXGI_FORMAT_B8G8R8A8_UNORM, DXGI_ALPHA_MODE_PREMULTIPLIED,
                                          &tooLarge),
            E_INVALIDARG);
  ComPtr<IDCompositionVirtualSurface> onlyVirtual;
  // A fixed surface must not answer the virtual interface, or callers could try to resize it.
  EXPECT_EQ(factory->CreateSurface(8, 8, DXGI_FORMAT_B8G8R8A8_UNORM, DXGI_ALPHA_MODE_PREMULTIPLIED, &fixed), S_OK);
  EXPECT_EQ(fixed.As(&onlyVirtual), E_NOINTERFACE);
}

TEST_F(CompositionObjects, AHugeVirtualSurfaceKeepsOnlyWhatIsDrawn) {
  // Stored in full at 4 bytes a pixel, this surface would need 2^48 * 4 = 2^50 bytes, so it can
  // work only if storage follows what is drawn.
  ComPtr<IDCompositionVirtualSurface> huge = virtualSurface(1u << 24, 1u << 24);
  ASSERT_TRUE(huge);
  RECT distant = {10000000, 12000000, 10000040, 12000030};
  ASSERT_HRESULT_SUCCEEDED(fillSurface(huge.Get(), &distant, kRed));
  EXPECT_EQ(surfacePixel(huge.Get(), 10000020, 12000010), kOpaqueRed);
  EXPECT_EQ(surfacePixel(huge.Get(), 5, 5), 0u);
}

TEST_F(CompositionObjects, ResizeKeepsTheOverlap) {
  ComPtr<IDCompositionVirtualSurface> surface = virtualSurface(32, 32);
  ASSERT_HRESULT_SUCCEEDED(fillSurface(surface.Get(), nullptr, kRed));
  // Narrower and taller at once: columns 16 to 31 are lost, and rows 32 to 47 appear empty. Row
  // 31, the last old one, must survive.
  ASSERT_HRESULT_SUCCEEDED(surface->Resize(16, 48));
  EXPECT_EQ(surfacePixel(surface.Get(), 10, 10), kOpaqueRed);
  EXPECT_EQ(surfacePixel(surface.Get(), 10, 31), kOpaqueRed);
  EXPECT_EQ(surfacePixel(surface.Get(), 10, 40), 0u);
  // Growing back brings nothing back. Column 20 was dropped by the smaller width and is now empty,
  // while column 15 was inside throughout.
  ASSERT_HRESULT_SUCCEEDED(surface->Resize(32, 32));
  EXPECT_EQ(surfacePixel(surface.Get(), 20, 10), 0u);  // cut off by the narrower size
  EXPECT_EQ(surfacePixel(surface.Get(), 15, 10), kOpaqueRed);
  // Trim keeps what lies in the listed rectangles and empties the rest; the surface keeps its
  // size.
  RECT kept = {0, 0, 8, 8};
  ASSERT_HRESULT_SUCCEEDED(surface->Trim(&kept, 1));
  EXPECT_EQ(surfacePixel(surface.Get(), 4, 4), kOpaqueRed);
  EXPECT_EQ(surfacePixel(surface.Get(), 12, 4), 0u);
}

TEST_F(CompositionObjects, ScrollMovesPixelsInsideTheClip) {
  ComPtr<IDCompositionVirtualSurface> surface = virtualSurface(32, 16);
  RECT left = {0, 0, 16, 16}, right = {16, 0, 32, 16};
  ASSERT_HRESULT_SUCCEEDED(fillSurface(surface.Get(), &left, kRed));
  ASSERT_HRESULT_SUCCEEDED(fillSurface(surface.Get(), &right, kBlue));
  // Null rectangles mean the whole surface. Red filled x from 0 to 15 and blue the rest; moved
  // right by 8, red reaches x = 23 and blue starts at 24.
  ASSERT_HRESULT_SUCCEEDED(surface->Scroll(nullptr, nullptr, 8, 0));
  EXPECT_EQ(surfacePixel(surface.Get(), 4, 5), kOpaqueRed);    // uncovered: keeps what it had
  EXPECT_EQ(surfacePixel(surface.Get(), 20, 5), kOpaqueRed);   // came from x = 12
  EXPECT_EQ(surfacePixel(surface.Get(), 28, 5), kOpaqueBlue);  // came from x = 20
  RECT clip = {0, 0, 32, 8};
  // Moves left by 16 in rows 0 to 7 only, so (8, 4) takes the blue at x = 24 while row 12 stays as
  // it was.
  ASSERT_HRESULT_SUCCEEDED(surface->Scroll(nullptr, &clip, -16, 0));
  EXPECT_EQ(surfacePixel(surface.Get(), 8, 4), kOpaqueBlue);
  EXPECT_EQ(surfacePixel(surface.Get(), 8, 12), kOpaqueRed);  // outside the clip
}

// A scroll over a virtual surface of 2^24 x 2^24 pixels moves what is drawn
// and allocates only for that; offsets that leave the surface move nothing.
TEST_F(CompositionObjects, AScrollOfAHugeVirtualSurfaceMovesOnlyWhatIsDrawn) {
  ComPtr<IDCompositionVirtualSurface> huge = virtualSurface(1u << 24, 1u << 24);
  ASSERT_TRUE(huge);
  RECT distant = {10000000, 12000000, 10000040, 12000030};
  ASSERT_HRESULT_SUCCEEDED(fillSurface(huge.Get(), &distant, kRed));
  // Taken after the fill, so that the comparison covers only what the scrolls commit. The
  // allowance is 64 MiB, far below the cost of storing the surface in full.
  const uint64_t held = TestSupport::committedBytes();
  // The 40 x 30 block at (10000000, 12000000) lands at (1000000, 1000000).
  ASSERT_HRESULT_SUCCEEDED(huge->Scroll(nullptr, nullptr, -9000000, -11000000));
  EXPECT_LT(TestSupport::committedBytes(), held + (64ull << 20));
  EXPECT_EQ(surfacePixel(huge.Get(), 1000020, 1000010), kOpaqueRed);  // came from (10000020, 12000010)
  EXPECT_EQ(surfacePixel(huge.Get(), 999999, 1000010), 0u);
  // The shifted surface ends at x = 16777216 - 9000000 = 7777216. The original block lies to the
  // right of that, so nothing was written over it and it remains.
  EXPECT_EQ(surfacePixel(huge.Get(), 10000020, 12000010), kOpaqueRed);  // outside what was scrolled onto
  // Scrolled back over itself: the earlier copy is overwritten with what the
  // source holds there (nothing).
  ASSERT_HRESULT_SUCCEEDED(huge->Scroll(nullptr, nullptr, 0, 1));
  EXPECT_EQ(surfacePixel(huge.Get(), 1000020, 1000010), kOpaqueRed);
  // The block covered rows 1000000 to 1000029. Moved down by one, its first row takes the empty
  // row above it, and row 1000030 takes the last red one.
  EXPECT_EQ(surfacePixel(huge.Get(), 1000020, 1000000), 0u);
  EXPECT_EQ(surfacePixel(huge.Get(), 1000020, 1000030), kOpaqueRed);  // moved down by one
  // 2^24 is exactly the surface's size, the smallest shift with no overlap left. INT_MIN is
  // included because it can't be negated within an int.
  for (int offset : {INT_MAX, INT_MIN, 1 << 24, -(1 << 24)}) {
    EXPECT_HRESULT_SUCCEEDED(huge->Scroll(nullptr, nullptr, offset, 0)) << offset;
    EXPECT_HRESULT_SUCCEEDED(huge->Scroll(nullptr, nullptr, 0, offset)) << offset;
  }
  EXPECT_EQ(surfacePixel(huge.Get(), 1000020, 1000010), kOpaqueRed);
  EXPECT_LT(TestSupport::committedBytes(), held + (64ull << 20));
}

std::vector<IDCompositionVisual*> childrenOf(IDCompositionVisual* visual) {
  std::vector<IDCompositionVisual*> result;
  for (Platform::StandInVisual* child : Platform::standInCast<Platform::StandInVisual>(visual)->children())
    result.push_back(child);
  return result;
}

TEST_F(CompositionObjects, AddVisualPlacesChildrenByThePlatformsRules) {
  ComPtr<IDCompositionVisual2> parent = visual(), a = visual(), b = visual(), c = visual(), d = visual(),
                               e = visual();
  ASSERT_HRESULT_SUCCEEDED(parent->AddVisual(a.Get(), FALSE, nullptr));  // no reference, not above: on top
  ASSERT_HRESULT_SUCCEEDED(parent->AddVisual(b.Get(), FALSE, nullptr));
  ASSERT_HRESULT_SUCCEEDED(parent->AddVisual(c.Get(), TRUE, nullptr));  // no reference, above: at the bottom
  ASSERT_HRESULT_SUCCEEDED(parent->AddVisual(d.Get(), FALSE, a.Get()));  // just below a
  ASSERT_HRESULT_SUCCEEDED(parent->AddVisual(e.Get(), TRUE, a.Get()));   // just above a
  // The list grows step by step as a; a b; c a b; c d a b; c d a e b. The flag reads the other way
  // round when there is no reference: FALSE then means the top, though with a reference it means
  // below.
  std::vector<IDCompositionVisual*> expected = {c.Get(), d.Get(), a.Get(), e.Get(), b.Get()};
  EXPECT_EQ(childrenOf(parent.Get()), expected);

  ComPtr<IDCompositionVisual2> stranger = visual();
  EXPECT_EQ(parent->AddVisual(a.Get(), FALSE, nullptr), E_INVALIDARG);         // has a parent already
  EXPECT_EQ(a->AddVisual(parent.Get(), FALSE, nullptr), E_INVALIDARG);         // would make a cycle
  EXPECT_EQ(parent->AddVisual(stranger.Get(), FALSE, nullptr), S_OK);
  // Detached again, so that the next refusal can be due only to the reference visual and not to an
  // existing parent.
  EXPECT_EQ(parent->RemoveVisual(stranger.Get()), S_OK);
  EXPECT_EQ(parent->AddVisual(stranger.Get(), TRUE, visual().Get()), E_INVALIDARG);  // reference not a child
  // The visual was never put back by the refused call, so removing it fails too.
  EXPECT_EQ(parent->RemoveVisual(stranger.Get()), E_INVALIDARG);
  EXPECT_EQ(parent->AddVisual(nullptr, FALSE, nullptr), E_INVALIDARG);
  // A Direct2D device is a valid object but not something a visual can show.
  EXPECT_EQ(parent->SetContent(devices.direct2D.Get()), E_INVALIDARG);

  // Taking one out of the middle leaves the others in their order. Both d and e were placed
  // relative to a and stay without it.
  ASSERT_HRESULT_SUCCEEDED(parent->RemoveVisual(a.Get()));
  expected = {c.Get(), d.Get(), e.Get(), b.Get()};
  EXPECT_EQ(childrenOf(parent.Get()), expected);
}

TEST_F(CompositionObjects, AParentHoldsItsChildrenAndLetsThemGo) {
  // A raw pointer, so that each reference can be counted by hand.
  IDCompositionVisual2* child = nullptr;
  ASSERT_HRESULT_SUCCEEDED(devices.desktop->CreateVisual(&child));
  ComPtr<IDCompositionVisual2> parent = visual();
  ASSERT_HRESULT_SUCCEEDED(parent->AddVisual(child, FALSE, nullptr));
  // One from creation, one held by the parent and one added here make 3. Dropping the added one
  // leaves 2.
  EXPECT_EQ(child->AddRef(), 3u);
  EXPECT_EQ(child->Release(), 2u);
  // The parent gives up its reference when it is destroyed, so the last Release() must report 0.
  // The child may not be used after that.
  parent.Reset();
  EXPECT_EQ(child->Release(), 0u);
}

// The returned pointer holds a reference to the buffer, and the swap chain can't be resized until
// it is gone. The tests mostly use it as a temporary that ends with the statement.
ComPtr<ID3D11Texture2D> bufferOf(IDXGISwapChain1* swapChain, UINT index) {
  ComPtr<ID3D11Texture2D> buffer;
  EXPECT_HRESULT_SUCCEEDED(swapChain->GetBuffer(index, IID_PPV_ARGS(&buffer)));
  return buffer;
}

// An assertion here leaves only this helper. The calling test goes on and then fails on the
// pixels.
void clearBuffer(GraphicsDevices& devices, ID3D11Texture2D* buffer, const float color[4]) {
  ComPtr<ID3D11RenderTargetView> view;
  ASSERT_HRESULT_SUCCEEDED(devices.direct3D->CreateRenderTargetView(buffer, nullptr, &view));
  devices.context->ClearRenderTargetView(view.Get(), color);
}

// Reads one pixel through a staging copy, because a render target can't be mapped by the CPU. The
// copy takes over the texture's description, since CopyResource needs equal sizes and formats; a
// staging texture may have no bind flags.
uint32 texel(GraphicsDevices& devices, ID3D11Texture2D* texture, UINT x, UINT y) {
  D3D11_TEXTURE2D_DESC desc;
  texture->GetDesc(&desc);
  desc.Usage = D3D11_USAGE_STAGING;
  desc.BindFlags = 0;
  desc.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
  desc.MiscFlags = 0;
  ComPtr<ID3D11Texture2D> staging;
  // The value returned on failure equals none of the expected colours, nor the 0 of an empty
  // buffer, so the comparison fails too.
  if (FAILED(devices.direct3D->CreateTexture2D(&desc, nullptr, &staging))) return 0xdeadbeef;
  devices.context->CopyResource(staging.Get(), texture);
  D3D11_MAPPED_SUBRESOURCE mapped;
  if (FAILED(devices.context->Map(staging.Get(), 0, D3D11_MAP_READ, 0, &mapped))) return 0xdeadbeef;
  // Rows may be padded, so the step comes from RowPitch and not from the width. With a pitch of
  // 256 bytes, (8, 4) is word 4 * 64 + 8 = 264.
  uint32 value = static_cast<const uint32*>(mapped.pData)[y * (mapped.RowPitch / 4) + x];
  devices.context->Unmap(staging.Get(), 0);
  return value;
}

// A description that is accepted as it stands. The test of bad descriptions changes one field of
// it at a time.
DXGI_SWAP_CHAIN_DESC1 compositionDesc(UINT width, UINT height) {
  DXGI_SWAP_CHAIN_DESC1 desc = {};
  desc.Width = width;
  desc.Height = height;
  desc.Format = DXGI_FORMAT_B8G8R8A8_UNORM;
  desc.SampleDesc = {1, 0};
  desc.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
  desc.BufferCount = 2;
  desc.Scaling = DXGI_SCALING_STRETCH;
  desc.SwapEffect = DXGI_SWAP_EFFECT_FLIP_SEQUENTIAL;
  desc.AlphaMode = DXGI_ALPHA_MODE_PREMULTIPLIED;
  return desc;
}

// Adds a 16 x 8 swap chain with two buffers to the devices of the base fixture.
class CompositionSwapChain : public CompositionObjects {
 protected:
  void SetUp() override {
    CompositionObjects::SetUp();
    // A skip or failed assertion in the base returns only from the base's SetUp(), so without this
    // test the code below would go on with missing devices.
    if (IsSkipped() || HasFatalFailure()) return;
    DXGI_SWAP_CHAIN_DESC1 desc = compositionDesc(16, 8);
    ASSERT_HRESULT_SUCCEEDED(Platform::createSwapChainForComposition(devices.dxgiFactory.Get(),
                                                                     devices.direct3D.Get(), &desc, nullptr,
                                                                     &swapChain));
  }
  ComPtr<IDXGISwapChain1> swapChain;
};

TEST_F(CompositionSwapChain, APresentRotatesTheTwoBuffers) {
  DXGI_SWAP_CHAIN_DESC1 desc;
  ASSERT_HRESULT_SUCCEEDED(swapChain->GetDesc1(&desc));
  EXPECT_EQ(desc.BufferCount, 2u);
  EXPECT_EQ(desc.Width, 16u);
  EXPECT_EQ(desc.AlphaMode, DXGI_ALPHA_MODE_PREMULTIPLIED);

  const float red[4] = {1, 0, 0, 1}, green[4] = {0, 1, 0, 1};
  clearBuffer(devices, bufferOf(swapChain.Get(), 0).Get(), red);
  // The dirty rectangle covers only the corner, yet the pixel checked at (8, 4) lies outside it
  // and must be red as well: the whole buffer changes places, not just the marked part.
  RECT dirty = {0, 0, 4, 4};
  DXGI_PRESENT_PARAMETERS parameters = {1, &dirty, nullptr, nullptr};
  ASSERT_HRESULT_SUCCEEDED(swapChain->Present1(1, 0, &parameters));
  // Buffer 0 is the one to draw next, so after a present the finished frame is found at index 1
  // and the older one at index 0.
  EXPECT_EQ(texel(devices, bufferOf(swapChain.Get(), 1).Get(), 8, 4), kOpaqueRed);  // just presented
  EXPECT_EQ(texel(devices, bufferOf(swapChain.Get(), 0).Get(), 8, 4), 0u);          // the frame before

  // Draws over the older frame. After the second present green is at index 1, and red has come
  // round to index 0.
  clearBuffer(devices, bufferOf(swapChain.Get(), 0).Get(), green);
  ASSERT_HRESULT_SUCCEEDED(swapChain->Present(0, 0));
  EXPECT_EQ(texel(devices, bufferOf(swapChain.Get(), 1).Get(), 8, 4), kOpaqueGreen);
  EXPECT_EQ(texel(devices, bufferOf(swapChain.Get(), 0).Get(), 8, 4), kOpaqueRed);
  UINT presents = 0;
  // Read before the test present below, so it covers the two real ones.
  EXPECT_HRESULT_SUCCEEDED(swapChain->GetLastPresentCount(&presents));
  EXPECT_EQ(presents, 2u);

  // A test present changes nothing.
  ASSERT_HRESULT_SUCCEEDED(swapChain->Present(0, DXGI_PRESENT_TEST));
  EXPECT_EQ(texel(devices, bufferOf(swapChain.Get(), 1).Get(), 8, 4), kOpaqueGreen);
}

TEST_F(CompositionSwapChain, BadPresentsAndBuffersAreRefused) {
  // One pixel wider than the 16-pixel buffers.
  RECT outside = {0, 0, 17, 4};
  DXGI_PRESENT_PARAMETERS parameters = {1, &outside, nullptr, nullptr};
  EXPECT_EQ(swapChain->Present1(1, 0, &parameters), DXGI_ERROR_INVALID_CALL);
  // Promises two dirty rectangles but gives no array to read them from.
  DXGI_PRESENT_PARAMETERS missing = {2, nullptr, nullptr, nullptr};
  EXPECT_EQ(swapChain->Present1(1, 0, &missing), DXGI_ERROR_INVALID_CALL);
  ComPtr<IDXGISurface> surface;
  EXPECT_HRESULT_SUCCEEDED(swapChain->GetBuffer(0, IID_PPV_ARGS(&surface)));
  ComPtr<ID3D11Resource> resource;
  EXPECT_HRESULT_SUCCEEDED(swapChain->GetBuffer(1, IID_PPV_ARGS(&resource)));
  ComPtr<ID3D11Texture2D> third;
  // With two buffers the valid indexes are 0 and 1, whichever interface is asked for.
  EXPECT_EQ(swapChain->GetBuffer(2, IID_PPV_ARGS(&third)), DXGI_ERROR_INVALID_CALL);
  HWND window = nullptr;
  // A swap chain made for composition belongs to no window.
  EXPECT_EQ(swapChain->GetHwnd(&window), DXGI_ERROR_INVALID_CALL);
}

TEST_F(CompositionSwapChain, ResizeWaitsUntilNoBufferIsHeld) {
  ComPtr<ID3D11Texture2D> held = bufferOf(swapChain.Get(), 0);
  // The arguments are valid, so the refusal comes from the buffer still held above.
  EXPECT_EQ(swapChain->ResizeBuffers(2, 32, 24, DXGI_FORMAT_B8G8R8A8_UNORM, 0), DXGI_ERROR_INVALID_CALL);
  held.Reset();

  // A Direct2D target bitmap over the buffer lets go of it once released.
  ComPtr<ID2D1DeviceContext> context;
  ASSERT_HRESULT_SUCCEEDED(devices.direct2D->CreateDeviceContext(D2D1_DEVICE_CONTEXT_OPTIONS_NONE, &context));
  {
    // The block releases the surface and the bitmap before the resize. The context outlives it, so
    // its target must also be cleared, or the context would keep the bitmap and with it the
    // buffer.
    ComPtr<IDXGISurface> surface;
    ASSERT_HRESULT_SUCCEEDED(swapChain->GetBuffer(0, IID_PPV_ARGS(&surface)));
    D2D1_BITMAP_PROPERTIES1 properties = {{DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED}, 96, 96,
                                          D2D1_BITMAP_OPTIONS_TARGET | D2D1_BITMAP_OPTIONS_CANNOT_DRAW, nullptr};
    ComPtr<ID2D1Bitmap1> bitmap;
    ASSERT_HRESULT_SUCCEEDED(context->CreateBitmapFromDxgiSurface(surface.Get(), &properties, &bitmap));
    context->SetTarget(bitmap.Get());
    context->SetTarget(nullptr);
  }
  // A count of 0 and the unknown format mean that the present ones stay, which is why two buffers
  // are expected afterwards.
  EXPECT_HRESULT_SUCCEEDED(swapChain->ResizeBuffers(0, 32, 24, DXGI_FORMAT_UNKNOWN, 0));
  DXGI_SWAP_CHAIN_DESC1 desc;
  ASSERT_HRESULT_SUCCEEDED(swapChain->GetDesc1(&desc));
  EXPECT_EQ(desc.Width, 32u);
  EXPECT_EQ(desc.Height, 24u);
  EXPECT_EQ(desc.BufferCount, 2u);
  // There is no window to take a missing width from, so 0 is refused.
  EXPECT_EQ(swapChain->ResizeBuffers(0, 0, 24, DXGI_FORMAT_UNKNOWN, 0), DXGI_ERROR_INVALID_CALL);
}

TEST_F(CompositionObjects, SwapChainDescriptionsAreCheckedAsThePlatformDoes) {
  // Each case breaks one field of a good description, so a refusal can be traced to that field.
  // The lambdas capture nothing and therefore fit a plain function pointer.
  struct Case {
    const char* what;
    void (*change)(DXGI_SWAP_CHAIN_DESC1&);
    HRESULT expected;
  };
  const Case cases[] = {
      {"no width", [](DXGI_SWAP_CHAIN_DESC1& d) { d.Width = 0; }, DXGI_ERROR_INVALID_CALL},
      {"one buffer", [](DXGI_SWAP_CHAIN_DESC1& d) { d.BufferCount = 1; }, DXGI_ERROR_INVALID_CALL},
      {"no stretching", [](DXGI_SWAP_CHAIN_DESC1& d) { d.Scaling = DXGI_SCALING_NONE; }, DXGI_ERROR_INVALID_CALL},
      {"blit model", [](DXGI_SWAP_CHAIN_DESC1& d) { d.SwapEffect = DXGI_SWAP_EFFECT_DISCARD; },
       DXGI_ERROR_INVALID_CALL},
      {"straight alpha", [](DXGI_SWAP_CHAIN_DESC1& d) { d.AlphaMode = DXGI_ALPHA_MODE_STRAIGHT; },
       DXGI_ERROR_INVALID_CALL},
      {"float format", [](DXGI_SWAP_CHAIN_DESC1& d) { d.Format = DXGI_FORMAT_R32_FLOAT; }, DXGI_ERROR_INVALID_CALL},
      {"huge", [](DXGI_SWAP_CHAIN_DESC1& d) { d.Width = 1u << 20; }, DXGI_ERROR_INVALID_CALL},
  };
  DXGI_SWAP_CHAIN_DESC1 good = compositionDesc(8, 8);
  ComPtr<IDXGISwapChain1> none;
  // The factory and the description are both required, and leaving out either is refused even when
  // the rest is good.
  EXPECT_EQ(Platform::createSwapChainForComposition(nullptr, devices.direct3D.Get(), &good, nullptr, &none),
            DXGI_ERROR_INVALID_CALL);
  EXPECT_EQ(Platform::createSwapChainForComposition(devices.dxgiFactory.Get(), devices.direct3D.Get(), nullptr,
                                                    nullptr, &none),
            DXGI_ERROR_INVALID_CALL);
  for (const Case& c : cases) {
    // Made anew for each case, so that no change carries over to the next.
    DXGI_SWAP_CHAIN_DESC1 desc = compositionDesc(8, 8);
    c.change(desc);
    ComPtr<IDXGISwapChain1> swapChain;
    EXPECT_EQ(Platform::createSwapChainForComposition(devices.dxgiFactory.Get(), devices.direct3D.Get(), &desc,
                                                      nullptr, &swapChain),
              c.expected)
        << c.what;
    // A refused call must also leave the result null, so that callers find no half-made swap
    // chain.
    EXPECT_FALSE(swapChain) << c.what;
  }
}

}  // namespace
