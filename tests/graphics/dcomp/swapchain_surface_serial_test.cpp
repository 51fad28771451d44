// The composition surface of a window: its begin, end and commit cycle and
// what it shows.
#include "graphics/d2d/d2d_factory.h"
#include "graphics/interfaces/drawdevice.h"
#include "graphics/interfaces/factory.h"
#include "graphics/interfaces/graphicstypes.h"
#include "graphics/interfaces/presentation.h"
#include "platform/dcomp/composition_hooks.h"
#include "platform/dcomp/composition_platform.h"
#include "tests/support/composition_control.h"

#include <gtest/gtest.h>

namespace Malvor {
namespace Graphics {
namespace {

// Gives each test a 90 by 70 window and its composition surface. The tests drive the surface
// through a strict cycle: beginDraw hands out a record, endDraw closes the drawing and commit
// shows it, each taking that same record.
class CompositionSurfaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    factory = IPtr<D2DFactory>(new D2DFactory);
    ASSERT_NE(nullptr, factory->gpuContext());
    window = CreateWindowExW(WS_EX_NOREDIRECTIONBITMAP, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 30, 30, 90, 70,
                             nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, window);
    surface = IPtr<IDirectCompositionSurface>(factory->createDirectCompositionSurface(window));
    // A skip here keeps the test body from running, but TearDown still runs and destroys the
    // window.
    if (!surface) GTEST_SKIP() << "no composition desktop device here";
  }
  void TearDown() override {
    surface.reset();
    if (window) DestroyWindow(window);
    factory.reset();
  }

  IPtr<D2DFactory> factory;
  HWND window = nullptr;
  IPtr<IDirectCompositionSurface> surface;
};

TEST_F(CompositionSurfaceTest, CyclesThroughBeginEndAndCommit) {
  DirectCompositionSurfaceDrawContext* record = surface->beginDraw();
  ASSERT_NE(nullptr, record);
  ASSERT_NE(nullptr, record->drawDevice);
  EXPECT_EQ(record->size.width, 90);
  EXPECT_EQ(record->size.height, 70);
  // Only one drawing may be open at a time, so a second beginDraw gives null and leaves the first
  // record usable.
  EXPECT_EQ(nullptr, surface->beginDraw());
  EXPECT_EQ(surface->commit(record), E_INVALIDARG);  // still drawing

  record->drawDevice->setBrushColor(0xff0000ff);
  record->drawDevice->drawRect({0, 0, 90, 70}, kDrawFill);
  EXPECT_EQ(surface->endDraw(record), S_OK);
  // endDraw takes the device out of the record, but the record itself must be kept, as commit
  // still needs it.
  EXPECT_EQ(record->drawDevice, nullptr);
  EXPECT_EQ(surface->endDraw(record), E_INVALIDARG);
  EXPECT_EQ(nullptr, surface->beginDraw());  // not committed yet
  // The size cannot change in the middle of a cycle; S_FALSE says that the request was not carried
  // out.
  EXPECT_EQ(surface->updateSize(), S_FALSE);

  // A record that beginDraw did not hand out is refused, and the refusal leaves the pending one
  // ready to commit.
  DirectCompositionSurfaceDrawContext other;
  EXPECT_EQ(surface->commit(&other), E_INVALIDARG);
  EXPECT_EQ(surface->commit(record), S_OK);

  Platform::ComposedFrame frame;
  // The commit ended the cycle, so a new drawing may begin. It is never committed, so the frame
  // read below still shows the blue one.
  EXPECT_NE(nullptr, surface->beginDraw());
  if (!Platform::readComposedFrame(window, frame)) GTEST_SKIP() << "the system composes this window";
  EXPECT_EQ(frame.at(45, 35), 0xff0000ffu);
}

TEST_F(CompositionSurfaceTest, EndDrawUnwindsTheClientsUnbalancedSaves) {
  DirectCompositionSurfaceDrawContext* record = surface->beginDraw();
  ASSERT_NE(nullptr, record);
  // Held past endDraw to see what the surface left pushed on it.
  IPtr<IDrawDevice> device = IPtr<IDrawDevice>::share(record->drawDevice);
  device->setBrushColor(0xff00ff00);
  device->drawRect({0, 0, 90, 70}, kDrawFill);
  // Leaves three saved states open on purpose. The clips start at 10, 11 and 12 and are 50 by 40,
  // so the red fill reaches (30, 30), while (80, 60) lies outside all of them and stays green.
  for (int level = 0; level < 3; ++level) {
    device->saveGlobalState();
    device->setClip({10.0 + level, 10.0 + level, 50, 40});
  }
  device->setBrushColor(0xffff0000);
  device->drawRect({0, 0, 90, 70}, kDrawFill);
  EXPECT_EQ(surface->endDraw(record), S_OK);
  // S_FALSE means there was no saved state to restore, so endDraw had already popped all three.
  EXPECT_EQ(device->restoreGlobalState(), S_FALSE);  // nothing of the client's left pushed
  EXPECT_EQ(surface->commit(record), S_OK);

  Platform::ComposedFrame frame;
  if (!Platform::readComposedFrame(window, frame)) GTEST_SKIP() << "the system composes this window";
  EXPECT_EQ(frame.at(30, 30), 0xffff0000u);
  EXPECT_EQ(frame.at(80, 60), 0xff00ff00u);
}

TEST_F(CompositionSurfaceTest, UpdateSizeFollowsTheClientArea) {
  EXPECT_EQ(surface->updateSize(), S_OK);
  // A pop-up without a border has a client area equal to its window size, so the next record must
  // be 120 by 50.
  SetWindowPos(window, nullptr, 0, 0, 120, 50, SWP_NOZORDER | SWP_NOMOVE);
  EXPECT_EQ(surface->updateSize(), S_OK);
  DirectCompositionSurfaceDrawContext* record = surface->beginDraw();
  ASSERT_NE(nullptr, record);
  EXPECT_EQ(record->size.width, 120);
  EXPECT_EQ(record->size.height, 50);
  EXPECT_EQ(surface->endDraw(record), S_OK);
}

TEST_F(CompositionSurfaceTest, AFailedCommitAnswersEFailAndTheSurfaceIsReadyAgain) {
  // Asks about the desktop device, the one a surface needs, and not the dcompDevice that the
  // window swap chain tests ask about.
  if (!Platform::isCompositionStandIn(factory->gpuContext()->dcompDesktopDevice()))
    GTEST_SKIP() << "the system serves composition here";
  DirectCompositionSurfaceDrawContext* record = surface->beginDraw();
  ASSERT_NE(nullptr, record);
  ASSERT_EQ(surface->endDraw(record), S_OK);
  TestSupport::failNextCompositionCommit(E_FAIL);
  // The surface passes the commit's error on, unlike a window swap chain's draw, which turns it
  // into S_FALSE. The cycle still ends, otherwise the beginDraw below would give null.
  EXPECT_EQ(surface->commit(record), E_FAIL);
  EXPECT_NE(nullptr, surface->beginDraw());
}

TEST(CompositionSurfaceCreation, NoWindowGivesNull) {
  IPtr<D2DFactory> factory(new D2DFactory);
  EXPECT_EQ(nullptr, factory->createDirectCompositionSurface(nullptr));
}

TEST_F(CompositionSurfaceTest, MakesCpuWritableTexturesOnItsDevice) {
  IPtr<IFactoryDirect2DTexture> textures = QueryPtr<IFactoryDirect2DTexture>(surface.get());
  ASSERT_TRUE(textures);
  TextureDescription description;
  // The check adjusts the request instead of refusing it: 33 by 17 is rounded down to even sizes,
  // 32 by 16, and format 7 comes back as 6. Format 12 has no such replacement and is refused.
  ASSERT_EQ(S_OK, textures->checkTextureFormat(33, 17, 7, 0, &description));
  EXPECT_EQ(32u, description.width);
  EXPECT_EQ(16u, description.height);
  EXPECT_EQ(6u, description.format);
  EXPECT_EQ(E_INVALIDARG, textures->checkTextureFormat(16, 16, 12, 0, &description));

  IDrawDeviceTextureV2::ITexture* made = nullptr;
  ASSERT_EQ(S_OK, textures->createTexture(&description, &made));
  // Takes over the reference that createTexture handed out, so made may be reused below without
  // losing the texture.
  IPtr<IDrawDeviceTextureV2::ITexture> texture(made);
  EXPECT_EQ(2, texture->getPlaneCount());
  PlaneData planes[2];
  EXPECT_EQ(S_OK, texture->lock(planes, 2, true));  // CPU-writable
  EXPECT_EQ(S_OK, texture->unlock());

  description.width = 31;  // odd 4:2:0 width
  // Creation is stricter than the check and does not round an odd width. made still held the first
  // texture's address, so the null below shows that a failure clears it.
  EXPECT_EQ(E_INVALIDARG, textures->createTexture(&description, &made));
  EXPECT_EQ(nullptr, made);
  EXPECT_EQ(E_INVALIDARG, textures->createTexture(nullptr, &made));
}

}  // namespace
}  // namespace Graphics
}  // namespace Malvor
