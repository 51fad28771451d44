// The extension interfaces of the Direct2D draw device: bitmap patterns,
// clipping masks, high-density bitmaps, gradient paint, meshes, one-time
// paths, interpolation and colour space. Masks are checked through the layer
// parameters the device pushes (Wine ignores layer masks) and by pixels
// where the platform draws them.
#include "graphics/d2d/d2d_draw_device.h"
#include "graphics/interfaces/bitmapfactory.h"
#include "graphics/interfaces/factory.h"
#include "graphics/interfaces/gradient.h"
#include "graphics/interfaces/path.h"
#include "tests/graphics/d2d/draw_device_fixture.h"
#include "tests/graphics/d2d/recording_mesh.h"
#include "tests/support/wine_detect.h"

using namespace Malvor;
using namespace Malvor::Graphics;
using namespace Malvor::TestSupport;
using Microsoft::WRL::ComPtr;

namespace {

using Point = Geometry::VPoint<double>;
using Rect = Geometry::VRect<double>;
using Transform = Geometry::VTransform<double>;

// A path of no back end: the device must refuse it.
class ForeignPath : public FUnknownImpl::ImplementsImpl<QueryInterfaceEnd<RefCounted>, Directly<IGraphicsPath>> {
 public:
  IGraphicsPathAccessor* beginEdit() override { return nullptr; }
  // The bounds query succeeds with a 10 x 10 rectangle, so a refusal of this path cannot be put
  // down to failed or empty bounds. It has to come from the device finding no geometry of its own
  // behind the interface.
  ResultCode getBounds(Rect& out) override {
    out = Rect{0, 0, 10, 10};
    return S_OK;
  }
  IGraphicsPath* clone(const Transform&) override { return nullptr; }
};

// Compares the floats exactly, without a tolerance. That holds here because the tests use the
// identity and whole-number translations, which a float represents without rounding. Matrices with
// rotations or fractional scales would need a tolerance.
bool sameMatrix(const D2D1_MATRIX_3X2_F& a, const D2D1_MATRIX_3X2_F& b) {
  return a._11 == b._11 && a._12 == b._12 && a._21 == b._21 && a._22 == b._22 && a._31 == b._31 && a._32 == b._32;
}

// Starts every test with a recorded device in an open drawing pass, held in device, and the
// factory seen as IFactory2, held in graphics. A test draws, calls endDraw itself and then reads
// the surface. What the device sent to its render target is read from recorded(), which works even
// where the platform does not draw the result.
class D2DExtensionsTest : public D2DDrawDeviceTest {
 protected:
  void SetUp() override {
    D2DDrawDeviceTest::SetUp();
    graphics = QueryPtr<IFactory2>(factory);
    ASSERT_TRUE(graphics);
    device = beginRecordedDevice();
    ASSERT_NE(nullptr, device);
    // Drops the calls made while the device was being started, so that the counts in a test cover
    // its own calls alone.
    recorded()->calls.clear();
  }
  void TearDown() override {
    // A result of 0 proves that the device's last reference is gone, so a test that leaks an
    // interface fails here. The smart pointers in a test body are locals and have been destroyed
    // by now. The device is null when SetUp stopped early, hence the check.
    if (device) EXPECT_EQ(0u, device->release());
    // Given back before the base class takes down what it set up, since this is a further
    // reference to the same factory.
    graphics.reset();
    D2DDrawDeviceTest::TearDown();
  }

  // Goes through queryInterface instead of a cast, so the tests use the device as an outside
  // caller would. The result is empty if the interface is not answered, and it holds a reference
  // that must be gone before TearDown.
  template <class I>
  IPtr<I> as() {
    return QueryPtr<I>(static_cast<FUnknown*>(device));
  }

  // A bitmap whose pixel (x, y) is color(x, y), opaque straight words.
  template <class F>
  IPtr<IBitmap> makeBitmap(int width, int height, F color) {
    IPtr<IBitmap> bitmap(graphics->getBitmapFactory()->createBitmap({double(width), double(height)}));
    if (!bitmap) return bitmap;
    // The accessor is a local, so it is released on return, before a caller can draw with the
    // bitmap.
    IPtr<IBitmapPixelAccessor> pixels(bitmap->lockPixels(kLockWrite));
    for (int y = 0; y < height; ++y) {
      // Asks for the address of each row instead of adding up a stride, so padding or the order of
      // rows in memory does not matter.
      auto* row = reinterpret_cast<uint32*>(pixels->getRow(uint32(y)));
      for (int x = 0; x < width; ++x) row[x] = color(x, y);
    }
    return bitmap;
  }

  // A closed polygon through the points.
  IPtr<IGraphicsPath> polygon(std::initializer_list<std::initializer_list<Point>> figures) {
    // Each inner list becomes one figure of the same path, which lets a test put one square inside
    // another. The first point opens the figure and the others add lines. A list needs at least
    // one point, because the first is read without a check.
    IPtr<IGraphicsPath> path(graphics->createGraphicsPath());
    IPtr<IGraphicsPathAccessor> edit(path->beginEdit());
    for (const auto& figure : figures) {
      auto p = figure.begin();
      edit->beginFigure(*p, true);
      for (++p; p != figure.end(); ++p) edit->addLine(*p);
      edit->closeFigure(true);
    }
    return path;
  }

  // A gradient from one colour at position 0 to another at position 1. Passing the same colour
  // twice gives a flat fill, which makes exact pixel comparisons possible.
  IPtr<IGradient> twoStops(uint32 from, uint32 to) {
    const ColorARGB colors[2] = {from, to};
    const double positions[2] = {0.0, 1.0};
    return IPtr<IGradient>(graphics->createGradient(2, colors, positions));
  }

  IPtr<IFactory2> graphics;
  IPermanentDrawDevice* device = nullptr;
};

}  // namespace

TEST_F(D2DExtensionsTest, AnswersEveryExtensionInterfaceAndFUnknownAsItsMainOne) {
  const uint8* answered[] = {fuidData(IDrawDeviceExt1::iid),        fuidData(IDrawDeviceExt2::iid),
                             fuidData(IColorspace::iid),            fuidData(IDrawDeviceGradient::iid),
                             fuidData(ID2DDrawDevice::iid),         fuidData(ITextDevice::iid),
                             fuidData(IDrawDeviceMesh::iid),        fuidData(IDrawDeviceTextureV2::iid),
                             fuidData(IBitmapInterpolationDrawing::iid), fuidData(IDrawDeviceOneTimePathDrawing::iid),
                             fuidData(IDrawDevice::iid),            fuidData(IPermanentDrawDevice::iid)};
  for (const uint8* iid : answered) {
    void* part = nullptr;
    ASSERT_EQ(S_OK, device->queryInterface(iid, &part));
    // A successful query adds a reference, which is returned here so that TearDown can still see
    // the count reach 0. Reading the void pointer as FUnknown works because these interfaces begin
    // with the FUnknown methods.
    static_cast<FUnknown*>(part)->release();
  }
  void* unknown = nullptr;
  ASSERT_EQ(S_OK, device->queryInterface(fuidData(FUnknown::iid), &unknown));
  // Callers compare FUnknown pointers to tell whether two interfaces belong to one object. The
  // answer therefore has to be the same pointer that a cast from IPermanentDrawDevice gives.
  EXPECT_EQ(static_cast<FUnknown*>(device), static_cast<FUnknown*>(unknown));
  static_cast<FUnknown*>(unknown)->release();
  void* none = nullptr;
  EXPECT_EQ(E_NOINTERFACE, device->queryInterface(fuidData(IGDIInterOpDrawDevice::iid), &none));
  // A refused query must also leave the out pointer null, so that a caller who looks at the
  // pointer alone is not misled.
  EXPECT_EQ(nullptr, none);
  EXPECT_EQ(S_OK, device->endDraw());
}

TEST_F(D2DExtensionsTest, TexturesAreNotOfferedWithoutAThirdGenerationContext) {
  IPtr<IDrawDeviceTextureV2> textures = as<IDrawDeviceTextureV2>();
  // The interface itself is answered; it is the operations on it that fail. A caller cannot
  // conclude from a successful query that textures can be made.
  ASSERT_TRUE(textures);
  TextureDescription description;
  EXPECT_EQ(E_INVALIDARG, textures->checkTextureFormat(16, 16, 3, 0, &description));
  // Starts from a non-null dummy value, so finding null afterwards proves that createTexture
  // cleared the pointer although it failed. The dummy is compared but not dereferenced.
  IDrawDeviceTextureV2::ITexture* texture = reinterpret_cast<IDrawDeviceTextureV2::ITexture*>(1);
  EXPECT_EQ(E_INVALIDARG, textures->createTexture(&description, &texture));
  EXPECT_EQ(nullptr, texture);
  EXPECT_EQ(E_FAIL, textures->drawTexture(nullptr, Rect{0, 0, 1, 1}, Rect{0, 0, 1, 1}, 1.0, nullptr, nullptr));
  EXPECT_EQ(S_OK, device->endDraw());
}

TEST_F(D2DExtensionsTest, BitmapPatternStartsAtTheRectanglesCorner) {
  // 10 x 10 tiles: the left half red, the right half blue.
  IPtr<IBitmap> tile = makeBitmap(10, 10, [](int x, int) { return x < 5 ? kRed : kBlue; });
  ASSERT_TRUE(tile);
  IPtr<IDrawDeviceExt1> ext = as<IDrawDeviceExt1>();
  ASSERT_TRUE(ext);
  // The rectangle is given as corner and size, so it covers 5 to 35 on both axes, and with tiles
  // of 10 new ones start at 5, 15 and 25.
  EXPECT_EQ(S_OK, ext->fillRectWithBitmap(Rect{5, 5, 30, 30}, tile.get(), 1.0));
  EXPECT_EQ(E_INVALIDARG, ext->fillRectWithBitmap(Rect{5, 5, 30, 30}, nullptr, 1.0));
  EXPECT_EQ(S_OK, device->endDraw());
  // Column 6 is tile column 6 - 5 = 1, which is red. Column 12 gives 7 and is blue, 16 gives 11,
  // wrapping to 1, and is red, and 33 gives 28, wrapping to 8, and is blue. A pattern anchored at
  // the surface's origin would swap the colour at each of these samples, since column 6 would then
  // fall in the blue half.
  EXPECT_EQ(kRed, surface.pixel(6, 6));
  EXPECT_EQ(kRed, surface.pixel(8, 20));
  EXPECT_EQ(kBlue, surface.pixel(12, 6));
  EXPECT_EQ(kRed, surface.pixel(16, 30));
  EXPECT_EQ(kBlue, surface.pixel(33, 33));
  EXPECT_EQ(kBackground, surface.pixel(4, 4));
  EXPECT_EQ(kBackground, surface.pixel(36, 20));
}

TEST_F(D2DExtensionsTest, PathMaskWithAZeroTargetTakesThePathsBounds) {
  IPtr<IGraphicsPath> triangle = polygon({{{10, 10}, {40, 10}, {10, 40}}});
  IPtr<IDrawDeviceExt1> ext = as<IDrawDeviceExt1>();
  // A target without size stands for "use the path's own extent". The layer's bounds are checked
  // as edges: the triangle spans 10 to 40 on both axes.
  EXPECT_EQ(S_OK, ext->setClippingMask(nullptr, Rect{0, 0, 0, 0}, triangle.get(), false));
  ASSERT_EQ(1u, recorded()->layers.size());
  const D2D1_RECT_F bounds = recorded()->layerBounds[0];
  EXPECT_EQ(10.0f, bounds.left);
  EXPECT_EQ(10.0f, bounds.top);
  EXPECT_EQ(40.0f, bounds.right);
  EXPECT_EQ(40.0f, bounds.bottom);
  const RecordedLayer& layer = recorded()->layers[0];
  // Without the even-odd flag the path's own geometry is used as the mask, not a copy. The next
  // test covers the case where a copy is needed.
  EXPECT_EQ(QueryPtr<D2DPathGeometry>(triangle)->getGeometry(), layer.geometricMask.Get());
  EXPECT_EQ(nullptr, layer.opacityBrush.Get());
  EXPECT_EQ(1.0f, layer.opacity);
  EXPECT_TRUE(sameMatrix(D2D1::Matrix3x2F::Identity(), layer.maskTransform));

  device->setBrushColor(kRed);
  // Fills the whole surface on purpose, so that what stays background was held back by the mask
  // and not by the shape drawn.
  device->drawRect(Rect{0, 0, 64, 64}, kDrawFill);
  EXPECT_EQ(S_OK, device->endDraw());
  // The mask was not removed by the test, so endDraw has to pop the layer that is still open.
  // Direct2D requires pushes and pops to balance within a pass.
  EXPECT_EQ(1, recorded()->count("PopLayer"));
  // Placed after the checks on the recorded parameters, so those still run under Wine and just the
  // pixel checks are skipped.
  DRAWLITH_SKIP_UNDER_WINE("Wine ignores the geometric mask of a layer");
  // The slanted edge lies where x + y = 50. The point (12, 12) sums to 24 and is inside, while
  // (36, 36) sums to 72 and is outside, though within the layer's bounds.
  EXPECT_EQ(kRed, surface.pixel(12, 12));
  EXPECT_EQ(kBackground, surface.pixel(36, 36));  // inside the bounds, outside the triangle
  EXPECT_EQ(kBackground, surface.pixel(5, 5));
}

TEST_F(D2DExtensionsTest, EvenOddPathMaskIsACopyWithTheAlternateRule) {
  // Both squares run in the same direction. Under the winding rule the inner one would count 2 and
  // be filled; under the even-odd rule 2 is even and it becomes a hole. The shape thus tells the
  // two rules apart.
  IPtr<IGraphicsPath> squares = polygon({{{4, 4}, {60, 4}, {60, 60}, {4, 60}}, {{20, 20}, {44, 20}, {44, 44}, {20, 44}}});
  IPtr<IDrawDeviceExt1> ext = as<IDrawDeviceExt1>();
  EXPECT_EQ(S_OK, ext->setClippingMask(nullptr, Rect{0, 0, 64, 64}, squares.get(), true));
  ASSERT_EQ(1u, recorded()->layers.size());
  ID2D1Geometry* mask = recorded()->layers[0].geometricMask.Get();
  ASSERT_NE(nullptr, mask);
  // A different geometry object shows that the caller's path was left alone, so later fills of it
  // keep their own rule.
  EXPECT_NE(QueryPtr<D2DPathGeometry>(squares)->getGeometry(), mask);
  BOOL inside = TRUE;
  // The geometry is asked directly, so the rule is checked even where layer masks are not drawn.
  // The flag starts as TRUE, so a false result must have been written by the call. The point (32,
  // 32) lies in both squares, and (10, 10) in the outer one alone.
  ASSERT_EQ(S_OK, mask->FillContainsPoint(D2D1::Point2F(32, 32), nullptr, 0.25f, &inside));
  EXPECT_FALSE(inside);
  ASSERT_EQ(S_OK, mask->FillContainsPoint(D2D1::Point2F(10, 10), nullptr, 0.25f, &inside));
  EXPECT_TRUE(inside);
  EXPECT_EQ(S_OK, device->endDraw());
}

TEST_F(D2DExtensionsTest, BitmapMaskIsAnOpacityBrushPlacedAtTheTarget) {
  IPtr<IBitmap> alpha = makeBitmap(8, 8, [](int x, int) { return x < 4 ? 0xff000000u : 0u; });
  IPtr<IDrawDeviceExt1> ext = as<IDrawDeviceExt1>();
  // Mask and target are both 8 x 8, so the brush needs no scale, and its transform is a plain move
  // to the target's corner (16, 8). The layer's bounds run from 16 to 16 + 8 = 24.
  EXPECT_EQ(S_OK, ext->setClippingMask(alpha.get(), Rect{16, 8, 8, 8}, nullptr, false));
  ASSERT_EQ(1u, recorded()->layers.size());
  const RecordedLayer& layer = recorded()->layers[0];
  EXPECT_EQ(nullptr, layer.geometricMask.Get());
  ASSERT_NE(nullptr, layer.opacityBrush.Get());
  D2D1_MATRIX_3X2_F placed{};
  layer.opacityBrush->GetTransform(&placed);
  EXPECT_TRUE(sameMatrix(D2D1::Matrix3x2F::Translation(16, 8), placed));
  EXPECT_EQ(16.0f, recorded()->layerBounds[0].left);
  EXPECT_EQ(24.0f, recorded()->layerBounds[0].right);

  device->setBrushColor(kRed);
  device->drawRect(Rect{0, 0, 64, 64}, kDrawFill);
  EXPECT_EQ(S_OK, device->endDraw());
  DRAWLITH_SKIP_UNDER_WINE("Wine ignores the opacity brush of a layer");
  // Column 17 takes mask column 17 - 16 = 1, which is opaque, while column 22 takes column 6,
  // where alpha is 0.
  EXPECT_EQ(kRed, surface.pixel(17, 10));
  EXPECT_EQ(kBackground, surface.pixel(22, 10));  // transparent half of the mask
  EXPECT_EQ(kBackground, surface.pixel(30, 10));  // outside the target
}

TEST_F(D2DExtensionsTest, MaskNeedsABitmapOrAPathOfThisBackEnd) {
  IPtr<IDrawDeviceExt1> ext = as<IDrawDeviceExt1>();
  // With neither a bitmap nor a path there is nothing to mask with, which is a bad argument. A
  // path the device cannot use gives E_FAIL instead. In both cases no layer may be pushed, as
  // endDraw would then have one to pop.
  EXPECT_EQ(E_INVALIDARG, ext->setClippingMask(nullptr, Rect{0, 0, 10, 10}, nullptr, false));
  EXPECT_EQ(0, recorded()->count("PushLayer"));
  IPtr<ForeignPath> foreign(new ForeignPath);
  EXPECT_EQ(E_FAIL, ext->setClippingMask(nullptr, Rect{0, 0, 10, 10}, foreign.get(), false));
  EXPECT_EQ(0, recorded()->count("PushLayer"));
  EXPECT_EQ(S_OK, device->endDraw());
  EXPECT_EQ(0, recorded()->count("PopLayer"));
}

TEST_F(D2DExtensionsTest, AFailedMaskLeavesNoLayerToPopLater) {
  IPtr<IGraphicsPath> square = polygon({{{0, 0}, {20, 0}, {20, 20}, {0, 20}}});
  IPtr<ForeignPath> foreign(new ForeignPath);
  IPtr<IDrawDeviceExt1> ext = as<IDrawDeviceExt1>();
  ASSERT_EQ(S_OK, device->saveGlobalState());
  ASSERT_EQ(S_OK, ext->setClippingMask(nullptr, Rect{}, square.get(), false));
  // Fails while an earlier mask is in force. If the device noted a layer for this call before
  // knowing that the push had happened, the restore or endDraw would pop once too often.
  EXPECT_EQ(E_FAIL, ext->setClippingMask(nullptr, Rect{}, foreign.get(), false));
  EXPECT_EQ(S_OK, device->restoreGlobalState());
  EXPECT_EQ(S_OK, device->endDraw());
  // One push for the valid mask and one pop for it. The state saved before had no mask, so
  // restoring it must not push anything.
  EXPECT_EQ(1, recorded()->count("PushLayer"));
  EXPECT_EQ(1, recorded()->count("PopLayer"));
}

TEST_F(D2DExtensionsTest, RestoredMaskKeepsTheTransformItWasSetUnder) {
  IPtr<IGraphicsPath> square = polygon({{{0, 0}, {20, 0}, {20, 20}, {0, 20}}});
  IPtr<IDrawDeviceExt1> ext = as<IDrawDeviceExt1>();
  ASSERT_EQ(S_OK, device->concatTransformMatrix(Transform{1, 0, 0, 1, 10, 10}));
  ASSERT_EQ(S_OK, ext->setClippingMask(nullptr, Rect{}, square.get(), false));
  ASSERT_EQ(S_OK, device->saveGlobalState());
  // Changes the transform after the save, so that a mask pushed again with the transform of the
  // moment would show a scale of 3.
  ASSERT_EQ(S_OK, device->concatTransformMatrix(Transform{3, 0, 0, 3, 0, 0}));
  ASSERT_EQ(S_OK, device->setClip(Rect{0, 0, 5, 5}));
  ASSERT_EQ(S_OK, device->restoreGlobalState());
  // Two pushes in total: the first setClippingMask and the restore. Saving, changing the transform
  // and setting a clip must not push the mask again.
  ASSERT_EQ(2u, recorded()->layers.size());
  EXPECT_TRUE(sameMatrix(recorded()->layerTransforms[0], recorded()->layerTransforms[1]));
  EXPECT_TRUE(sameMatrix(D2D1::Matrix3x2F::Translation(10, 10), recorded()->layerTransforms[1]));
  // The bounds stay in the coordinates of the mask's own transform, with the right edge at 20. The
  // offset of 10 belongs to the layer's transform and must not be added to them as well.
  EXPECT_EQ(recorded()->layerBounds[0].right, recorded()->layerBounds[1].right);
  EXPECT_EQ(20.0f, recorded()->layerBounds[1].right);
  Transform now;
  EXPECT_EQ(S_OK, as<IDrawDeviceExt2>()->getTransformMatrix(now));
  EXPECT_EQ((Transform{1, 0, 0, 1, 10, 10}), now);
  EXPECT_EQ(S_OK, device->endDraw());
  // Compared with each other instead of with a fixed number, because what matters is that pushes
  // and pops balance over the whole pass.
  EXPECT_EQ(recorded()->count("PushLayer"), recorded()->count("PopLayer"));
}

TEST_F(D2DExtensionsTest, DenseBitmapAtScaleTwoFillsHalfItsPixelSize) {
  // 100 x 100 pixels: the left half red, the right half blue.
  IPtr<IBitmap> dense = makeBitmap(100, 100, [](int x, int) { return x < 50 ? kRed : kBlue; });
  IPtr<IDrawDeviceExt2> ext = as<IDrawDeviceExt2>();
  ASSERT_EQ(S_OK, device->concatTransformMatrix(Transform{1, 0, 0, 1, 5, 5}));
  // At scale 2 the 50 x 50 rectangle shows all 100 x 100 pixels, and the transform moves it to
  // cover 5 to 55. The scale is for this call alone, so the transform read afterwards must be the
  // one set above.
  EXPECT_EQ(S_OK, ext->drawBitmapExt2(dense.get(), 2.0, Rect{0, 0, 50, 50}, Point{0, 0}, 1.0));
  Transform after;
  EXPECT_EQ(S_OK, ext->getTransformMatrix(after));
  EXPECT_EQ((Transform{1, 0, 0, 1, 5, 5}), after);
  EXPECT_EQ(S_FALSE, device->restoreGlobalState());  // the call left no level behind
  EXPECT_EQ(S_OK, device->endDraw());
  // Surface column x shows bitmap column (x - 5) * 2. Column 28 gives 46, still red, and 31 gives
  // 52, already blue. Column 56 lies past the edge at 55.
  EXPECT_EQ(kRed, surface.pixel(10, 10));
  EXPECT_EQ(kRed, surface.pixel(28, 50));
  EXPECT_EQ(kBlue, surface.pixel(31, 30));
  EXPECT_EQ(kBlue, surface.pixel(53, 53));
  EXPECT_EQ(kBackground, surface.pixel(56, 30));
  EXPECT_EQ(kBackground, surface.pixel(30, 56));
  EXPECT_EQ(kBackground, surface.pixel(3, 3));
}

TEST_F(D2DExtensionsTest, GradientDrawModes) {
  IPtr<IGraphicsPath> squares = polygon({{{4, 4}, {60, 4}, {60, 60}, {4, 60}}, {{20, 20}, {44, 20}, {44, 44}, {20, 44}}});
  IPtr<IGradient> red = twoStops(kRed, kRed);
  // One draw mode with the fill and frame calls it should lead to, and the colours expected
  // between the two squares (ring) and inside the inner one (centre). The even-odd flag alone asks
  // for no drawing and still succeeds. Together with fill it leaves the centre empty. The frame
  // case leaves both samples untouched because its lines follow the squares' edges, away from the
  // sampled pixels.
  struct Case {
    uint8 drawMode;
    int fills;
    int frames;
    uint32 ring;
    uint32 centre;
  } cases[] = {
      {kDrawEvenOdd, 0, 0, kBackground, kBackground},
      {kDrawEvenOdd | kDrawFill, 1, 0, kRed, kBackground},
      {kDrawFill, 1, 0, kRed, kRed},
      {kDrawFrame, 0, 1, kBackground, kBackground},
  };
  for (const Case& c : cases) {
    recorded()->calls.clear();
    EXPECT_EQ(S_OK, as<IDrawDeviceGradient>()->drawLinearGradient(squares.get(), red.get(), Point{0, 0}, Point{64, 0},
                                                                   1.0, nullptr, c.drawMode))
        << int(c.drawMode);
    EXPECT_EQ(c.fills, recorded()->count("FillGeometry")) << int(c.drawMode);
    EXPECT_EQ(c.frames, recorded()->count("DrawGeometry")) << int(c.drawMode);
    // Direct2D may hold drawing back until the pass ends, so the pixels are read after endDraw.
    EXPECT_EQ(S_OK, device->endDraw());
    EXPECT_EQ(c.ring, surface.pixel(10, 32)) << int(c.drawMode);
    EXPECT_EQ(c.centre, surface.pixel(32, 32)) << int(c.drawMode);
    // Each case gets a device of its own and a repainted surface, so no colour carries over. The
    // device begun at the end of the last round serves the checks after the loop and is the one
    // TearDown releases.
    EXPECT_EQ(0u, device->release());
    surface.fill(kBackground);
    device = beginRecordedDevice();
    ASSERT_NE(nullptr, device);
  }
  IPtr<IDrawDeviceGradient> gradients = as<IDrawDeviceGradient>();
  IPtr<ForeignPath> foreign(new ForeignPath);
  // Here a path from elsewhere counts as a bad argument, unlike setClippingMask, which answers
  // E_FAIL for it.
  EXPECT_EQ(E_INVALIDARG, gradients->drawLinearGradient(foreign.get(), red.get(), Point{}, Point{1, 0}, 1.0, nullptr,
                                                        kDrawFill));
  EXPECT_EQ(E_INVALIDARG, gradients->drawRadialGradient(squares.get(), nullptr, Point{}, 1.0, Point{}, 1.0, nullptr,
                                                        kDrawFill));
  EXPECT_EQ(S_OK, device->endDraw());
}

TEST_F(D2DExtensionsTest, RadialGradientRunsFromTheInnerPointToTheCircle) {
  IPtr<IGraphicsPath> square = polygon({{{0, 0}, {64, 0}, {64, 64}, {0, 64}}});
  IPtr<IGradient> redToBlue = twoStops(kRed, kBlue);
  IPtr<IDrawDeviceGradient> gradients = as<IDrawDeviceGradient>();
  EXPECT_EQ(S_OK, gradients->drawRadialGradient(square.get(), redToBlue.get(), Point{32, 32}, 24.0, Point{32, 32},
                                                1.0, nullptr, kDrawFill));
  EXPECT_EQ(S_OK, device->endDraw());
  const uint32 centre = surface.pixel(32, 32), corner = surface.pixel(1, 1);
  // The pixel's middle is about 0.7 from the centre, or 3 % of the radius of 24, so a little blue
  // is already mixed in and limits are used instead of equality. The corner is more than 40 away,
  // beyond the circle, and must be exactly the last colour.
  EXPECT_GT((centre >> 16) & 0xff, 0xe0u);  // red at the centre
  EXPECT_LT(centre & 0xff, 0x20u);
  EXPECT_EQ(kBlue, corner);  // clamped beyond the circle
}

// Two triangles covering the square (10, 10) - (30, 30).
constexpr float kSquareMesh[12] = {10, 10, 30, 10, 30, 30, 10, 10, 30, 30, 10, 30};

TEST_F(D2DExtensionsTest, MeshCountsAndAntialiasing) {
  recorded()->recordMeshes = true;
  IPtr<IDrawDeviceMesh> meshes = as<IDrawDeviceMesh>();
  device->setBrushColor(kRed);
  // The count is in floats. A triangle takes three points of two floats, so it must be a positive
  // multiple of 6, which neither 0 nor 7 is.
  EXPECT_EQ(E_INVALIDARG, meshes->fillMesh(kSquareMesh, 0));
  EXPECT_EQ(E_INVALIDARG, meshes->fillMesh(kSquareMesh, 7));
  EXPECT_EQ(E_INVALIDARG, meshes->fillMesh(nullptr, 12));
  EXPECT_EQ(0, recorded()->count("FillMesh"));
  // Bad input has to be caught before a mesh is created, not just before it is filled.
  EXPECT_TRUE(recorded()->meshes.empty());
  device->setDrawAntialiased(true);
  EXPECT_EQ(S_OK, meshes->fillMesh(kSquareMesh, 12));
  ASSERT_EQ(1u, recorded()->filledMeshes.size());
  const RecordingMesh* mesh = recorded()->filledMeshes[0];
  EXPECT_TRUE(mesh->closed);
  ASSERT_EQ(2u, mesh->triangles.size());
  // The twelve floats are taken in order, six to a triangle. The first is (10, 10), (30, 10), (30,
  // 30) and the second (10, 10), (30, 30), (10, 30), so these values show that no point was
  // skipped or swapped.
  EXPECT_EQ(30.0f, mesh->triangles[0].point2.x);
  EXPECT_EQ(10.0f, mesh->triangles[1].point3.x);
  EXPECT_EQ(30.0f, mesh->triangles[1].point3.y);
  // Filled aliased, then back to the device's own mode.
  EXPECT_EQ(D2D1_ANTIALIAS_MODE_ALIASED, recorded()->meshAntialiasModes[0]);
  // Direct2D fills meshes in aliased mode and puts the target in error otherwise, which is why the
  // device has to switch and switch back.
  EXPECT_EQ(D2D1_ANTIALIAS_MODE_PER_PRIMITIVE, recorded()->GetAntialiasMode());
  device->setDrawAntialiased(false);
  EXPECT_EQ(S_OK, meshes->fillMesh(kSquareMesh, 6));
  // With antialiasing off the target must end up aliased, so the mode put back is the device's
  // setting and not a fixed one.
  EXPECT_EQ(D2D1_ANTIALIAS_MODE_ALIASED, recorded()->GetAntialiasMode());
  EXPECT_EQ(S_OK, device->endDraw());
}

TEST_F(D2DExtensionsTest, MeshFillsItsTriangles) {
  IPtr<IDrawDeviceMesh> meshes = as<IDrawDeviceMesh>();
  device->setBrushColor(kRed);
  // The result is kept and checked after the skip, because under Wine the fill may fail, while
  // endDraw is expected to succeed there too.
  const ResultCode filled = meshes->fillMesh(kSquareMesh, 12);
  EXPECT_EQ(S_OK, device->endDraw());
  DRAWLITH_SKIP_UNDER_WINE("Wine's meshes take no triangles (ID2D1Mesh::Open is a stub)");
  EXPECT_EQ(S_OK, filled);
  // The square is 20 x 20, which makes 400 pixels. The same number over the whole surface shows
  // that nothing was drawn outside it, and that the shared diagonal left no gap.
  EXPECT_EQ(400, surface.count(kRed, 10, 10, 30, 30));
  EXPECT_EQ(400, surface.count(kRed));
}

TEST_F(D2DExtensionsTest, OneTimePathIsBuiltAndDrawnOrCancelled) {
  struct Square {
    // The context carries the answer to return. The figure is complete in both cases, so when it
    // is cancelled the return value alone keeps it from being drawn.
    static bool build(void* context, IGraphicsPathAccessor* sink) {
      const bool* proceed = static_cast<const bool*>(context);
      sink->beginFigure(Point{0, 0}, true);
      sink->addLine(Point{10, 0});
      sink->addLine(Point{10, 10});
      sink->addLine(Point{0, 10});
      sink->closeFigure(true);
      return *proceed;
    }
  };
  IPtr<IDrawDeviceOneTimePathDrawing> once = as<IDrawDeviceOneTimePathDrawing>();
  device->setBrushColor(kRed);
  bool proceed = false;
  OneTimePath record;
  record.drawMode = kDrawFill;
  record.context = &proceed;
  record.build = &Square::build;
  EXPECT_EQ(S_FALSE, once->drawOneTimePath(&record));
  EXPECT_EQ(0, recorded()->count("FillGeometry"));
  // The record holds the address of this flag, so changing it is enough and the same record can be
  // drawn again.
  proceed = true;
  EXPECT_EQ(S_OK, once->drawOneTimePath(&record));
  // The first drawing used the record's untouched matrix and lands at the origin; this one is
  // moved by 40. The two 10 x 10 squares give 100 pixels each, and the total of 200 leaves none
  // elsewhere.
  record.matrix = Transform{1, 0, 0, 1, 40, 40};
  EXPECT_EQ(S_OK, once->drawOneTimePath(&record));
  EXPECT_EQ(E_INVALIDARG, once->drawOneTimePath(nullptr));
  EXPECT_EQ(S_OK, device->endDraw());
  EXPECT_EQ(100, surface.count(kRed, 0, 0, 10, 10));
  EXPECT_EQ(100, surface.count(kRed, 40, 40, 50, 50));
  EXPECT_EQ(200, surface.count(kRed));
}

TEST_F(D2DExtensionsTest, InterpolationSwitchTakesOnlyItsTwoModes) {
  IPtr<IBitmap> tile = makeBitmap(4, 4, [](int, int) { return kRed; });
  IPtr<IBitmapInterpolationDrawing> interpolation = as<IBitmapInterpolationDrawing>();
  EXPECT_EQ(S_OK, interpolation->setInterpolationMode(0));
  device->drawBitmapStretched(tile.get(), Rect{0, 0, 16, 16}, 1.0);
  // Mode 2 is answered with S_OK, yet the drawing that follows is still nearest neighbour, as
  // after mode 0. Callers cannot tell from the result that no other mode was chosen.
  EXPECT_EQ(S_OK, interpolation->setInterpolationMode(2));
  device->drawBitmapStretched(tile.get(), Rect{0, 0, 16, 16}, 1.0);
  EXPECT_EQ(S_OK, interpolation->setInterpolationMode(1));
  device->drawBitmapStretched(tile.get(), Rect{0, 0, 16, 16}, 1.0);
  // One entry for each of the three draws, in order, so each entry can be matched to the mode set
  // just before it.
  ASSERT_EQ(3u, recorded()->bitmapInterpolations.size());
  EXPECT_EQ(D2D1_BITMAP_INTERPOLATION_MODE_NEAREST_NEIGHBOR, recorded()->bitmapInterpolations[0]);
  EXPECT_EQ(D2D1_BITMAP_INTERPOLATION_MODE_NEAREST_NEIGHBOR, recorded()->bitmapInterpolations[1]);
  EXPECT_EQ(D2D1_BITMAP_INTERPOLATION_MODE_LINEAR, recorded()->bitmapInterpolations[2]);
  EXPECT_EQ(S_OK, device->endDraw());
}

TEST_F(D2DExtensionsTest, ColourSpaceIsStoredAsGiven) {
  IPtr<IColorspace> space = as<IColorspace>();
  ColorSpaceDescriptor descriptor = 0;
  // Read before anything was set, so this is the value the device starts with.
  EXPECT_EQ(S_OK, space->getColorspace(&descriptor));
  EXPECT_EQ(0x01020202u, descriptor);
  const ColorSpaceDescriptor wide = 0x00090e09;
  EXPECT_EQ(S_OK, space->setColorspace(&wide));
  EXPECT_EQ(S_OK, space->getColorspace(&descriptor));
  EXPECT_EQ(wide, descriptor);
  EXPECT_EQ(E_INVALIDARG, space->getColorspace(nullptr));
  EXPECT_EQ(S_OK, device->endDraw());
}
