// How a restore brings back a clipping mask: under the transform the mask
// was set under, and without a clip of the level above left behind. The
// mask is set here the way a clipping-mask call sets it, by a test device
// built on the Direct2D draw device.
#include "graphics/d2d/d2d_conversions.h"
#include "graphics/d2d/d2d_draw_device.h"
#include "tests/graphics/d2d/draw_device_fixture.h"
#include "tests/support/wine_detect.h"

using namespace Malvor;
using namespace Malvor::Graphics;
using namespace Malvor::TestSupport;
using Microsoft::WRL::ComPtr;

namespace {

using Rect = Geometry::VRect<double>;
using Transform = Geometry::VTransform<double>;

class MaskingDevice : public D2DDrawDevice {
 public:
  static MaskingDevice* create(ID2D1RenderTarget* target) {
    auto* device = new MaskingDevice;
    device->initialize(target, true);
    return device;
  }

  // A geometric mask over bounds, pushed under the transform in force.
  bool setGeometricMask(ID2D1Geometry* geometry, const Rect& bounds) {
    if (!maskLayer && FAILED(renderTarget->CreateLayer(nullptr, &maskLayer))) return false;
    popMask();
    popClip();
    State& state = top();
    state.maskGeometry = geometry;
    state.maskTransform = state.transform;
    state.clip = bounds;
    D2D1_LAYER_PARAMETERS layer{};
    layer.contentBounds = toD2DRect(bounds);
    layer.geometricMask = geometry;
    layer.maskAntialiasMode = D2D1_ANTIALIAS_MODE_PER_PRIMITIVE;
    layer.maskTransform = toD2DMatrix(Transform{});
    layer.opacity = 1.0f;
    renderTarget->PushLayer(&layer, maskLayer.Get());
    flags |= kMaskPushed;
    return true;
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
    device = MaskingDevice::create(recorded());
    device->beginDraw();
    recorded()->calls.clear();
    ASSERT_EQ(S_OK, d2dFactory->CreateRectangleGeometry(D2D1::RectF(0, 0, 20, 20), &square));
  }
  void TearDown() override {
    if (device) EXPECT_EQ(0u, device->release());
    D2DDrawDeviceTest::TearDown();
  }

  MaskingDevice* device = nullptr;
  ComPtr<ID2D1RectangleGeometry> square;
};

}  // namespace

TEST_F(D2DMaskRestoreTest, RestoredMaskIsPushedUnderItsOwnTransformAndNoStaleClipSurvives) {
  ASSERT_EQ(S_OK, device->concatTransformMatrix(Transform{1, 0, 0, 1, 10, 10}));
  ASSERT_TRUE(device->setGeometricMask(square.Get(), Rect{0, 0, 20, 20}));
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
  ASSERT_TRUE(device->setGeometricMask(square.Get(), Rect{0, 0, 20, 20}));
  ASSERT_EQ(S_OK, device->saveGlobalState());
  ASSERT_EQ(S_OK, device->setClip(Rect{0, 0, 5, 5}));
  ASSERT_EQ(S_OK, device->restoreGlobalState());
  ASSERT_EQ(S_OK, device->drawRect(Rect{-100, -100, 300, 300}, kDrawFill));
  EXPECT_EQ(S_OK, device->endDraw());
  EXPECT_EQ(400, surface.count(kBlack));
  EXPECT_EQ(400, surface.count(kBlack, 10, 10, 30, 30));
}

TEST_F(D2DMaskRestoreTest, EndDrawOfAnOwnerDrivenDeviceEndsTheMaskWithThePass) {
  ASSERT_TRUE(device->setGeometricMask(square.Get(), Rect{0, 0, 20, 20}));
  EXPECT_EQ(S_OK, device->endDraw());
  EXPECT_EQ(1, recorded()->count("PopLayer"));
  device->beginDraw();
  EXPECT_EQ(S_OK, device->endDraw());
  EXPECT_EQ(1, recorded()->count("PopLayer"));
}

TEST_F(D2DMaskRestoreTest, AClipInALaterPassDropsTheMaskTheEndOfTheLastPassPopped) {
  ASSERT_TRUE(device->setGeometricMask(square.Get(), Rect{0, 0, 20, 20}));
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
