/*
 * Checks the factory that createGraphicsFactory2 makes for the name "D2D": the interfaces it
 * answers, its reference counts, its GPU context and the arguments it refuses. One table of
 * interface ids drives both the queryInterface test and the entry point test, so the two ways to
 * an interface are held to the same answers. The tests share nothing but that constant table; they
 * make their own factories and release them. Where a member lies outside IFactory2 they cast down
 * to D2DFactory.
 */
#include "graphics/d2d/d2d_factory.h"

#include "graphics/interfaces/drawlith.h"
#include "tests/support/vtable_call.h"

#include <gtest/gtest.h>

#include <objbase.h>

#include <thread>

using namespace Malvor;
using namespace Malvor::Graphics;

namespace {

// One row of the query table. The name serves the failure messages, and answered tells a supported
// id from one that must give E_NOINTERFACE.
struct Answer {
  const char* name;
  const uint8* iid;
  bool answered;
};

// What a "D2D" factory answers, in its query order.
const Answer kD2DQueries[] = {
    {"IFactory2", fuidData(IFactory2::iid), true},
    {"FUnknown", fuidData(FUnknown::iid), true},
    {"IFactoryWin", fuidData(IFactoryWin::iid), true},
    {"IFactoryDirect2D", fuidData(IFactoryDirect2D::iid), true},
    {"IFactoryDirect2DExt", fuidData(IFactoryDirect2DExt::iid), true},
    {"IFactoryDirectComposition", fuidData(IFactoryDirectComposition::iid), true},
    {"IFactoryDirect2DTextures", fuidData(IFactoryDirect2DTextures::iid), true},
    {"IColorManagement", fuidData(IColorManagement::iid), true},
    {"IFactory", fuidData(IFactory::iid), true},
    {"IFactoryDirectCompositionSwapChain", fuidData(IFactoryDirectCompositionSwapChain::iid), false},
};

// The entry point returns a void pointer to the interface asked for, so the id and the cast have
// to name the same type. The caller owns the one reference.
IFactory2* makeD2D() { return static_cast<IFactory2*>(createGraphicsFactory2(fuidData(IFactory2::iid), "D2D")); }

}  // namespace

TEST(D2DFactory, AnswersItsQueryTable) {
  IFactory2* factory = makeD2D();
  ASSERT_NE(nullptr, factory);
  for (const Answer& a : kD2DQueries) {
    // Starts as a non-null dummy, so a refused query that left the pointer alone would be noticed.
    void* part = reinterpret_cast<void*>(1);
    ResultCode result = factory->queryInterface(a.iid, &part);
    if (a.answered) {
      EXPECT_EQ(S_OK, result) << a.name;
      EXPECT_NE(nullptr, part) << a.name;
      // Gives back the reference the query added. Without it the factory's final release could not
      // return 0.
      if (part) static_cast<FUnknown*>(part)->release();
    } else {
      EXPECT_EQ(E_NOINTERFACE, result) << a.name;
      EXPECT_EQ(nullptr, part) << a.name;  // the out-pointer is cleared
    }
  }
  EXPECT_EQ(E_INVALIDARG, factory->queryInterface(fuidData(IFactoryWin::iid), nullptr));
  EXPECT_EQ(0u, factory->release());
}

// COM identity: asking for FUnknown has to give one fixed address per object, and here IFactory
// and IFactory2 share it. The comparison goes through void pointers so that no cast can adjust the
// address.
TEST(D2DFactory, IFactoryIFactory2AndFUnknownGiveTheSamePart) {
  IFactory2* factory = makeD2D();
  ASSERT_NE(nullptr, factory);
  for (const uint8* iid : {fuidData(IFactory::iid), fuidData(IFactory2::iid), fuidData(FUnknown::iid)}) {
    void* part = nullptr;
    ASSERT_EQ(S_OK, factory->queryInterface(iid, &part));
    EXPECT_EQ(static_cast<void*>(factory), part);
    static_cast<FUnknown*>(part)->release();
  }
  EXPECT_EQ(0u, factory->release());
}

TEST(D2DFactory, EveryInterfaceFromTheEntryPointHoldsTheOnlyReference) {
  for (const Answer& a : kD2DQueries) {
    void* part = createGraphicsFactory2(a.iid, "D2D");
    EXPECT_EQ(a.answered, part != nullptr) << a.name;
    if (!part) continue;
    // Through the slots, as a host calls them: addRef 1 -> 2, release twice.
    EXPECT_EQ(2u, TestSupport::callSlot<uint32>(part, 1)) << a.name;
    EXPECT_EQ(1u, TestSupport::callSlot<uint32>(part, 2)) << a.name;
    EXPECT_EQ(0u, TestSupport::callSlot<uint32>(part, 2)) << a.name;
  }
}

TEST(D2DFactory, OwnsAWorkingGpuContext) {
  IFactory2* factory = makeD2D();
  ASSERT_NE(nullptr, factory);
  // The context is borrowed from the factory: it is not released here, and it is used only before
  // the factory goes.
  GpuContext* context = static_cast<D2DFactory*>(factory)->gpuContext();
  ASSERT_NE(nullptr, context);
  EXPECT_NE(nullptr, context->d2dDevice());
  EXPECT_NE(nullptr, context->dcompDesktopDevice());
  factory->release();
}

TEST(D2DFactory, TwoFactoriesShareNothing) {
  IFactory2* first = makeD2D();
  IFactory2* second = makeD2D();
  ASSERT_NE(nullptr, first);
  ASSERT_NE(nullptr, second);
  EXPECT_NE(first, second);
  // Both factories are alive while the devices are compared. If the first were released earlier,
  // its addresses could be reused and the check would mean nothing.
  GpuContext* a = static_cast<D2DFactory*>(first)->gpuContext();
  GpuContext* b = static_cast<D2DFactory*>(second)->gpuContext();
  ASSERT_NE(nullptr, a);
  ASSERT_NE(nullptr, b);
  EXPECT_NE(a->d3dDevice(), b->d3dDevice());
  first->release();
  second->release();
}

// The second call must return the object made by the first. The pointers are not released here,
// unlike those from queryInterface.
TEST(D2DFactory, LazyMembersAreTheSameOnEveryCall) {
  IFactory2* factory = makeD2D();
  ASSERT_NE(nullptr, factory);
  EXPECT_EQ(factory->getBitmapFactory(), factory->getBitmapFactory());
  EXPECT_EQ(factory->getFontCollection(), factory->getFontCollection());
  EXPECT_EQ(factory->getBitmapFilterFactory(), factory->getBitmapFilterFactory());
  EXPECT_EQ(factory->getDrawRecorderFactory(), factory->getDrawRecorderFactory());
  factory->release();
}

TEST(D2DFactory, CreationArgumentsThatCannotWorkGiveNull) {
  IFactory2* factory = makeD2D();
  ASSERT_NE(nullptr, factory);
  auto* win = static_cast<D2DFactory*>(factory);
  const Geometry::VRect<double> whole{0, 0, 0, 0};
  // A real window is passed, so the null result cannot be blamed on a bad handle. The calls below
  // are refused for their null argument.
  EXPECT_EQ(nullptr, win->createDrawDeviceHWND(GetDesktopWindow(), whole));  // never on the Direct2D back ends
  EXPECT_EQ(nullptr, win->createDrawDeviceHDC(nullptr, Geometry::VRect<double>{0, 0, 10, 10}, 0));
  EXPECT_EQ(nullptr, win->createWindowSwapChain(nullptr));
  EXPECT_EQ(nullptr, win->createDirectCompositionSurface(nullptr));
  EXPECT_EQ(nullptr, win->createPrintControl(nullptr, Geometry::VSize<double>{100, 100}, Geometry::VSize<double>{96, 96}));
  factory->release();
}

// The COM mode belongs to a thread, so the test runs on one of its own and leaves the test
// runner's thread alone.
TEST(D2DFactory, HostThreadInTheMultiThreadedModeKeepsItsComState) {
  std::thread([] {
    ASSERT_EQ(S_OK, CoInitializeEx(nullptr, COINIT_MULTITHREADED));
    IFactory2* factory = makeD2D();
    EXPECT_NE(nullptr, factory);
    if (factory) factory->release();
    // S_FALSE means the thread is already initialized in this mode. S_OK would mean the factory
    // had undone the host's call, and RPC_E_CHANGED_MODE that it had switched the mode.
    EXPECT_EQ(S_FALSE, CoInitializeEx(nullptr, COINIT_MULTITHREADED));  // still once, still multi-threaded
    // Two calls, because an S_FALSE from CoInitializeEx has to be balanced just like an S_OK.
    CoUninitialize();
    CoUninitialize();
  }).join();
}
