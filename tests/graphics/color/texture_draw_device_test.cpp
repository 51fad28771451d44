/*
 * Exercises a draw device that renders through Direct2D into a Direct3D 11 texture, checking
 * result codes, pixels, release callbacks and reference counts. A typical test opens a pass with
 * beginDraw, draws through the device's IDrawDevice or IDrawDeviceTextureV2, and closes the pass
 * with endDraw, which can also copy the result into a texture the CPU can lock. A pass and a lock
 * of the Direct3D context exclude each other, and several tests probe that state from both sides.
 * Small texture classes written here supply sources that the back end did not make.
 */
#include "graphics/color/texture_dxgi_bitmap_impl.h"
#include "graphics/d2d/d2d_texture_draw_device.h"
#include "graphics/interfaces/drawdevice.h"
#include "graphics/interfaces/graphicstypes.h"

#include "tests/graphics/color/texture_fixture.h"
#include "tests/support/allocation_failure_runs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <limits>
#include <thread>

using namespace Malvor;
using namespace Malvor::Graphics;
using namespace Malvor::TestSupport;
using ITexture = IDrawDeviceTextureV2::ITexture;
using ITexture2 = IDrawDeviceTextureV2::ITexture2;

namespace {

// The device, its readable copies and the targets passed to beginDraw share this size, so a pixel
// has the same coordinates in all of them.
constexpr int32 kWidth = 32;
constexpr int32 kHeight = 16;

// Adds a fresh draw device to the Direct3D and Direct2D objects of TextureTest. gtest builds a new
// fixture for each test, so a test may reset drawDevice in any state.
class TextureDrawDeviceTest : public TextureTest {
 protected:
  void SetUp() override {
    TextureTest::SetUp();
    // A fatal failure in the base only returns from the base SetUp. Without this check the code
    // below would go on with devices that may not exist.
    if (HasFatalFailure()) return;
    Geometry::VSize<int32> size{kWidth, kHeight};
    // Format 3 is one that a draw device accepts, and pixel() counts on its four bytes per pixel.
    drawDevice =
        IPtr<ID2DTextureDrawDevice>(D2DTextureDrawDevice::create(d2dDevice.Get(), device.Get(), &size, 3, false));
    // A fatal failure in SetUp makes gtest skip the test body, so the tests use drawDevice without
    // checking it.
    ASSERT_TRUE(drawDevice);
  }

  // The B8G8R8A8 pixel (x, y) of a readable texture, as 0xAARRGGBB.
  static uint32 pixel(ITexture* readable, int32 x, int32 y) {
    // One record and a read lock: the texture must have a single plane and have been made with
    // kTextureCpuRead.
    PlaneData plane;
    // None of the expected colours equals 0xDEADBEEF, so a failed lock shows up as a failed
    // comparison.
    if (readable->lock(&plane, 1, false) != S_OK) return 0xDEADBEEF;
    uint32 value;
    // Rows are rowPitch bytes apart, which can be more than width * 4: pixel (6, 6) starts at 6 *
    // rowPitch + 24. Read as a little-endian number, the bytes B, G, R, A become 0xAARRGGBB.
    std::memcpy(&value, plane.data + size_t(y) * plane.rowPitch + size_t(x) * 4, 4);
    readable->unlock();
    return value;
  }

  // Makes an empty texture that endDraw can copy into and pixel() can lock; despite the name,
  // nothing is copied here.
  IPtr<ITexture> readableCopy() {
    Geometry::VSize<int32> size{kWidth, kHeight};
    return IPtr<ITexture>(drawDevice->createTexture(&size, kTextureCpuRead));
  }

  // Some tests reset it in mid-pass or while locked, to see what its destruction leaves behind.
  IPtr<ID2DTextureDrawDevice> drawDevice;
};

// A texture of this test's own that no back end made.
class ForeignTexture : public FUnknownImpl::ImplementsImpl<QueryInterfaceEnd<RefCounted>, Directly<ITexture>> {
 public:
  // Sets the format alone, so a test can pair a good or bad format code with a texture the back
  // end does not know.
  explicit ForeignTexture(uint32 format) { description.format = format; }
  ResultCode reservedSlot3() override { return E_NOTIMPL; }
  ResultCode reservedSlot4() override { return E_NOTIMPL; }
  ResultCode getDescription(TextureDescription* out) override {
    *out = description;
    return S_OK;
  }
  uint16 getPlaneCount() override { return 1; }
  // With no lock and no interface beyond ITexture, there is no way to reach any pixels. The tests
  // expect E_INVALIDARG for it both as a target and as a source.
  ResultCode lock(PlaneData*, int32, bool) override { return E_NOTIMPL; }
  ResultCode unlock() override { return E_NOTIMPL; }
  TextureDescription description;
};

// Counts the release callbacks of drawTexture.
struct ReleaseLog {
  // Read it after endDraw: the callbacks of a pass come when the pass ends, not when drawTexture
  // returns.
  int calls = 0;
  // The texture reported last, kept for comparing addresses; it holds no reference.
  ITexture* texture = nullptr;
  // drawTexture takes a plain function pointer, so the log travels as userData and has to outlive
  // the endDraw that fires the callback.
  static void callback(ITexture* texture, void* userData) {
    auto* log = static_cast<ReleaseLog*>(userData);
    ++log->calls;
    log->texture = texture;
  }
};

// A texture that offers only a Direct2D image source.
class ImageSourceTexture
    : public FUnknownImpl::ImplementsImpl<QueryInterfaceEnd<RefCounted>, Directly<ITexture, ID2DDXGIImageSource>> {
 public:
  ResultCode reservedSlot3() override { return E_NOTIMPL; }
  ResultCode reservedSlot4() override { return E_NOTIMPL; }
  ResultCode getDescription(TextureDescription* out) override {
    *out = TextureDescription{};
    // Together with the two planes below this looks like a video texture, but ID2DDXGIBitmap is
    // not offered, so a draw has nothing to use but the image source.
    out->format = 6;
    return S_OK;
  }
  uint16 getPlaneCount() override { return 2; }
  ResultCode lock(PlaneData*, int32, bool) override { return E_NOTIMPL; }
  ResultCode unlock() override { return E_NOTIMPL; }
  // Counts the request and hands out nothing, so the draw fails whether or not the context can use
  // image sources.
  ID2D1ImageSource* getImageSource(ID2D1DeviceContext2* context) override {
    ++asked;
    return nullptr;
  }
  int asked = 0;
};

}  // namespace

TEST_F(TextureDrawDeviceTest, WithoutImageSourcesAnImageSourceTextureCannotBeDrawn) {
  ASSERT_EQ(S_OK, drawDevice->beginDraw(nullptr));
  IPtr<IDrawDeviceTextureV2> textures = QueryPtr<IDrawDeviceTextureV2>(drawDevice->getDrawDevice());
  ImageSourceTexture texture;
  ReleaseLog log;
  EXPECT_EQ(E_NOINTERFACE,
            textures->drawTexture(&texture, {0, 0, 4, 4}, {0, 0, 4, 4}, 1.0, ReleaseLog::callback, &log));
  ASSERT_EQ(S_OK, drawDevice->endDraw(nullptr));
  // E_NOINTERFACE means the pass never took up the draw, so endDraw owes no callback. Draws
  // refused for their numbers behave differently, see
  // NumbersNoFloatHoldsDrawNothingButStillCallBack.
  EXPECT_EQ(0, log.calls);
  Microsoft::WRL::ComPtr<ID2D1DeviceContext2> thirdGeneration;
  // getImageSource needs an ID2D1DeviceContext2. Where the context has no such interface the
  // texture must not even have been asked; where it has, the count is left open.
  if (FAILED(d2dContext.As(&thirdGeneration))) EXPECT_EQ(0, texture.asked);
}

TEST_F(TextureDrawDeviceTest, OnlyRgbFormatsMakeADevice) {
  Geometry::VSize<int32> size{8, 8};
  for (uint32 format : {3u, 15u, 16u}) {
    IPtr<ID2DTextureDrawDevice> made(D2DTextureDrawDevice::create(d2dDevice.Get(), device.Get(), &size, format, true));
    ASSERT_TRUE(made) << format;
    EXPECT_NE(nullptr, made->getDrawDevice());
  }
  // Textures can be created in formats 6, 10 and 14, so this refusal is the draw device's own; 0
  // is refused by texture creation too.
  for (uint32 format : {6u, 10u, 14u, 0u})
    EXPECT_EQ(nullptr, D2DTextureDrawDevice::create(d2dDevice.Get(), device.Get(), &size, format, false)) << format;
  EXPECT_EQ(nullptr, D2DTextureDrawDevice::create(d2dDevice.Get(), nullptr, &size, 3, false));
}

TEST_F(TextureDrawDeviceTest, PassesAndLocksAnswerByState) {
  // S_FALSE answers a call that does not fit the state, such as ending a pass or a lock that was
  // not begun.
  EXPECT_EQ(S_FALSE, drawDevice->endDraw(nullptr));
  EXPECT_EQ(S_FALSE, drawDevice->unlock());
  ASSERT_EQ(S_OK, drawDevice->beginDraw(nullptr));
  EXPECT_EQ(S_FALSE, drawDevice->beginDraw(nullptr));
  ID3D11DeviceContext* lent = nullptr;
  // Pass and lock exclude each other, with different answers: lock during a pass gives
  // E_NOINTERFACE, while beginDraw during a lock gives S_FALSE.
  EXPECT_EQ(E_NOINTERFACE, drawDevice->lock(&lent));
  EXPECT_EQ(S_OK, drawDevice->endDraw(nullptr));

  ASSERT_EQ(S_OK, drawDevice->lock(&lent));
  EXPECT_EQ(immediate.Get(), lent);
  // While the context is lent out the device hides its IDrawDevice, so callers have to expect null
  // here and fetch it again after unlock.
  EXPECT_EQ(nullptr, drawDevice->getDrawDevice());
  EXPECT_EQ(S_FALSE, drawDevice->beginDraw(nullptr));
  EXPECT_EQ(S_OK, drawDevice->unlock());
  EXPECT_NE(nullptr, drawDevice->getDrawDevice());
}

TEST_F(TextureDrawDeviceTest, DrawsIntoItsTextureAndCopiesIntoAReadableOne) {
  IPtr<ITexture> readable = readableCopy();
  ASSERT_TRUE(readable);
  ASSERT_EQ(S_OK, drawDevice->beginDraw(nullptr));
  IDrawDevice* drawing = drawDevice->getDrawDevice();
  // Brush colours have the same 0xAARRGGBB layout that pixel() returns, so the same constants
  // serve for drawing and checking.
  drawing->setBrushColor(0xFF0000FF);
  drawing->drawRect({0, 0, kWidth, kHeight}, kDrawFill);
  drawing->setBrushColor(0xFFFF0000);
  // Left, top, width, height: x and y run from 4 up to 12, so (6, 6) is inside while (1, 1) and
  // (13, 13) lie outside at opposite corners.
  drawing->drawRect({4, 4, 8, 8}, kDrawFill);
  // Closes the pass and copies the device's texture into readable, which is how the CPU gets to
  // see the pixels.
  ASSERT_EQ(S_OK, drawDevice->endDraw(readable.get()));
  EXPECT_EQ(0xFF0000FFu, pixel(readable.get(), 1, 1));
  EXPECT_EQ(0xFFFF0000u, pixel(readable.get(), 6, 6));
  EXPECT_EQ(0xFF0000FFu, pixel(readable.get(), 13, 13));
}

TEST_F(TextureDrawDeviceTest, TargetsMustBeGpuTexturesOfOnePlane) {
  // Each of these three fails for its own reason: the first has the right format but is not a GPU
  // texture, the second is a GPU texture with two planes, the third reports a good format but was
  // not made by the back end.
  IPtr<ITexture2> writable = makeTexture(3, kWidth, kHeight, kTextureCpuWrite);
  IPtr<ITexture2> video = makeTexture(6, kWidth, kHeight, kTextureGpu);
  ForeignTexture foreign(3);
  EXPECT_EQ(E_INVALIDARG, drawDevice->beginDraw(writable.get()));
  EXPECT_EQ(E_INVALIDARG, drawDevice->beginDraw(video.get()));
  EXPECT_EQ(E_INVALIDARG, drawDevice->beginDraw(&foreign));

  IPtr<ITexture2> target = makeTexture(3, kWidth, kHeight, kTextureGpu);
  // The refusals opened no pass, otherwise this call would answer S_FALSE.
  ASSERT_EQ(S_OK, drawDevice->beginDraw(target.get()));
  // The current target as copy target copies nothing.
  EXPECT_EQ(S_OK, drawDevice->endDraw(target.get()));
  ASSERT_EQ(S_OK, drawDevice->beginDraw(target.get()));
  // The error concerns the copy alone. The pass is over all the same, since beginDraw on an open
  // pass would answer S_FALSE.
  EXPECT_EQ(E_INVALIDARG, drawDevice->endDraw(video.get()));
  // Every way out hands the target back.
  ASSERT_EQ(S_OK, drawDevice->beginDraw(target.get()));
  EXPECT_EQ(S_OK, drawDevice->endDraw(nullptr));
}

TEST_F(TextureDrawDeviceTest, ADeviceDestroyedWhileLockedLeavesTheLock) {
  ID3D11DeviceContext* lent = nullptr;
  ASSERT_EQ(S_OK, drawDevice->lock(&lent));
  drawDevice.reset();
  Microsoft::WRL::ComPtr<ID3D10Multithread> multithread;
  // Enter and Leave on this interface work the critical section around the immediate context. Its
  // owner could enter it again, so only another thread can tell whether the destroyed device still
  // holds it.
  ASSERT_HRESULT_SUCCEEDED(immediate.As(&multithread));
  std::atomic<bool> entered{false};
  // Detached, because with the section still held Enter would block and a join would hang the test
  // run.
  std::thread([multithread, &entered] {
    multithread->Enter();
    entered = true;
    multithread->Leave();
  }).detach();
  // Waits at most 200 * 10 ms, two seconds, and stops at the first look after the thread got in.
  for (int i = 0; i < 200 && !entered; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(entered);
}

TEST_F(TextureDrawDeviceTest, ADeviceDestroyedWhileDrawingHandsItsTargetBack) {
  IPtr<ITexture2> target = makeTexture(3, kWidth, kHeight, kTextureGpu);
  ASSERT_EQ(S_OK, drawDevice->beginDraw(target.get()));
  // The destructor runs without an endDraw, so it has to end the pass and give back the target's
  // bitmap itself.
  drawDevice.reset();
  Geometry::VSize<int32> size{kWidth, kHeight};
  IPtr<ID2DTextureDrawDevice> next(D2DTextureDrawDevice::create(d2dDevice.Get(), device.Get(), &size, 3, false));
  ASSERT_TRUE(next);
  // A texture lends its bitmaps to one user at a time, so this succeeds only if the first device
  // returned them.
  EXPECT_EQ(S_OK, next->beginDraw(target.get()));
  EXPECT_EQ(S_OK, next->endDraw(nullptr));
}

TEST_F(TextureDrawDeviceTest, DrawsAnRgbTextureStretchedAndCallsBackAfterThePass) {
  IPtr<ITexture2> source = makeTexture(3, 4, 4, kTextureCpuWrite);
  PlaneBuffer red(0, 4, 4, 4);
  // Sets bytes 2 and 3 of each pixel, red and alpha in B, G, R, A order, which makes opaque red,
  // 0xFFFF0000.
  for (size_t i = 0; i < red.bytes.size(); i += 4) {
    red.bytes[i + 2] = 0xFF;
    red.bytes[i + 3] = 0xFF;
  }
  const int32 whole[4] = {0, 0, 4, 4};
  ASSERT_EQ(S_OK, source->writePlanes(&red.record, 1, whole));
  IPtr<ITexture> readable = readableCopy();

  ASSERT_EQ(S_OK, drawDevice->beginDraw(nullptr));
  IDrawDevice* drawing = drawDevice->getDrawDevice();
  IPtr<IDrawDeviceTextureV2> textures = QueryPtr<IDrawDeviceTextureV2>(drawing);
  ASSERT_TRUE(textures);
  drawing->setBrushColor(0xFF0000FF);
  drawing->drawRect({0, 0, kWidth, kHeight}, kDrawFill);
  ReleaseLog log;
  // The 4 x 4 source is stretched over x 8 to 24 and y 2 to 10. Of the pixels checked below, (12,
  // 6) and (22, 8) lie inside, (6, 6), (26, 6) and (12, 12) to the left, right and below.
  ASSERT_EQ(S_OK, textures->drawTexture(source.get(), {0, 0, 4, 4}, {8, 2, 16, 8}, 1.0, ReleaseLog::callback, &log));
  EXPECT_EQ(0, log.calls);
  // addRef returns the new count, so addRef followed by release reads it without changing it. The
  // pass needs its own reference because Direct2D may batch drawing until its EndDraw.
  EXPECT_EQ(3u, source->addRef());  // the test's, the pass's and this one
  source->release();
  ASSERT_EQ(S_OK, drawDevice->endDraw(readable.get()));
  EXPECT_EQ(1, log.calls);
  EXPECT_EQ(2u, source->addRef());  // the pass let go
  source->release();
  EXPECT_EQ(static_cast<ITexture*>(source.get()), log.texture);
  EXPECT_EQ(0xFFFF0000u, pixel(readable.get(), 12, 6));
  EXPECT_EQ(0xFFFF0000u, pixel(readable.get(), 22, 8));
  EXPECT_EQ(0xFF0000FFu, pixel(readable.get(), 6, 6));
  EXPECT_EQ(0xFF0000FFu, pixel(readable.get(), 26, 6));
  EXPECT_EQ(0xFF0000FFu, pixel(readable.get(), 12, 12));
  // The drawn texture can be written again after the pass.
  EXPECT_EQ(S_OK, source->writePlanes(&red.record, 1, whole));
}

TEST_F(TextureDrawDeviceTest, ATextureReleasedDuringThePassLivesUntilItsEnd) {
  IPtr<ITexture2> source = makeTexture(3, 4, 4, kTextureCpuWrite);
  PlaneBuffer red(0, 4, 4, 4);
  for (size_t i = 0; i < red.bytes.size(); i += 4) {
    red.bytes[i + 2] = 0xFF;
    red.bytes[i + 3] = 0xFF;
  }
  const int32 whole[4] = {0, 0, 4, 4};
  ASSERT_EQ(S_OK, source->writePlanes(&red.record, 1, whole));
  IPtr<ITexture> readable = readableCopy();
  ASSERT_EQ(S_OK, drawDevice->beginDraw(nullptr));
  IPtr<IDrawDeviceTextureV2> textures = QueryPtr<IDrawDeviceTextureV2>(drawDevice->getDrawDevice());
  ASSERT_EQ(S_OK, textures->drawTexture(source.get(), {0, 0, 4, 4}, {0, 0, 8, 8}, 1.0, nullptr, nullptr));
  // Gives up the test's reference while the draw is still pending; the pass's reference has to
  // carry the texture to endDraw.
  source.reset();
  ASSERT_EQ(S_OK, drawDevice->endDraw(readable.get()));
  EXPECT_EQ(0xFFFF0000u, pixel(readable.get(), 4, 4));
}

TEST_F(TextureDrawDeviceTest, ATextureDrawWhoseOwnSaveFailsLeavesTheCallersLevel) {
  IPtr<ITexture2> source = makeTexture(3, 4, 4, kTextureCpuWrite);
  ASSERT_EQ(S_OK, drawDevice->beginDraw(nullptr));
  IDrawDevice* drawing = drawDevice->getDrawDevice();
  IPtr<IDrawDeviceTextureV2> textures = QueryPtr<IDrawDeviceTextureV2>(drawing);
  QueryPtr<IDrawDeviceExt2> transforms(drawing);
  ASSERT_TRUE(textures && transforms);
  // Each allocation of the draw failing in turn, the draw's own save among
  // them: whatever the draw answers, the caller's level and transform stay.
  const int failedRuns = runWithEachAllocationFailing([&] {
    // If the failing allocation is this one, no level was pushed, so the run ends without a
    // restore.
    if (drawing->saveGlobalState() != S_OK) return false;
    // A pure offset of (5, 5), so a dx of 5 after the draw shows that the caller's transform is in
    // force again.
    drawing->concatTransformMatrix({1, 0, 0, 1, 5, 5});
    // The draw saves the state for itself. If that save failed and the draw restored all the same,
    // it would pop the caller's level: the offset would be lost and the first restore below would
    // answer S_FALSE.
    const ResultCode drawn = textures->drawTexture(source.get(), {0, 0, 4, 4}, {0, 0, 8, 8}, 1.0, nullptr, nullptr);
    Geometry::VTransform<double> now;
    transforms->getTransformMatrix(now);
    EXPECT_EQ(5.0, now.dx);
    EXPECT_EQ(S_OK, drawing->restoreGlobalState());     // the caller's level is still there
    EXPECT_EQ(S_FALSE, drawing->restoreGlobalState());  // and no other
    return drawn == S_OK;
  });
  // With no failed run, the loop would have shown nothing about a save that fails.
  EXPECT_GT(failedRuns, 0);
  ASSERT_EQ(S_OK, drawDevice->endDraw(nullptr));
}

TEST_F(TextureDrawDeviceTest, NumbersNoFloatHoldsDrawNothingButStillCallBack) {
  IPtr<ITexture2> source = makeTexture(3, 4, 4, kTextureCpuWrite);
  ASSERT_EQ(S_OK, drawDevice->beginDraw(nullptr));
  IDrawDevice* drawing = drawDevice->getDrawDevice();
  IPtr<IDrawDeviceTextureV2> textures = QueryPtr<IDrawDeviceTextureV2>(drawing);
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  ReleaseLog log;
  auto draw = [&](Geometry::VRect<double> from, Geometry::VRect<double> into, double alpha) {
    return textures->drawTexture(source.get(), from, into, alpha, ReleaseLog::callback, &log);
  };
  // Direct2D works in floats, whose largest finite value is about 3.4e38. NaN, infinity and 1e300
  // therefore have no usable float and are refused, whether in a rectangle or in alpha.
  EXPECT_EQ(E_INVALIDARG, draw({0, 0, 4, 4}, {nan, 0, 8, 8}, 1.0));
  EXPECT_EQ(E_INVALIDARG, draw({0, 0, inf, 4}, {0, 0, 8, 8}, 1.0));
  EXPECT_EQ(E_INVALIDARG, draw({0, 0, 4, 4}, {0, 0, 8, 8}, nan));
  EXPECT_EQ(E_INVALIDARG, draw({0, 0, 4, 4}, {1e300, 0, 8, 8}, 1.0));
  // The device draws on.
  EXPECT_EQ(S_OK, draw({0, 0, 4, 4}, {0, 0, 8, 8}, 1.0));
  ASSERT_EQ(S_OK, drawDevice->endDraw(nullptr));
  // Four refused draws and one good one: bad numbers do not cancel the callback, which still comes
  // at endDraw.
  EXPECT_EQ(5, log.calls);
}

TEST_F(TextureDrawDeviceTest, EmptyRectanglesDrawNothingButStillCallBack) {
  IPtr<ITexture2> source = makeTexture(3, 4, 4, kTextureCpuWrite);
  ASSERT_EQ(S_OK, drawDevice->beginDraw(nullptr));
  IPtr<IDrawDeviceTextureV2> textures = QueryPtr<IDrawDeviceTextureV2>(drawDevice->getDrawDevice());
  ReleaseLog log;
  // Zero width in the destination here, zero height in the source next. An empty draw is no error,
  // and its callback is owed like that of a visible one.
  EXPECT_EQ(S_OK, textures->drawTexture(source.get(), {0, 0, 4, 4}, {8, 2, 0, 8}, 1.0, ReleaseLog::callback, &log));
  EXPECT_EQ(S_OK, textures->drawTexture(source.get(), {0, 0, 4, 0}, {8, 2, 16, 8}, 1.0, ReleaseLog::callback, &log));
  ASSERT_EQ(S_OK, drawDevice->endDraw(nullptr));
  EXPECT_EQ(2, log.calls);
}

TEST_F(TextureDrawDeviceTest, DrawTextureRefusesTexturesItCannotDraw) {
  ASSERT_EQ(S_OK, drawDevice->beginDraw(nullptr));
  IPtr<IDrawDeviceTextureV2> textures = QueryPtr<IDrawDeviceTextureV2>(drawDevice->getDrawDevice());
  // Code 55 fails on the format itself, as it does in checkFormatSupport; the other texture has a
  // good format but no interface to draw from.
  ForeignTexture tooHigh(55);
  ForeignTexture foreign(3);
  ReleaseLog log;
  EXPECT_EQ(E_INVALIDARG, textures->drawTexture(&tooHigh, {0, 0, 4, 4}, {0, 0, 4, 4}, 1.0, ReleaseLog::callback, &log));
  EXPECT_EQ(E_INVALIDARG, textures->drawTexture(&foreign, {0, 0, 4, 4}, {0, 0, 4, 4}, 1.0, ReleaseLog::callback, &log));
  EXPECT_EQ(E_INVALIDARG, textures->drawTexture(nullptr, {0, 0, 4, 4}, {0, 0, 4, 4}, 1.0, nullptr, nullptr));
  // A texture lent to Direct2D elsewhere cannot be drawn.
  IPtr<ITexture2> busy = makeTexture(3, 4, 4, kTextureCpuWrite);
  PlaneData plane;
  // A texture locked for writing cannot lend its bitmap, so the draw ends in E_NOINTERFACE rather
  // than E_INVALIDARG.
  ASSERT_EQ(S_OK, busy->lock(&plane, 1, true));
  EXPECT_EQ(E_NOINTERFACE,
            textures->drawTexture(busy.get(), {0, 0, 4, 4}, {0, 0, 4, 4}, 1.0, ReleaseLog::callback, &log));
  busy->unlock();
  ASSERT_EQ(S_OK, drawDevice->endDraw(nullptr));
  // After these results a caller must not wait for the callback, not even at endDraw.
  EXPECT_EQ(0, log.calls);
}

TEST_F(TextureDrawDeviceTest, TheDrawDeviceChecksAndMakesTexturesOnItsGpu) {
  // No pass is needed: checking and making textures works on an idle device.
  IPtr<IDrawDeviceTextureV2> textures = QueryPtr<IDrawDeviceTextureV2>(drawDevice->getDrawDevice());
  TextureDescription description;
  // Width 17, height 9 and public code 9, which maps onto storage format 11.
  ASSERT_EQ(S_OK, textures->checkTextureFormat(17, 9, 9, 0, &description));
  EXPECT_EQ(11u, description.format);
  // The description is used again below, so a refused check has to leave it fit for createTexture.
  EXPECT_EQ(E_INVALIDARG, textures->checkTextureFormat(16, 16, 13, 0, &description));
  ITexture* made = nullptr;
  ASSERT_EQ(S_OK, textures->createTexture(&description, &made));
  IPtr<ITexture> texture(made);
  IPtr<ID2DDXGIBitmap> bitmaps = QueryPtr<ID2DDXGIBitmap>(texture.get());
  // This createTexture takes no usage; what it makes can be written by the CPU and so filled
  // before it is drawn.
  EXPECT_EQ(kTextureCpuWrite, bitmaps->getUsage());
}

TEST_F(TextureDrawDeviceTest, ADeviceWithoutDirect3DBehindItMakesNoTextures) {
  // The context has no target here, so there is no surface through which a Direct3D device could
  // be found; the next test sets one first.
  IPtr<IDrawDevice> onContext(D2DDrawDevice::createForRenderTarget(d2dContext.Get()));
  IPtr<IDrawDeviceTextureV2> textures = QueryPtr<IDrawDeviceTextureV2>(onContext.get());
  ASSERT_TRUE(textures);
  TextureDescription description;
  EXPECT_EQ(E_INVALIDARG, textures->checkTextureFormat(16, 16, 3, 0, &description));
  // A non-null start tells an output set to null from one left untouched.
  ITexture* made = reinterpret_cast<ITexture*>(1);
  EXPECT_EQ(E_INVALIDARG, textures->createTexture(&description, &made));
  EXPECT_EQ(nullptr, made);
}

TEST_F(TextureDrawDeviceTest, ADeviceOnADxgiSurfaceFindsItsDirect3DDevice) {
  IPtr<ITexture2> target = makeTexture(3, 8, 8, kTextureGpu);
  IPtr<ID2DDXGIBitmap> bitmaps = QueryPtr<ID2DDXGIBitmap>(target.get());
  ID2D1Bitmap1* bitmap = nullptr;
  ASSERT_EQ(1u, bitmaps->acquireD2DBitmaps(d2dContext.Get(), true, &bitmap, 1));
  // The bitmap lies on a Direct3D texture, which gives the draw device made next a way from its
  // target to the Direct3D device.
  d2dContext->SetTarget(bitmap);
  IPtr<IDrawDevice> onSurface(D2DDrawDevice::createForRenderTarget(d2dContext.Get()));
  IPtr<IDrawDeviceTextureV2> textures = QueryPtr<IDrawDeviceTextureV2>(onSurface.get());
  TextureDescription description;
  EXPECT_EQ(S_OK, textures->checkTextureFormat(16, 16, 3, 0, &description));
  ITexture* made = nullptr;
  EXPECT_EQ(S_OK, textures->createTexture(&description, &made));
  IPtr<ITexture> texture(made);
  EXPECT_TRUE(texture);
  // The order matters: first the draw device goes, then the context lets go of the bitmap, and
  // then the bitmap returns to its texture. S_OK confirms that it was still on loan until then.
  onSurface.reset();
  d2dContext->SetTarget(nullptr);
  EXPECT_EQ(S_OK, bitmaps->releaseD2DBitmaps());
}
