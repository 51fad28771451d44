// The Direct2D draw device's state, drawing pass and creation modes, checked
// by reading back the pixels of a DIB section and the calls the device made.
#include "graphics/d2d/d2d_draw_device.h"
#include "graphics/interfaces/bitmapfactory.h"
#include "graphics/interfaces/drawlith.h"
#include "tests/graphics/d2d/draw_device_fixture.h"
#include "tests/support/process_memory.h"
#include "tests/support/wine_detect.h"

#include <cmath>
#include <limits>

using namespace Malvor;
using namespace Malvor::Graphics;
using namespace Malvor::TestSupport;

namespace {

using Rect = Geometry::VRect<double>;
using Point = Geometry::VPoint<double>;
using Transform = Geometry::VTransform<double>;

// Reaches from -1000 to 2000 on both axes, so a fill with it covers the whole target even under
// the small moves and the rotation used here. Whatever stays unpainted was then kept out by a
// clip.
const Rect kEverything{-1000, -1000, 3000, 3000};

// Hands out the target as a plain pointer that the tests use without releasing. The reference
// taken by the query ends on return, so the pointer is good only while the device itself is alive.
// A device that does not answer to ID2DDrawDevice gives null.
ID2D1RenderTarget* targetOf(IDrawDevice* device) {
  QueryPtr<ID2DDrawDevice> native(device);
  return native ? native->getRenderTarget() : nullptr;
}

// The offsets are chosen so that (cx, cy) maps to itself: c * cx - s * cy + cx - c * cx + s * cy
// leaves cx. For 45 degrees about (32, 32) they come to 32 and about -13.25.
Transform rotationAbout(double degrees, double cx, double cy) {
  const double a = degrees * 3.14159265358979323846 / 180;
  const double c = std::cos(a), s = std::sin(a);
  // Translate to the centre, rotate, translate back.
  return Transform{c, -s, s, c, cx - c * cx + s * cy, cy - s * cx - c * cy};
}

}  // namespace

TEST_F(D2DDrawDeviceTest, AnswersItsQueriesWithOnePrimaryPart) {
  IPermanentDrawDevice* device = beginRecordedDevice();
  ASSERT_NE(nullptr, device);
  struct Answer {
    const char* name;
    const uint8* iid;
  } const answered[] = {
      {"IPermanentDrawDevice", fuidData(IPermanentDrawDevice::iid)},
      {"FUnknown", fuidData(FUnknown::iid)},
      {"ID2DDrawDevice", fuidData(ID2DDrawDevice::iid)},
      {"IDrawDevice", fuidData(IDrawDevice::iid)},
  };
  // Each successful query adds a reference, which is given back within the loop. Otherwise the
  // last release could not answer 0.
  for (const Answer& a : answered) {
    void* part = nullptr;
    EXPECT_EQ(S_OK, device->queryInterface(a.iid, &part)) << a.name;
    // The ids are compared by address, not by their bytes. The ID2DDrawDevice part may sit at
    // another address in the object, so it is checked for success alone; the others have to be the
    // very pointer the test holds.
    if (a.iid != fuidData(ID2DDrawDevice::iid)) EXPECT_EQ(static_cast<void*>(device), part) << a.name;
    if (part) static_cast<FUnknown*>(part)->release();
  }
  // Starting from a pointer that is not null shows that a refused query writes null, rather than
  // leaving the caller's variable as it was.
  void* part = reinterpret_cast<void*>(1);
  EXPECT_EQ(E_NOINTERFACE, device->queryInterface(fuidData(IGDIInterOpDrawDevice::iid), &part));
  EXPECT_EQ(nullptr, part);
  EXPECT_EQ(S_OK, device->endDraw());
  EXPECT_EQ(0u, device->release());
}

TEST_F(D2DDrawDeviceTest, NewDeviceDrawsOpaqueBlackOneWideSolidAliasedUnclipped) {
  IPermanentDrawDevice* device = beginRecordedDevice();
  ASSERT_NE(nullptr, device);
  EXPECT_EQ(D2D1_ANTIALIAS_MODE_ALIASED, targetOf(device)->GetAntialiasMode());
  EXPECT_EQ(S_OK, device->drawRect(Rect{10, 10, 20, 20}, kDrawFill));
  // A line one wide centred on y = 40.5 covers 40 to 41, which is exactly pixel row 40. Centred on
  // 40 it would straddle rows 39 and 40, and the counts below would depend on rounding.
  EXPECT_EQ(S_OK, device->drawLine(Point{0, 40.5}, Point{64, 40.5}));
  EXPECT_EQ(S_OK, device->drawRect(Rect{0, 0, 1, 1}, kDrawFill));
  EXPECT_EQ(S_OK, device->endDraw());

  EXPECT_EQ(400, surface.count(kBlack, 10, 10, 30, 30));
  EXPECT_EQ(64, surface.count(kBlack, 0, 40, 64, 41));
  EXPECT_EQ(0, surface.count(kBlack, 0, 39, 64, 40));
  EXPECT_EQ(0, surface.count(kBlack, 0, 41, 64, 42));
  EXPECT_EQ(kBlack, surface.pixel(0, 0));  // no clip at the corner
  // Pixels alone cannot tell a width of 1 from a slightly different one without antialiasing, so
  // the values handed to the platform are checked as well.
  ASSERT_EQ(1u, recorded()->lines.size());
  EXPECT_EQ(1.0f, recorded()->lines[0].width);
  EXPECT_EQ(nullptr, recorded()->lines[0].style.Get());  // a solid line
  EXPECT_EQ(0, recorded()->count("PushAxisAlignedClip"));
  EXPECT_EQ(0u, device->release());
}

TEST_F(D2DDrawDeviceTest, ConcatenatedMatricesActInUserSpace) {
  IPermanentDrawDevice* device = beginRecordedDevice();
  ASSERT_NE(nullptr, device);
  // A default Transform is the identity, so the target must still report a scale of 1 and no
  // offset.
  EXPECT_EQ(S_OK, device->concatTransformMatrix(Transform{}));
  D2D1_MATRIX_3X2_F m{};
  targetOf(device)->GetTransform(&m);
  EXPECT_EQ(1.0f, m._11);
  EXPECT_EQ(0.0f, m._31);
  // Scale by 2, then translate by (10, 0): (1, 1) lands on (22, 2).
  EXPECT_EQ(S_OK, device->concatTransformMatrix(Transform{2, 0, 0, 2, 0, 0}));
  // The later matrix acts on the user's points first: x = 2 * (1 + 10) = 22. Applied the other way
  // round, the move would not be scaled and x would be 2 * 1 + 10 = 12.
  EXPECT_EQ(S_OK, device->concatTransformMatrix(Transform{1, 0, 0, 1, 10, 0}));
  // Half a unit scaled by 2 is one device pixel, which is why exactly one black pixel is expected.
  EXPECT_EQ(S_OK, device->drawRect(Rect{1, 1, 0.5, 0.5}, kDrawFill));
  EXPECT_EQ(S_OK, device->endDraw());
  EXPECT_EQ(kBlack, surface.pixel(22, 2));
  EXPECT_EQ(1, surface.count(kBlack));
  EXPECT_EQ(0u, device->release());
}

TEST_F(D2DDrawDeviceTest, ClipUnderRotationIsTheBoundingBoxOfTheRotatedRectangle) {
  IPermanentDrawDevice* device = beginRecordedDevice();
  ASSERT_NE(nullptr, device);
  EXPECT_EQ(S_OK, device->concatTransformMatrix(rotationAbout(45, 32, 32)));
  EXPECT_EQ(S_OK, device->setClip(Rect{22, 22, 20, 20}));
  EXPECT_EQ(S_OK, device->drawRect(kEverything, kDrawFill));
  EXPECT_EQ(S_OK, device->endDraw());

  // The rotated square reaches 10 * sqrt(2) ~ 14.14 from the centre.
  ASSERT_EQ(1u, recorded()->clips.size());
  // The expected edges are about 17.858 and 46.142. The tolerance allows for the single precision
  // in which the platform takes its rectangles.
  const D2D1_RECT_F clip = recorded()->clips[0];
  EXPECT_NEAR(32 - 14.142, clip.left, 1e-3);
  EXPECT_NEAR(32 - 14.142, clip.top, 1e-3);
  EXPECT_NEAR(32 + 14.142, clip.right, 1e-3);
  EXPECT_NEAR(32 + 14.142, clip.bottom, 1e-3);
  EXPECT_EQ(kBlack, surface.pixel(32, 32));
  // The rotated square is a diamond holding the points whose distances from the centre along x and
  // y add up to at most 14.14. The centre of this pixel is 12.5 away on both axes, 25 in sum, so
  // it is painted only if the clip is the box.
  EXPECT_EQ(kBlack, surface.pixel(19, 19));  // inside the box, outside the rotated square
  EXPECT_EQ(kBlack, surface.pixel(45, 45));
  // Column 16 ends at 17, left of the edge at 17.858, and row 47 starts below the edge at 46.142.
  // Both pixels therefore lie outside the box.
  EXPECT_EQ(kBackground, surface.pixel(16, 32));
  EXPECT_EQ(kBackground, surface.pixel(32, 47));
  EXPECT_EQ(0u, device->release());
}

TEST_F(D2DDrawDeviceTest, RestoreBringsBackPenBrushWidthAndClip) {
  IPermanentDrawDevice* device = beginRecordedDevice();
  ASSERT_NE(nullptr, device);
  // The outer clip is the left half of the target and the one set after the save is the right
  // half. They share no pixel, so each pixel checked below tells which of the two was in force.
  EXPECT_EQ(S_OK, device->setClip(Rect{0, 0, 32, 64}));
  EXPECT_EQ(S_OK, device->saveGlobalState());
  EXPECT_EQ(S_OK, device->setPenColor(kRed));
  EXPECT_EQ(S_OK, device->setBrushColor(kBlue));
  EXPECT_EQ(S_OK, device->setPenWidth(5));
  // A new clip replaces the one before it. Were the two intersected, nothing would be left and the
  // red line could not show at x = 40.
  EXPECT_EQ(S_OK, device->setClip(Rect{32, 0, 32, 64}));
  EXPECT_EQ(S_OK, device->drawLine(Point{0, 10.5}, Point{64, 10.5}));
  EXPECT_EQ(S_OK, device->restoreGlobalState());
  EXPECT_EQ(S_OK, device->drawLine(Point{0, 20.5}, Point{64, 20.5}));
  EXPECT_EQ(S_OK, device->drawRect(Rect{0, 30, 64, 10}, kDrawFill));
  EXPECT_EQ(S_OK, device->endDraw());

  EXPECT_EQ(kRed, surface.pixel(40, 10));      // drawn under the inner clip
  EXPECT_EQ(kBackground, surface.pixel(20, 10));
  EXPECT_EQ(kBlack, surface.pixel(20, 20));    // the pen before the save, in the outer clip
  EXPECT_EQ(kBackground, surface.pixel(40, 20));
  EXPECT_EQ(kBackground, surface.pixel(20, 22));  // width 1 again
  // The rectangle is 64 wide, but the restored clip ends at 32, hence 32 pixels of the row.
  EXPECT_EQ(32, surface.count(kBlack, 0, 30, 64, 31));  // the brush before the save
  ASSERT_EQ(2u, recorded()->lines.size());
  EXPECT_EQ(5.0f, recorded()->lines[0].width);
  EXPECT_EQ(1.0f, recorded()->lines[1].width);
  EXPECT_EQ(0u, device->release());
}

TEST_F(D2DDrawDeviceTest, RestoreOfAnUnclippedStateRemovesTheClip) {
  IPermanentDrawDevice* device = beginRecordedDevice();
  ASSERT_NE(nullptr, device);
  EXPECT_EQ(S_OK, device->saveGlobalState());
  EXPECT_EQ(S_OK, device->setClip(Rect{0, 0, 8, 8}));
  EXPECT_EQ(S_OK, device->restoreGlobalState());
  EXPECT_EQ(S_OK, device->drawRect(kEverything, kDrawFill));
  EXPECT_EQ(S_OK, device->endDraw());
  // A clip left in force would let only the 8 by 8 corner turn black.
  EXPECT_EQ(kSize * kSize, surface.count(kBlack));
  // Direct2D requires every pushed clip to be popped before the pass ends, so the restore has to
  // take back what was pushed after the save.
  EXPECT_EQ(recorded()->count("PushAxisAlignedClip"), recorded()->count("PopAxisAlignedClip"));
  EXPECT_EQ(0u, device->release());
}

TEST_F(D2DDrawDeviceTest, RestoreWithoutSaveAnswersSFalseAndChangesNothing) {
  IPermanentDrawDevice* device = beginRecordedDevice();
  ASSERT_NE(nullptr, device);
  EXPECT_EQ(S_OK, device->concatTransformMatrix(Transform{1, 0, 0, 1, 5, 5}));
  EXPECT_EQ(S_OK, device->setClip(Rect{0, 0, 30, 30}));
  EXPECT_EQ(S_OK, device->setPenColor(kRed));
  // S_FALSE counts as success for the SUCCEEDED macro, so a caller who wants to know about a
  // missing save must compare the value itself.
  EXPECT_EQ(S_FALSE, device->restoreGlobalState());
  EXPECT_EQ(S_OK, device->drawLine(Point{0, 0.5}, Point{64, 0.5}));
  EXPECT_EQ(S_OK, device->endDraw());
  // Translated by (5, 5), clipped to (5, 5)-(35, 35), in red.
  EXPECT_EQ(30, surface.count(kRed, 0, 5, 64, 6));
  // The clip takes in its left edge but not its right one: column 5 is the first painted and
  // column 35 the first left alone.
  EXPECT_EQ(kRed, surface.pixel(5, 5));
  EXPECT_EQ(kBackground, surface.pixel(35, 5));
  EXPECT_EQ(0, surface.count(kRed, 0, 0, 64, 5));
  EXPECT_EQ(0u, device->release());
}

TEST_F(D2DDrawDeviceTest, ZeroClipHidesEverythingUntilItsStateIsRestored) {
  IPermanentDrawDevice* device = beginRecordedDevice();
  ASSERT_NE(nullptr, device);
  EXPECT_EQ(S_OK, device->setClip(Rect{10, 10, 0, 0}));
  EXPECT_EQ(S_OK, device->drawRect(kEverything, kDrawFill));
  EXPECT_EQ(S_OK, device->endDraw());
  // An empty clip has to hide drawing. Treating it as "no clip" at this point would paint the
  // whole target.
  EXPECT_EQ(0, surface.count(kBlack));

  // The end of the first pass took the clip away, so the second pass sets it again before it saves
  // and restores.
  device->beginDraw();
  EXPECT_EQ(S_OK, device->setClip(Rect{10, 10, 0, 0}));
  EXPECT_EQ(S_OK, device->saveGlobalState());
  EXPECT_EQ(S_OK, device->restoreGlobalState());  // a zero clip reads as no clip
  EXPECT_EQ(S_OK, device->drawRect(kEverything, kDrawFill));
  EXPECT_EQ(S_OK, device->endDraw());
  EXPECT_EQ(kSize * kSize, surface.count(kBlack));
  EXPECT_EQ(0u, device->release());
}

TEST_F(D2DDrawDeviceTest, AntialiasingIsPartOfTheSavedState) {
  IPermanentDrawDevice* device = beginRecordedDevice();
  ASSERT_NE(nullptr, device);
  ID2D1RenderTarget* target = targetOf(device);
  EXPECT_EQ(S_OK, device->setDrawAntialiased(true));
  // The mode is read from the target itself, which shows that the setter reaches the platform at
  // once and that the restore writes the old mode back, not just the device's own record.
  EXPECT_EQ(D2D1_ANTIALIAS_MODE_PER_PRIMITIVE, target->GetAntialiasMode());
  EXPECT_EQ(S_OK, device->saveGlobalState());
  EXPECT_EQ(S_OK, device->setDrawAntialiased(false));
  EXPECT_EQ(D2D1_ANTIALIAS_MODE_ALIASED, target->GetAntialiasMode());
  EXPECT_EQ(S_OK, device->restoreGlobalState());
  EXPECT_EQ(D2D1_ANTIALIAS_MODE_PER_PRIMITIVE, target->GetAntialiasMode());
  EXPECT_EQ(S_OK, device->endDraw());
  EXPECT_EQ(0u, device->release());
}

TEST_F(D2DDrawDeviceTest, TransformIsPartOfTheSavedState) {
  IPermanentDrawDevice* device = beginRecordedDevice();
  ASSERT_NE(nullptr, device);
  // The saved move is 5 and the inner one adds 20. After the restore the unit square must land at
  // x = 5; with the inner move still in force it would land at 25.
  EXPECT_EQ(S_OK, device->concatTransformMatrix(Transform{1, 0, 0, 1, 5, 0}));
  EXPECT_EQ(S_OK, device->saveGlobalState());
  EXPECT_EQ(S_OK, device->concatTransformMatrix(Transform{1, 0, 0, 1, 20, 0}));
  EXPECT_EQ(S_OK, device->restoreGlobalState());
  EXPECT_EQ(S_OK, device->drawRect(Rect{0, 0, 1, 1}, kDrawFill));
  EXPECT_EQ(S_OK, device->endDraw());
  EXPECT_EQ(kBlack, surface.pixel(5, 0));
  EXPECT_EQ(1, surface.count(kBlack));
  EXPECT_EQ(0u, device->release());
}

TEST_F(D2DDrawDeviceTest, EndDrawReportsOnlyALostTargetAndRunsPostPassCallbacks) {
  IPermanentDrawDevice* device = beginRecordedDevice();
  ASSERT_NE(nullptr, device);
  // Post-pass callbacks belong to the concrete class, so this cast relies on the fixture handing
  // out a D2DDrawDevice.
  auto* d2d = static_cast<D2DDrawDevice*>(device);
  int runs = 0;
  d2d->addPostPassCallback([&runs] { ++runs; });
  EXPECT_EQ(S_OK, device->endDraw());
  EXPECT_EQ(1, runs);

  struct Case {
    HRESULT reported;
    ResultCode answer;
  } const cases[] = {
      {HRESULT(0x8899000C), kRecreateTarget},  // D2DERR_RECREATE_TARGET
      {E_FAIL, S_OK},
      {HRESULT(0x88990001), S_OK},  // D2DERR_WRONG_STATE
  };
  // A callback is registered anew for each pass because it runs once and is then forgotten: one
  // run before the loop and one for each of the three cases make 4.
  for (const Case& c : cases) {
    device->beginDraw();
    d2d->addPostPassCallback([&runs] { ++runs; });
    // The recording target now reports the chosen result from its EndDraw. Of the three, only the
    // lost target reaches the caller, who has to create the target again; the other two failures
    // are answered with S_OK.
    recorded()->overrideEndDraw = true;
    recorded()->endDrawResult = c.reported;
    EXPECT_EQ(c.answer, device->endDraw()) << std::hex << c.reported;
  }
  EXPECT_EQ(4, runs);  // each callback once, after its own pass
  EXPECT_EQ(0u, device->release());
  // Releasing the device must not run the callbacks a second time.
  EXPECT_EQ(4, runs);
}

TEST_F(D2DDrawDeviceTest, EndDrawPopsTheClipAndTheNextPassStartsUnclipped) {
  IPermanentDrawDevice* device = beginRecordedDevice();
  ASSERT_NE(nullptr, device);
  EXPECT_EQ(S_OK, device->setClip(Rect{0, 0, 8, 8}));
  EXPECT_EQ(S_OK, device->endDraw());
  // The pop comes from endDraw, since the test never restores or removes the clip. Direct2D
  // reports an error for a pass that ends with a clip still pushed.
  EXPECT_EQ(1, recorded()->count("PopAxisAlignedClip"));
  device->beginDraw();
  EXPECT_EQ(S_OK, device->drawRect(kEverything, kDrawFill));
  EXPECT_EQ(S_OK, device->endDraw());
  // Had the device carried the clip over into the new pass, only 64 pixels would be black.
  EXPECT_EQ(kSize * kSize, surface.count(kBlack));
  EXPECT_EQ(0u, device->release());
}

TEST_F(D2DDrawDeviceTest, OwnerDrivenDeviceReleasedInsideAPassDoesNotEndIt) {
  IPermanentDrawDevice* device = beginRecordedDevice();
  ASSERT_NE(nullptr, device);
  // This reference keeps the target alive past the device, so that its calls can still be counted
  // and its pass still be ended.
  Microsoft::WRL::ComPtr<RecordingRenderTarget> target = recorded();
  EXPECT_EQ(0u, device->release());
  EXPECT_EQ(0, target->count("EndDraw"));
  // The pass belongs to the owner, here the test, which ends it after the device is gone.
  target->EndDraw(nullptr, nullptr);
}

TEST_F(D2DDrawDeviceTest, DeviceContextDeviceDrawsItsPassUntilTheLastRelease) {
  IDrawDevice* device = factory->createDrawDeviceHDC(surface.dc(), Rect{0, 0, kSize, kSize}, 0);
  ASSERT_NE(nullptr, device);
  QueryPtr<IPermanentDrawDevice> permanent(device);
  ASSERT_TRUE(permanent);
  EXPECT_EQ(S_OK, device->drawRect(Rect{0, 0, 16, 16}, kDrawFill));
  // A device made for a device context runs its own pass from creation to the last release. A
  // host's endDraw is answered with S_FALSE and leaves that pass open.
  EXPECT_EQ(S_FALSE, permanent->endDraw());
  EXPECT_EQ(S_OK, device->drawRect(Rect{16, 0, 16, 16}, kDrawFill));  // the pass goes on
  // Nothing has reached the DIB section yet, although two rectangles were drawn: the pixels arrive
  // when the pass ends.
  EXPECT_EQ(kSize * kSize, surface.count(kBackground));
  // The queried pointer holds a reference of its own. It has to go first, or the release below
  // would not be the last one and the drawing would not show.
  permanent.reset();
  EXPECT_EQ(0u, device->release());
  EXPECT_EQ(32 * 16, surface.count(kBlack));
}

TEST_F(D2DDrawDeviceTest, DeviceContextDeviceCoversTheTruncatedRectangle) {
  // left = trunc(10.7) = 10, right = trunc(10 + 20.9) = 30; top 5, bottom trunc(5 + 10.5) = 15.
  IDrawDevice* device = factory->createDrawDeviceHDC(surface.dc(), Rect{10.7, 5.2, 20.9, 10.5}, 0);
  ASSERT_NE(nullptr, device);
  EXPECT_EQ(S_OK, device->drawRect(kEverything, kDrawFill));
  EXPECT_EQ(0u, device->release());
  // Both counts being equal means nothing was painted outside the rectangle. The 20 columns also
  // show that left is truncated before the width is added: 10.7 + 20.9 = 31.6 would have reached
  // column 31.
  EXPECT_EQ(20 * 10, surface.count(kBlack));
  EXPECT_EQ(20 * 10, surface.count(kBlack, 10, 5, 30, 15));
}

TEST_F(D2DDrawDeviceTest, FactoryRefusesMissingContextsAndHopelessRectangles) {
  // NaN compares false with everything, so a plain test for a height of zero or less lets it
  // through; it needs its own cases for position and size.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    Rect rect;
    uint32 flags;
  } const refused[] = {
      {{0, 0, 10, 0}, 0},     {{0, 0, 10, -5}, 0},  {{0, 0, 10, nan}, 0}, {{1e20, 0, 10, 10}, 0},
      {{nan, 0, 10, 10}, 0},  {{0, 0, 1e12, 10}, 0}, {{0, 0, 10, 0}, 2},  {{0, 0, 10, nan}, 2},
      {{0, 0, 1e12, 10}, 2},  {{0, 0, -10, 10}, 2},  {{0, 0, 10, 1e300}, 2},
  };
  // The rectangle is a good one here, so the refusal can only come from the null context.
  EXPECT_EQ(nullptr, factory->createDrawDeviceHDC(nullptr, Rect{0, 0, 10, 10}, 0));
  for (const Case& c : refused) {
    IDrawDevice* device = factory->createDrawDeviceHDC(surface.dc(), c.rect, c.flags);
    EXPECT_EQ(nullptr, device) << c.rect.x << " " << c.rect.width << " " << c.rect.height << " flags " << c.flags;
    // Reached only when the expectation above has failed; it keeps that failure from leaking a
    // device as well.
    if (device) device->release();
  }
  EXPECT_EQ(kSize * kSize, surface.count(kBackground));
}

TEST_F(D2DDrawDeviceTest, OwnedDeviceContextIsDeletedAndTheDestroyCallbackRunsOnce) {
  HDC owned = CreateCompatibleDC(surface.dc());
  HBITMAP bitmap = CreateCompatibleBitmap(surface.dc(), 8, 8);
  HGDIOBJ previous = SelectObject(owned, bitmap);
  int calls = 0;
  ID2DDrawDevice* seen = nullptr;
  // With kBindOwnedDC the device takes over the context and deletes it at its end, so the test
  // must not call DeleteDC. The bitmap selected into it stays the test's own to delete.
  IDrawDevice* device = D2DDrawDevice::createForHDC(
      d2dFactory.Get(), nullptr, owned, Rect{0, 0, 8, 8}, D2DDrawDevice::kBindOwnedDC, [&](ID2DDrawDevice* d) {
        ++calls;
        seen = d;
      });
  ASSERT_NE(nullptr, device);
  QueryPtr<ID2DDrawDevice> native(device);
  // Kept only as an address to compare with what the callback received. The device is gone by
  // then, so it must not be used to call anything.
  ID2DDrawDevice* expected = native.get();
  native.reset();
  EXPECT_EQ(0u, device->release());
  EXPECT_EQ(1, calls);
  EXPECT_EQ(expected, seen);
  // GetObjectType answers 0 for a handle that no longer names a GDI object.
  EXPECT_EQ(0u, GetObjectType(owned));  // deleted with the device
  SelectObject(owned, previous);
  DeleteObject(bitmap);
}

TEST_F(D2DDrawDeviceTest, DeviceContextDeviceOfTheFactoryTellsTheRegistryItsDeviceIsGone) {
  // Without a bitmap drawn, the registry has nothing to drop.
  IDrawDevice* plain = factory->createDrawDeviceHDC(surface.dc(), Rect{0, 0, 8, 8}, 0);
  ASSERT_NE(nullptr, plain);
  EXPECT_EQ(0u, plain->release());

  IBitmapFactory* bitmaps = QueryPtr<IFactory>(factory)->getBitmapFactory();
  ASSERT_NE(nullptr, bitmaps);
  // Two bitmaps are needed because asking changes the answer: forgetDevice removes the copy it
  // reports. The first bitmap proves that drawing leaves a copy, the second is left untouched
  // until the device has gone.
  IPtr<IBitmap> probe(bitmaps->createBitmap({4, 4})), kept(bitmaps->createBitmap({4, 4}));
  ASSERT_TRUE(probe && kept);
  IDrawDevice* device = factory->createDrawDeviceHDC(surface.dc(), Rect{0, 0, 8, 8}, 0);
  ASSERT_NE(nullptr, device);
  // This reference keeps the Direct2D device alive after the draw device ends, so the last query
  // below still names a valid object.
  Microsoft::WRL::ComPtr<ID2D1Device> d2dDevice = QueryPtr<ID2DDrawDevice>(device)->getD2DDevice();
  ASSERT_TRUE(d2dDevice);
  EXPECT_EQ(S_OK, device->drawBitmap(probe.get(), Rect{0, 0, 4, 4}, Point{0, 0}, 1.0));
  EXPECT_EQ(S_OK, device->drawBitmap(kept.get(), Rect{0, 0, 4, 4}, Point{4, 4}, 1.0));
  // Drawing left a copy for the device in each bitmap...
  EXPECT_EQ(1, QueryPtr<ID2DBitmap>(probe.get())->forgetDevice(d2dDevice.Get()));
  EXPECT_EQ(0u, device->release());
  // ...and the device's end took the other one away.
  EXPECT_EQ(0, QueryPtr<ID2DBitmap>(kept.get())->forgetDevice(d2dDevice.Get()));
}

TEST_F(D2DDrawDeviceTest, ClearRectMakesPixelsTransparentOnATargetWithAlpha) {
  IPermanentDrawDevice* device = beginRecordedDevice();
  ASSERT_NE(nullptr, device);
  EXPECT_EQ(S_OK, device->drawRect(kEverything, kDrawFill));
  EXPECT_EQ(S_OK, device->concatTransformMatrix(Transform{1, 0, 0, 1, 2, 2}));
  // The rectangle follows the transform: 8 + 2 = 10, so the pixels from 10 to 20 on both axes are
  // cleared, 100 of them.
  EXPECT_EQ(S_OK, device->clearRect(Rect{8, 8, 10, 10}));
  EXPECT_EQ(S_OK, device->endDraw());
  ASSERT_EQ(1u, recorded()->clearColors.size());
  const D2D1_COLOR_F c = recorded()->clearColors[0];
  EXPECT_EQ(1.0f, c.r);
  EXPECT_EQ(1.0f, c.g);
  EXPECT_EQ(1.0f, c.b);
  EXPECT_EQ(0.0f, c.a);
  // The clear colour is white with an alpha of 0. With premultiplied alpha the colour channels are
  // multiplied by 0, so the stored pixel is zero throughout.
  EXPECT_EQ(100, surface.count(0x00000000, 10, 10, 20, 20));
  EXPECT_EQ(kSize * kSize - 100, surface.count(kBlack));
  EXPECT_EQ(0u, device->release());
}

// The pixels of an offscreen device, read through its target's GDI interop.
class OffscreenPixels {
 public:
  // The device must answer to ID2DDrawDevice, as its target is used unchecked. The result of the
  // query is not looked at: if it fails, interop stays null and at() reports that.
  explicit OffscreenPixels(IDrawDevice* device) {
    targetOf(device)->QueryInterface(__uuidof(ID2D1GdiInteropRenderTarget),
                                     reinterpret_cast<void**>(interop.GetAddressOf()));
  }
  // The colour at (x, y) as 0xRRGGBB; ~0u when it cannot be read.
  uint32 at(int x, int y) {
    HDC dc = nullptr;
    // The copy mode keeps what has been drawn visible in the context; the clear mode would wipe
    // it. Direct2D hands out this context only between BeginDraw and EndDraw, so the device's pass
    // must still be open. The value ~0u cannot be mistaken for a colour, whose top byte is 0.
    if (!interop || FAILED(interop->GetDC(D2D1_DC_INITIALIZE_MODE_COPY, &dc))) return ~0u;
    COLORREF c = GetPixel(dc, x, y);
    // Direct2D accepts no further drawing until the context is given back, so each GetDC that
    // succeeds is paired with this call.
    interop->ReleaseDC(nullptr);
    // A COLORREF keeps red in its lowest byte, so the channels are put in the opposite order: pure
    // red, 0x0000FF there, becomes 0xFF0000.
    return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
  }

 private:
  Microsoft::WRL::ComPtr<ID2D1GdiInteropRenderTarget> interop;
};

TEST_F(D2DDrawDeviceTest, OffscreenDeviceContextDeviceDrawsIntoItsOwnBitmap) {
  IDrawDevice* device = factory->createDrawDeviceHDC(surface.dc(), Rect{0, 0, 16, 16}, 2);
  ASSERT_NE(nullptr, device);
  EXPECT_EQ(S_OK, device->setBrushColor(kRed));
  EXPECT_EQ(S_OK, device->drawRect(Rect{8, 8, 4, 4}, kDrawFill));
  {
    // The block ends the reader's reference to the target before the device is released.
    OffscreenPixels pixels(device);
    EXPECT_EQ(0xff0000u, pixels.at(9, 9));
  }
  EXPECT_EQ(0u, device->release());
  EXPECT_EQ(kSize * kSize, surface.count(kBackground));  // the context is not drawn to
}

// The offscreen bitmap is sized from the host's rectangle: one whose bytes
// leave the int32 range (or whose rows would wrap around in the platform's
// arithmetic) is not made, and allocates nothing on the way.
TEST_F(D2DDrawDeviceTest, AnOffscreenDeviceOfTooManyPixelsIsNotMade) {
  // At four bytes a pixel, 23171 squared needs 2147580964 bytes, just over the int32 limit of
  // 2147483647, while 23170 squared would still fit. A row of 1073741825 pixels takes 2^32 + 4
  // bytes, which wraps to 4 in 32 bits. The third comes to exactly 2^31 bytes.
  const Rect rects[] = {{0, 0, 23171, 23171}, {0, 0, 1073741825, 4}, {0, 0, 536870912, 1}, {0, 0, 2147483647, 2}};
  for (const Rect& rect : rects) {
    // Even the smallest of these bitmaps takes about 2 GB, so making one and then giving it up
    // would lift the peak well past the 512 MB allowed below. That allowance leaves room for
    // unrelated allocations.
    const uint64_t peak = TestSupport::peakAddressSpaceBytes();
    ASSERT_GT(peak, 0u);
    EXPECT_EQ(nullptr, factory->createDrawDeviceHDC(surface.dc(), rect, 2)) << rect.width << " x " << rect.height;
    EXPECT_LT(TestSupport::peakAddressSpaceBytes(), peak + (512ull << 20)) << rect.width << " x " << rect.height;
  }
  // An ordinary size must still work after the refusals.
  IDrawDevice* device = factory->createDrawDeviceHDC(surface.dc(), Rect{0, 0, 16, 16}, 2);
  ASSERT_NE(nullptr, device);
  EXPECT_EQ(0u, device->release());
}

TEST_F(D2DDrawDeviceTest, OffscreenDeviceContextDeviceStartsWhiteAndClearsToWhite) {
  DRAWLITH_SKIP_UNDER_WINE("Clear with a transparent colour paints black, not white, on a target without alpha");
  IDrawDevice* device = factory->createDrawDeviceHDC(surface.dc(), Rect{0, 0, 16, 16}, 2);
  ASSERT_NE(nullptr, device);
  EXPECT_EQ(S_OK, device->drawRect(Rect{0, 0, 4, 4}, kDrawFill));
  EXPECT_EQ(S_OK, device->clearRect(Rect{0, 0, 2, 2}));
  {
    OffscreenPixels pixels(device);
    // Nothing was drawn at (15, 15), so it shows the colour the bitmap began with. (3, 3) lies in
    // the black square but outside the cleared part, and (1, 1) lies in both.
    EXPECT_EQ(0xffffffu, pixels.at(15, 15));
    EXPECT_EQ(0x000000u, pixels.at(3, 3));
    EXPECT_EQ(0xffffffu, pixels.at(1, 1));
  }
  EXPECT_EQ(0u, device->release());
}

TEST_F(D2DDrawDeviceTest, RenderTargetDeviceKeepsItsOwnReferenceAndBeginsNoPass) {
  EXPECT_EQ(nullptr, D2DDrawDevice::createForRenderTarget(nullptr));
  IPermanentDrawDevice* device = beginRecordedDevice();
  ASSERT_NE(nullptr, device);
  EXPECT_EQ(1, recorded()->count("BeginDraw"));  // the test's own beginDraw
  EXPECT_EQ(S_OK, device->endDraw());
  Microsoft::WRL::ComPtr<RecordingRenderTarget> target = recorded();
  // Drops the fixture's reference as well, so that it plays no part in the counts below.
  recording.Reset();
  EXPECT_EQ(targetOf(device), static_cast<ID2D1RenderTarget*>(target.Get()));
  EXPECT_EQ(nullptr, QueryPtr<ID2DDrawDevice>(device)->getD2DDevice());  // no device context
  // Release answers the number of references left, so a matched pair of calls reads the current
  // count. Going through Get() is needed because the arrow of a ComPtr hides AddRef and Release.
  auto refs = [&] { target.Get()->AddRef(); return target.Get()->Release(); };
  const ULONG withDevice = refs();
  EXPECT_EQ(0u, device->release());
  // A fall of exactly one shows that the device held a single reference of its own and gave it
  // back.
  EXPECT_EQ(withDevice - 1, refs());
}

TEST_F(D2DDrawDeviceTest, DeviceOnADeviceContextTargetKnowsItsDirect2DDevice) {
  IDrawDevice* device = factory->createDrawDeviceHDC(surface.dc(), Rect{0, 0, 8, 8}, 0);
  ASSERT_NE(nullptr, device);
  Microsoft::WRL::ComPtr<ID2D1DeviceContext> context;
  ASSERT_EQ(S_OK, targetOf(device)->QueryInterface(__uuidof(ID2D1DeviceContext),
                                                   reinterpret_cast<void**>(context.GetAddressOf())));
  // The expected device is fetched from the target directly, so the comparison does not rest on
  // the draw device's own answer.
  Microsoft::WRL::ComPtr<ID2D1Device> expected;
  context->GetDevice(&expected);
  ASSERT_TRUE(expected);
  EXPECT_EQ(expected.Get(), QueryPtr<ID2DDrawDevice>(device)->getD2DDevice());
  context.Reset();
  EXPECT_EQ(0u, device->release());
}

TEST_F(D2DDrawDeviceTest, WindowDeviceCoversTheClientAreaAtNinetySixDpiAndIsDrivenByItsOwner) {
  HWND window = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 120, 70, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(nullptr, window);
  IPermanentDrawDevice* device = factory->createPermanentDrawDeviceHWND(window);
  ASSERT_NE(nullptr, device);
  ID2D1RenderTarget* target = targetOf(device);
  Microsoft::WRL::ComPtr<ID2D1HwndRenderTarget> windowTarget;
  // The id must be that of the interface windowTarget points to, since QueryInterface writes an
  // untyped pointer.
  const IID windowTargetId = {0x2cd90698, 0x12e2, 0x11dc, {0x9f, 0xed, 0x00, 0x11, 0x43, 0xa0, 0x55, 0xf9}};
  ASSERT_EQ(S_OK, target->QueryInterface(windowTargetId, reinterpret_cast<void**>(windowTarget.GetAddressOf())));
  EXPECT_EQ(window, windowTarget->GetHwnd());
  // A client rectangle starts at (0, 0), so right and bottom are its width and height.
  RECT client{};
  GetClientRect(window, &client);
  const D2D1_SIZE_U size = target->GetPixelSize();
  EXPECT_EQ(UINT32(client.right), size.width);
  EXPECT_EQ(UINT32(client.bottom), size.height);
  float dpiX = 0, dpiY = 0;
  target->GetDpi(&dpiX, &dpiY);
  // At 96 dpi one Direct2D unit is one pixel, so coordinates need no scaling on a display set to
  // another density.
  EXPECT_EQ(96.0f, dpiX);
  EXPECT_EQ(96.0f, dpiY);
  EXPECT_EQ(D2D1_ANTIALIAS_MODE_ALIASED, target->GetAntialiasMode());
  device->beginDraw();
  EXPECT_EQ(S_OK, device->drawRect(Rect{0, 0, 10, 10}, kDrawFill));
  // S_OK, where a device context's device answers S_FALSE: the owner really does end the pass
  // here.
  EXPECT_EQ(S_OK, device->endDraw());
  windowTarget.Reset();
  EXPECT_EQ(0u, device->release());
  DestroyWindow(window);
  EXPECT_EQ(nullptr, factory->createPermanentDrawDeviceHWND(window));  // no window any more
}

TEST_F(D2DDrawDeviceTest, CompositionFactoryMakesTheSameDeviceContextDevices) {
  // The result is cast to the type that the requested id names, so the two have to be changed
  // together.
  auto* composition = static_cast<IFactoryWin*>(createGraphicsFactory2(fuidData(IFactoryWin::iid), "DComp"));
  ASSERT_NE(nullptr, composition);
  IDrawDevice* device = composition->createDrawDeviceHDC(surface.dc(), Rect{0, 0, 8, 8}, 0);
  ASSERT_NE(nullptr, device);
  EXPECT_EQ(S_OK, device->drawRect(kEverything, kDrawFill));
  EXPECT_EQ(0u, device->release());
  EXPECT_EQ(64, surface.count(kBlack));
  // The device is released before the factory that made it, and the test holds the factory's last
  // reference.
  EXPECT_EQ(0u, composition->release());
}

// Clips within single precision but beyond int32, as a host may set them:
// they clip as the part of them over the target does, and what the
// platform gets stays within the int32 range rasterisers convert clips to.
TEST_F(D2DDrawDeviceTest, ClipsBeyondInt32ClipAsTheirPartOverTheTarget) {
  struct Case {
    const char* name;
    Rect clip;
    double scale;  // of the transform the clip is set under
    int left, top, right, bottom;  // what shows of a fill of the target
  };
  const Case cases[] = {
      {"from inside to 3e9", {10, 10, 3e9, 3e9}, 1, 10, 10, kSize, kSize},
      {"around the target from -3e9", {-3e9, -3e9, 6e9, 6e9}, 1, 0, 0, kSize, kSize},
      {"beside the target at 3e9", {3e9, 0, 10, 10}, 1, 0, 0, 0, 0},
      {"beyond int32 only under the transform", {1e-5, 2e-5, 1e4, 1e4}, 1e6, 10, 20, kSize, kSize},
  };
  const double limit = 2147483647.0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one surface, so the pixels of the case before must be wiped first.
    surface.fill(kBackground);
    IPermanentDrawDevice* device = beginRecordedDevice();
    ASSERT_NE(nullptr, device);
    EXPECT_EQ(S_OK, device->concatTransformMatrix(Transform{c.scale, 0, 0, c.scale, 0, 0}));
    EXPECT_EQ(S_OK, device->setClip(c.clip));
    // Clearing the same rectangle pushes a second clip, which is why two are expected below. The
    // fill that follows shows that the host's clip is still in force afterwards.
    EXPECT_EQ(S_OK, device->clearRect(c.clip));
    // Undoes the scale so that the fill is given in device pixels. The clip stays where it was
    // set: in the last case 1e-5 * 1e6 = 10 and 2e-5 * 1e6 = 20 remain its left and top edges.
    EXPECT_EQ(S_OK, device->concatTransformMatrix(Transform{1 / c.scale, 0, 0, 1 / c.scale, 0, 0}));
    EXPECT_EQ(S_OK, device->drawRect(Rect{0, 0, kSize, kSize}, kDrawFill));
    EXPECT_EQ(S_OK, device->endDraw());
    const int shown = (c.right - c.left) * (c.bottom - c.top);
    EXPECT_EQ(shown, surface.count(kBlack, c.left, c.top, c.right, c.bottom));
    // Counting the whole surface too shows that no pixel outside the expected part was painted.
    // For the clip beside the target both counts are 0.
    EXPECT_EQ(shown, surface.count(kBlack));
    ASSERT_EQ(2u, recorded()->clips.size());
    for (const D2D1_RECT_F& clip : recorded()->clips)
      for (float edge : {clip.left, clip.top, clip.right, clip.bottom}) EXPECT_LE(std::fabs(double(edge)), limit);
    EXPECT_EQ(0u, device->release());
  }
}
