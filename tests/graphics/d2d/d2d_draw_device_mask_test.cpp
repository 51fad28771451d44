// How a restore brings back a clipping mask: under the transform the mask
// was set under, and without a clip of the level above left behind.
#include "graphics/d2d/d2d_draw_device.h"
#include "graphics/d2d/d2d_path_geometry.h"
#include "graphics/interfaces/path.h"
#include "tests/graphics/d2d/draw_device_fixture.h"
#include "tests/support/wine_detect.h"

#include <cmath>

using namespace Malvor;
using namespace Malvor::Graphics;
using namespace Malvor::TestSupport;
using Microsoft::WRL::ComPtr;

namespace {

using Rect = Geometry::VRect<double>;
using Transform = Geometry::VTransform<double>;

// A device driven by its owner (the owner begins and ends each pass), as a
// swap chain drives its back buffer's device.
class OwnerDrivenDevice : public D2DDrawDevice {
 public:
  static OwnerDrivenDevice* create(ID2D1RenderTarget* target) {
    auto* device = new OwnerDrivenDevice;
    device->initialize(target, true);
    return device;
  }
};

class D2DMaskRestoreTest : public D2DDrawDeviceTest {
 protected:
  void SetUp() override {
    D2DDrawDeviceTest::SetUp();
    IPermanentDrawDevice* plain = beginRecordedDevice();
    ASSERT_NE(nullptr, plain);
    EXPECT_EQ(S_OK, plain->endDraw());
    plain->release();
    device = OwnerDrivenDevice::create(recorded());
    device->beginDraw();
    recorded()->calls.clear();
    square = squarePath(20);
    ASSERT_TRUE(square);
  }
  void TearDown() override {
    square.reset();
    if (device) EXPECT_EQ(0u, device->release());
    D2DDrawDeviceTest::TearDown();
  }

  // A closed square path of the Direct2D back end from 0, 0.
  IPtr<IGraphicsPath> squarePath(double side) {
    IPtr<IGraphicsPath> path(QueryPtr<IFactory>(factory)->createGraphicsPath());
    if (!path) return path;
    IPtr<IGraphicsPathAccessor> edit(path->beginEdit());
    edit->beginFigure({0, 0}, true);
    edit->addLine({side, 0});
    edit->addLine({side, side});
    edit->addLine({0, side});
    edit->closeFigure(true);
    return path;
  }
  ResultCode setMask() {
    return QueryPtr<IDrawDeviceExt1>(static_cast<IDrawDevice*>(device))
        ->setClippingMask(nullptr, Rect{0, 0, 20, 20}, square.get(), false);
  }

  OwnerDrivenDevice* device = nullptr;
  IPtr<IGraphicsPath> square;
};

}  // namespace

TEST_F(D2DMaskRestoreTest, RestoredMaskIsPushedUnderItsOwnTransformAndNoStaleClipSurvives) {
  ASSERT_EQ(S_OK, device->concatTransformMatrix(Transform{1, 0, 0, 1, 10, 10}));
  ASSERT_EQ(S_OK, setMask());
  ASSERT_EQ(S_OK, device->saveGlobalState());
  ASSERT_EQ(S_OK, device->setClip(Rect{0, 0, 5, 5}));  // drops the level's mask, pushes a clip
  ASSERT_EQ(S_OK, device->concatTransformMatrix(Transform{3, 0, 0, 3, 0, 0}));
  ASSERT_EQ(S_OK, device->restoreGlobalState());

  RecordingRenderTarget* target = recorded();
  EXPECT_EQ(target->count("PushAxisAlignedClip"), target->count("PopAxisAlignedClip"));
  ASSERT_EQ(2u, target->layerBounds.size());
  EXPECT_EQ("PushLayer", target->calls.back());
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(20.0f, target->layerBounds[i].right) << i;
    EXPECT_EQ(1.0f, target->layerTransforms[i]._11) << i;
    EXPECT_EQ(10.0f, target->layerTransforms[i]._31) << i;
    EXPECT_EQ(10.0f, target->layerTransforms[i]._32) << i;
  }
  D2D1_MATRIX_3X2_F now{};
  device->getRenderTarget()->GetTransform(&now);
  EXPECT_EQ(10.0f, now._31);
  EXPECT_EQ(1.0f, now._11);

  EXPECT_EQ(S_OK, device->endDraw());
  EXPECT_EQ(target->count("PushLayer"), target->count("PopLayer"));
}

TEST_F(D2DMaskRestoreTest, RestoredMaskLimitsDrawingWhereItWasSet) {
  DRAWLITH_SKIP_UNDER_WINE("layer masks are ignored");
  ASSERT_EQ(S_OK, device->concatTransformMatrix(Transform{1, 0, 0, 1, 10, 10}));
  ASSERT_EQ(S_OK, setMask());
  ASSERT_EQ(S_OK, device->saveGlobalState());
  ASSERT_EQ(S_OK, device->setClip(Rect{0, 0, 5, 5}));
  ASSERT_EQ(S_OK, device->restoreGlobalState());
  ASSERT_EQ(S_OK, device->drawRect(Rect{-100, -100, 300, 300}, kDrawFill));
  EXPECT_EQ(S_OK, device->endDraw());
  EXPECT_EQ(400, surface.count(kBlack));
  EXPECT_EQ(400, surface.count(kBlack, 10, 10, 30, 30));
}

TEST_F(D2DMaskRestoreTest, EndDrawOfAnOwnerDrivenDeviceEndsTheMaskWithThePass) {
  ASSERT_EQ(S_OK, setMask());
  EXPECT_EQ(S_OK, device->endDraw());
  EXPECT_EQ(1, recorded()->count("PopLayer"));
  device->beginDraw();
  EXPECT_EQ(S_OK, device->endDraw());
  EXPECT_EQ(1, recorded()->count("PopLayer"));
}

// A restore pushes a mask of huge bounds again cut under the transform the
// mask was set under, not the one in force before the restore.
TEST_F(D2DMaskRestoreTest, ARestoredMaskOfHugeBoundsIsCutUnderItsOwnTransform) {
  ASSERT_EQ(S_OK, device->concatTransformMatrix(Transform{1e-3, 0, 0, 1e-3, 0, 0}));
  ASSERT_EQ(S_OK, QueryPtr<IDrawDeviceExt1>(static_cast<IDrawDevice*>(device))
                      ->setClippingMask(nullptr, Rect{-1e30, -1e30, 2e30, 2e30}, square.get(), false));
  ASSERT_EQ(S_OK, device->saveGlobalState());
  ASSERT_EQ(S_OK, device->concatTransformMatrix(Transform{1e6, 0, 0, 1e6, 0, 0}));
  ASSERT_EQ(S_OK, device->restoreGlobalState());
  RecordingRenderTarget* target = recorded();
  ASSERT_EQ(2u, target->layerBounds.size());
  for (size_t i = 0; i < 2; ++i) {
    // 2^20 device pixels back through the scale of 1e-3.
    EXPECT_FLOAT_EQ(target->layerBounds[i].left, -1048576e3f) << i;
    EXPECT_FLOAT_EQ(target->layerBounds[i].bottom, 1048576e3f) << i;
  }
  EXPECT_EQ(S_OK, device->endDraw());
  EXPECT_EQ(target->count("PushLayer"), target->count("PopLayer"));
}

// A path without figures has no bounds: a mask asked to take them clips to
// nothing instead of to infinite, inverted bounds.
TEST_F(D2DDrawDeviceTest, MaskOfAnEmptyPathTakesNoBoundsOfIt) {
  IPermanentDrawDevice* plain = beginRecordedDevice();
  ASSERT_NE(nullptr, plain);
  ID2D1PathGeometry* geometry = nullptr;
  ASSERT_EQ(S_OK, d2dFactory->CreatePathGeometry(&geometry));
  IPtr<IGraphicsPath> empty(D2DPathGeometryImpl::create(geometry, d2dFactory.Get()));
  ASSERT_TRUE(empty);
  {
    // An edit that adds nothing leaves the geometry closed and empty.
    IPtr<IGraphicsPathAccessor> edit(empty->beginEdit());
  }
  QueryPtr<IDrawDeviceExt1> masking(plain);
  ASSERT_TRUE(masking);
  EXPECT_EQ(S_OK, masking->setClippingMask(nullptr, Rect{0, 0, 0, 0}, empty.get(), false));
  EXPECT_EQ(E_INVALIDARG, masking->setClippingMask(nullptr, Rect{0, 0, HUGE_VAL, 10}, empty.get(), false));
  RecordingRenderTarget* target = recorded();
  ASSERT_EQ(1u, target->layerBounds.size());
  const D2D1_RECT_F bounds = target->layerBounds[0];
  EXPECT_EQ(0.0f, bounds.left);
  EXPECT_EQ(0.0f, bounds.top);
  EXPECT_EQ(0.0f, bounds.right);
  EXPECT_EQ(0.0f, bounds.bottom);
  EXPECT_EQ(S_OK, plain->endDraw());
  EXPECT_EQ(target->count("PushLayer"), target->count("PopLayer"));
  plain->release();
}

TEST_F(D2DMaskRestoreTest, AClipInALaterPassDropsTheMaskTheEndOfTheLastPassPopped) {
  ASSERT_EQ(S_OK, setMask());
  EXPECT_EQ(S_OK, device->endDraw());
  device->beginDraw();
  recorded()->calls.clear();
  ASSERT_EQ(S_OK, device->setClip(Rect{0, 0, 5, 5}));
  ASSERT_EQ(S_OK, device->saveGlobalState());
  ASSERT_EQ(S_OK, device->restoreGlobalState());
  // The restore brings back the host's clip, not the old mask.
  EXPECT_EQ(0, recorded()->count("PushLayer"));
  EXPECT_EQ(2, recorded()->count("PushAxisAlignedClip"));
  EXPECT_EQ(S_OK, device->endDraw());
}

// A mask over bounds far beyond any target hands the platform content
// bounds cut to the device range mapped back into user space (so within
// int32 on the device), and draws exactly what the same mask over modest
// bounds that hold the whole target draws.
TEST_F(D2DDrawDeviceTest, AMaskOfHugeBoundsDrawsAsOverModestBoundsAndHandsOverBoundsInRange) {
  struct Case {
    const char* name;
    Transform transform;
    Rect huge;
    Rect modest;  // holds the whole target in user space
  };
  Transform turned;
  turned.rotate(30);
  turned.dx = 32;
  turned.dy = 32;
  const Case cases[] = {
      {"identity", Transform(), {-1e30, -1e30, 2e30, 2e30}, {-10, -10, 84, 84}},
      {"scaled down", {1e-6, 0, 0, 1e-6, 0, 0}, {-1e36, -1e36, 2e36, 2e36}, {-1e6, -1e6, 1e8, 1e8}},
      {"scaled up and moved", {1e5, 0, 0, 1e5, 3, 5}, {-1e30, -1e30, 2e30, 2e30}, {-1e-3, -1e-3, 1e-2, 1e-2}},
      {"turned and moved", turned, {-1e30, -1e30, 2e30, 2e30}, {-100, -100, 200, 200}},
  };
  constexpr double kDeviceRange = 1048576.0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The same square of the target, (8, 8) to (40, 40), in user space.
    const Transform back = c.transform.inverse();
    DibSurface other(kSize, kSize);
    DibSurface* surfaces[] = {&surface, &other};
    for (int i = 0; i < 2; ++i) {
      surfaces[i]->fill(kBackground);
      IPermanentDrawDevice* device = beginRecordedDevice(surfaces[i]);
      ASSERT_NE(nullptr, device);
      IPtr<IGraphicsPath> mask(QueryPtr<IFactory>(factory)->createGraphicsPath());
      ASSERT_TRUE(mask);
      {
        IPtr<IGraphicsPathAccessor> edit(mask->beginEdit());
        edit->beginFigure(back.transform({8, 8}), true);
        edit->addLine(back.transform({40, 8}));
        edit->addLine(back.transform({40, 40}));
        edit->addLine(back.transform({8, 40}));
        edit->closeFigure(true);
      }
      EXPECT_EQ(S_OK, device->concatTransformMatrix(c.transform));
      const Rect& bounds = i == 0 ? c.huge : c.modest;
      EXPECT_EQ(S_OK, QueryPtr<IDrawDeviceExt1>(device)->setClippingMask(nullptr, bounds, mask.get(), false));
      device->setBrushColor(kRed);
      EXPECT_EQ(S_OK, device->drawRect(c.modest, kDrawFill));
      EXPECT_EQ(S_OK, device->endDraw());
      ASSERT_EQ(1u, recorded()->layerBounds.size());
      const D2D1_RECT_F handed = recorded()->layerBounds[0];
      const Rect onDevice = Transform::transformBounds(
          {handed.left, handed.top, double(handed.right) - handed.left, double(handed.bottom) - handed.top},
          c.transform);
      // Every pixel of the target lies inside; no edge goes far past the
      // device range.
      EXPECT_LE(onDevice.x, 0);
      EXPECT_LE(onDevice.y, 0);
      EXPECT_GE(onDevice.x + onDevice.width, kSize);
      EXPECT_GE(onDevice.y + onDevice.height, kSize);
      EXPECT_GE(onDevice.x, -4 * kDeviceRange);
      EXPECT_GE(onDevice.y, -4 * kDeviceRange);
      EXPECT_LE(onDevice.x + onDevice.width, 4 * kDeviceRange);
      EXPECT_LE(onDevice.y + onDevice.height, 4 * kDeviceRange);
      EXPECT_EQ(0u, device->release());
    }
    EXPECT_TRUE(surface.samePixels(other));
    if (!runningUnderWine()) {
      // Wine draws no geometric mask of a layer.
      EXPECT_EQ(kRed, surface.pixel(20, 20));
      EXPECT_EQ(kBackground, surface.pixel(50, 50));
    }
  }
}
