// What presents a window lives by its own references: the platform swap
// chain goes with the window swap chain, a window takes a new swap chain
// after the old one went, and the factory may be released before or after
// the window swap chains, composition surfaces and composition swap chains it
// made. A composition window swap chain shows its new swap chain after a lost
// device.
#include "graphics/dcomp/window_composition_swap_chain.h"
#include "graphics/d2d/d2d_factory.h"
#include "graphics/dcomp/dirty_rect_lists.h"
#include "graphics/dcomp/window_swap_chain.h"
#include "graphics/interfaces/drawlith.h"
#include "graphics/interfaces/factory.h"
#include "graphics/interfaces/graphicstypes.h"
#include "graphics/interfaces/presentation.h"
#include "platform/dcomp/composition_hooks.h"
#include "platform/dcomp/composition_platform.h"
#include "tests/graphics/dcomp/filling_paint_callback.h"
#include "tests/support/allocation_failure_runs.h"
#include "tests/support/composition_control.h"
#include "tests/support/message_pump.h"

#include <gtest/gtest.h>

namespace Malvor {
namespace Graphics {
namespace {

using TestSupport::FillingCallback;

// Reads the platform swap chain a window swap chain presents with.
template <class Base>
class Exposed : public Base {
 public:
  using Base::Base;
  IDXGISwapChain1* platformSwapChain() { return this->swapChain.Get(); }
};


// The count an object has besides the one this call adds and takes back.
uint32 referencesOf(FUnknown* object) {
  object->addRef();
  return object->release();
}

HWND openWindow(DWORD exStyle) {
  return CreateWindowExW(exStyle, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 20, 20, 100, 80, nullptr, nullptr, nullptr,
                         nullptr);
}

IPtr<DirtyRectList> dirtyArea() {
  IPtr<DirtyRectList> dirty(new DirtyRectList);
  dirty->addRect({10, 10, 20, 20});
  return dirty;
}

class PresentationLifetimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    factory = IPtr<D2DFactory>(new D2DFactory);
    ASSERT_NE(nullptr, factory->gpuContext());
  }
  void TearDown() override {
    if (window) DestroyWindow(window);
  }

  IPtr<D2DFactory> factory;
  HWND window = nullptr;
  FillingCallback callback;
};

TEST_F(PresentationLifetimeTest, ThePlatformSwapChainGoesWithTheWindowSwapChain) {
  window = openWindow(0);
  ASSERT_NE(nullptr, window);
  for (int round = 0; round < 2; ++round) {
    IPtr<Exposed<SwapChain>> chain(new Exposed<SwapChain>(factory->gpuContext(), window, nullptr));
    ASSERT_TRUE(chain->updateBuffers()) << "round " << round;
    IDXGISwapChain1* platform = chain->platformSwapChain();
    ASSERT_NE(nullptr, platform);
    platform->AddRef();
    chain.reset();
    EXPECT_EQ(0u, platform->Release()) << "round " << round;
  }
}

TEST_F(PresentationLifetimeTest, ThePlatformSwapChainGoesWithTheCompositionWindowSwapChain) {
  window = openWindow(WS_EX_NOREDIRECTIONBITMAP);
  ASSERT_NE(nullptr, window);
  IPtr<Exposed<CompositionSwapChain>> chain(
      new Exposed<CompositionSwapChain>(factory->gpuContext(), window, nullptr));
  ASSERT_TRUE(chain->updateBuffers());
  IDXGISwapChain1* platform = chain->platformSwapChain();
  ASSERT_NE(nullptr, platform);
  platform->AddRef();
  chain.reset();
  EXPECT_EQ(0u, platform->Release());
}

TEST_F(PresentationLifetimeTest, AWindowTakesANewSwapChainAfterTheOldOneWent) {
  window = openWindow(0);
  ASSERT_NE(nullptr, window);
  IPtr<IWindowSwapChain> first(factory->createWindowSwapChain(window));
  ASSERT_TRUE(first);
  EXPECT_EQ(S_OK, first->draw(&callback, dirtyArea().get()));
  first.reset();
  IPtr<IWindowSwapChain> second(factory->createWindowSwapChain(window));
  ASSERT_TRUE(second);
  EXPECT_EQ(S_OK, second->draw(&callback, dirtyArea().get()));
}

// Each presentation object a factory makes, released before and after the
// factory.
enum class Presenter { kWindowSwapChain, kCompositionWindowSwapChain, kCompositionSurface, kCompositionSwapChain };

struct ReleaseOrderCase {
  Presenter presenter;
  bool factoryFirst;
};

class PresentationReleaseOrderTest : public ::testing::TestWithParam<ReleaseOrderCase> {
 protected:
  void TearDown() override {
    if (window) DestroyWindow(window);
  }
  HWND window = nullptr;
  FillingCallback callback;
};

// Draws with the presenter; S_OK or S_FALSE (a presenter whose drawing the
// platform cannot finish) both mean it still reached its devices.
void drawWith(Presenter kind, FUnknown* presenter, FillingCallback& callback) {
  switch (kind) {
    case Presenter::kWindowSwapChain:
    case Presenter::kCompositionWindowSwapChain: {
      auto* chain = static_cast<IWindowSwapChain*>(presenter);
      chain->update();
      EXPECT_EQ(S_OK, chain->draw(&callback, dirtyArea().get()));
      break;
    }
    case Presenter::kCompositionSurface: {
      auto* surface = static_cast<IDirectCompositionSurface*>(presenter);
      DirectCompositionSurfaceDrawContext* record = surface->beginDraw();
      ASSERT_NE(nullptr, record);
      record->drawDevice->setBrushColor(0xff00ff00);
      record->drawDevice->drawRect({0, 0, 10, 10}, kDrawFill);
      EXPECT_EQ(S_OK, surface->endDraw(record));
      EXPECT_EQ(S_OK, surface->commit(record));
      break;
    }
    case Presenter::kCompositionSwapChain: {
      auto* chain = static_cast<IDirectCompositionSwapChain*>(presenter);
      EXPECT_EQ(S_OK, chain->setOpacity(0.5f, 0));
      EXPECT_EQ(S_OK, chain->commit());
      break;
    }
  }
}

TEST_P(PresentationReleaseOrderTest, ThePresenterKeepsTheFactoryAlive) {
  const ReleaseOrderCase c = GetParam();
  const bool composed = c.presenter != Presenter::kWindowSwapChain;
  window = openWindow(composed ? WS_EX_NOREDIRECTIONBITMAP : 0);
  ASSERT_NE(nullptr, window);
  IPtr<IFactory2> factory(static_cast<IFactory2*>(createGraphicsFactory2(fuidData(IFactory2::iid), "DComp")));
  ASSERT_TRUE(factory);

  IPtr<FUnknown> presenter;
  IPtr<FUnknown> child;
  switch (c.presenter) {
    case Presenter::kWindowSwapChain:
    case Presenter::kCompositionWindowSwapChain:
      presenter = IPtr<FUnknown>(QueryPtr<IFactoryDirect2D>(factory.get())->createWindowSwapChain(window));
      break;
    case Presenter::kCompositionSurface:
      presenter =
          IPtr<FUnknown>(QueryPtr<IFactoryDirectComposition>(factory.get())->createDirectCompositionSurface(window));
      break;
    case Presenter::kCompositionSwapChain: {
      QueryPtr<IFactoryDirectCompositionSwapChain> composition(factory.get());
      ASSERT_TRUE(composition);
      IDirectCompositionSwapChain* root = composition->createCompositionSwapChain(window);
      presenter = IPtr<FUnknown>(root);
      if (root) child = IPtr<FUnknown>(composition->createChildCompositionSwapChain(root));
      break;
    }
  }
  ASSERT_TRUE(presenter);
  // The host's reference and the presenter's (and the child's).
  EXPECT_EQ(child ? 3u : 2u, referencesOf(factory.get()));

  if (c.factoryFirst) {
    factory.reset();
    drawWith(c.presenter, presenter.get(), callback);
    child.reset();
    presenter.reset();
  } else {
    drawWith(c.presenter, presenter.get(), callback);
    child.reset();
    presenter.reset();
    EXPECT_EQ(1u, referencesOf(factory.get()));
    factory.reset();
  }
}

INSTANTIATE_TEST_SUITE_P(
    EveryPresenterInBothOrders, PresentationReleaseOrderTest,
    ::testing::Values(ReleaseOrderCase{Presenter::kWindowSwapChain, true},
                      ReleaseOrderCase{Presenter::kWindowSwapChain, false},
                      ReleaseOrderCase{Presenter::kCompositionWindowSwapChain, true},
                      ReleaseOrderCase{Presenter::kCompositionWindowSwapChain, false},
                      ReleaseOrderCase{Presenter::kCompositionSurface, true},
                      ReleaseOrderCase{Presenter::kCompositionSurface, false},
                      ReleaseOrderCase{Presenter::kCompositionSwapChain, true},
                      ReleaseOrderCase{Presenter::kCompositionSwapChain, false}));

// A composition window swap chain after a lost device: the new swap chain is
// what the window shows.
TEST_F(PresentationLifetimeTest, ACompositionWindowSwapChainShowsItsNewSwapChainAfterALostDevice) {
  window = openWindow(WS_EX_NOREDIRECTIONBITMAP);
  ASSERT_NE(nullptr, window);
  if (!Platform::isCompositionStandIn(factory->gpuContext()->dcompDevice()))
    GTEST_SKIP() << "the system composes this window: its commits cannot be made to fail";
  IPtr<Exposed<CompositionSwapChain>> chain(
      new Exposed<CompositionSwapChain>(factory->gpuContext(), window, nullptr));
  ASSERT_TRUE(chain->updateBuffers());
  ASSERT_EQ(S_OK, chain->update());
  ASSERT_EQ(S_OK, chain->draw(&callback, dirtyArea().get()));
  Platform::ComposedFrame frame;
  ASSERT_TRUE(Platform::readComposedFrame(window, frame));
  EXPECT_EQ(0xffff0000u, frame.at(50, 40));

  // The commit reports the device as removed: the swap chain is made anew,
  // and the visual must show the new one.
  TestSupport::failNextCompositionCommit(DXGI_ERROR_DEVICE_REMOVED);
  EXPECT_EQ(S_FALSE, chain->draw(&callback, dirtyArea().get()));

  callback.color = 0xff0000ff;
  ASSERT_EQ(S_OK, chain->draw(&callback, dirtyArea().get()));
  ASSERT_TRUE(Platform::readComposedFrame(window, frame));
  EXPECT_EQ(0xff0000ffu, frame.at(50, 40));
  EXPECT_EQ(0xff0000ffu, frame.at(15, 15));
}

TEST_F(PresentationLifetimeTest, CompositionSwapChainsOutOfMemoryGiveNullOrAFailure) {
  window = openWindow(WS_EX_NOREDIRECTIONBITMAP);
  ASSERT_NE(nullptr, window);
  IPtr<IFactory2> dcomp(static_cast<IFactory2*>(createGraphicsFactory2(fuidData(IFactory2::iid), "DComp")));
  QueryPtr<IFactoryDirectCompositionSwapChain> composition(dcomp.get());
  ASSERT_TRUE(composition);
  // The composition factory is made once, with memory there.
  IPtr<IDirectCompositionSwapChain> first(composition->createCompositionSwapChain(window));
  ASSERT_TRUE(first);
  first.reset();
  EXPECT_GT(TestSupport::runWithEachAllocationFailing([&] {
              IPtr<IDirectCompositionSwapChain> root(composition->createCompositionSwapChain(window));
              if (!root) return false;
              IPtr<IDirectCompositionSwapChain> child(composition->createChildCompositionSwapChain(root.get()));
              if (!child) return false;
              return child->setOpacity(0.5f, 0) == S_OK && root->commit() == S_OK;
            }),
            0);
}

}  // namespace
}  // namespace Graphics
}  // namespace Malvor
