/*
 * Checks what the GDI and GDI+ factories answer to queries, how references to them and their
 * objects are counted, and how long GDI+ keeps running. Factories come either by name from
 * createGraphicsFactory2 or from the create() of their class. GDI+ is shared by the whole process,
 * so the test of its lifetime needs every factory made earlier to be gone. The last test follows
 * debug mode from a GDI factory to its listeners.
 */
#include "graphics/gdi/gdi_factory.h"
#include "graphics/gdiplus/gdiplus_factory.h"
#include "graphics/gdiplus/gdiplus_runtime.h"
#include "graphics/interfaces/debugfactory.h"
#include "graphics/interfaces/drawlith.h"

#include <gtest/gtest.h>

using namespace Malvor;
using namespace Malvor::Graphics;

namespace {

// Reads the count by adding a reference and dropping it again: release returns what is left.
int32 countOf(FUnknown* object) {
  object->addRef();
  return int32(object->release());
}

// A successful query adds a reference, which is released at once, so asking leaves the count as it
// was.
template <class I>
bool answers(FUnknown* object) {
  void* p = nullptr;
  if (object->queryInterface(fuidData(I::iid), &p) != S_OK) return false;
  static_cast<FUnknown*>(p)->release();
  return true;
}

}  // namespace

TEST(GdiFactories, QueryTablesAndOneReference) {
  for (const char* name : {"GDI", "GDI+"}) {
    SCOPED_TRACE(name);
    // The pointer comes back untyped, so the cast must name the interface that was asked for. It
    // carries one reference, which the test has to release itself.
    auto* factory = static_cast<IFactory2*>(createGraphicsFactory2(fuidData(IFactory2::iid), name));
    ASSERT_NE(nullptr, factory);
    EXPECT_EQ(1, countOf(factory));
    void* asFactory = nullptr;
    ASSERT_EQ(S_OK, factory->queryInterface(fuidData(IFactory::iid), &asFactory));
    EXPECT_EQ(static_cast<void*>(factory), asFactory);
    // Gives back the query's reference; otherwise the release at the end of the loop could not
    // reach 0.
    static_cast<IFactory*>(asFactory)->release();
    EXPECT_TRUE(answers<IFactoryWin>(factory));
    EXPECT_TRUE(answers<FUnknown>(factory));
    EXPECT_FALSE(answers<IFactoryDirect2D>(factory));
    EXPECT_EQ(std::string(name) == "GDI", answers<IDebugFactory>(factory));
    EXPECT_EQ(nullptr, factory->createGradient(0, nullptr, nullptr));
    EXPECT_EQ(nullptr, factory->createTextPath(L"x", nullptr));
    EXPECT_EQ(0u, factory->release());
  }
  // A known name with an interface that factory does not have gives no factory at all.
  EXPECT_EQ(nullptr, createGraphicsFactory2(fuidData(IFactoryDirect2D::iid), "GDI"));
}

TEST(GdiFactories, ClassNamesForObjectCast) {
  IPtr<IFactory2> gdi(GdiFactoryImpl::create());
  IPtr<IFactory2> gdiPlus(GdiPlusFactoryImpl::create());
  ASSERT_TRUE(gdi && gdiPlus);
  EXPECT_NE(nullptr, objectCast<GdiFactoryImpl>(gdi.get()));
  EXPECT_EQ(nullptr, objectCast<GdiPlusFactoryImpl>(gdi.get()));
  EXPECT_NE(nullptr, objectCast<GdiPlusFactoryImpl>(gdiPlus.get()));
}

TEST(GdiFactories, GdiPlusStaysStartedWhileAnyFactoryLives) {
  EXPECT_FALSE(gdiPlusRunning());
  // Several rounds show that GDI+ can be started again after it has been stopped.
  for (int round = 0; round < 3; ++round) {
    IPtr<IFactory2> gdi(GdiFactoryImpl::create());
    IPtr<IFactory2> gdiPlus(GdiPlusFactoryImpl::create());
    IPtr<IFactory2> secondGdi(GdiFactoryImpl::create());
    ASSERT_TRUE(gdi && gdiPlus && secondGdi);
    EXPECT_TRUE(gdiPlusRunning());
    secondGdi.reset();
    EXPECT_TRUE(gdiPlusRunning());
    // The first GDI factory still has its own embedded GDI+ factory.
    EXPECT_NE(nullptr, objectCast<GdiFactoryImpl>(gdi.get())->embeddedGdiPlusFactory());
    gdi.reset();
    EXPECT_TRUE(gdiPlusRunning());
    // The last factory alive, so its end stops GDI+.
    gdiPlus.reset();
    EXPECT_FALSE(gdiPlusRunning());
  }
}

TEST(GdiFactories, BitmapFactoryIsMadeOnceAndLent) {
  IPtr<IFactory2> factory(GdiPlusFactoryImpl::create());
  IBitmapFactory* first = factory->getBitmapFactory();
  ASSERT_NE(nullptr, first);
  EXPECT_EQ(first, factory->getBitmapFactory());
  // The only reference is the factory's own: callers get a borrowed pointer and must not release
  // it.
  EXPECT_EQ(1, countOf(first));
}

namespace {
// Records each mode it is told, so both the number of calls and their values can be compared.
class Listener : public FUnknownImpl::ImplementsImpl<QueryInterfaceEnd<RefCounted>, Directly<IDebugFactory>> {
 public:
  void setDebugMode(bool on) override { calls.push_back(on); }
  bool getDebugMode() override { return false; }
  void addListener(IDebugFactory*) override {}
  void removeListener(IDebugFactory*) override {}
  std::vector<bool> calls;
};
}  // namespace

TEST(GdiFactories, DebugModeReachesListenersInOrder) {
  IPtr<IFactory2> factory(GdiFactoryImpl::create());
  QueryPtr<IDebugFactory> debug(factory);
  ASSERT_TRUE(debug);
  IPtr<Listener> a(new Listener), b(new Listener);
  debug->addListener(a);
  debug->addListener(b);
  // Entered twice, so a hears each change twice until one entry is removed.
  debug->addListener(a);
  debug->setDebugMode(true);
  EXPECT_TRUE(debug->getDebugMode());
  EXPECT_EQ((std::vector<bool>{true, true}), a->calls);
  EXPECT_EQ((std::vector<bool>{true}), b->calls);
  debug->removeListener(a);  // only the first entry of a goes
  debug->setDebugMode(false);
  EXPECT_FALSE(debug->getDebugMode());
  EXPECT_EQ((std::vector<bool>{true, true, false}), a->calls);
  EXPECT_EQ((std::vector<bool>{true, false}), b->calls);
  debug->removeListener(a);
  debug->removeListener(b);
  debug->removeListener(b);  // nothing left to remove
  debug->setDebugMode(false);
  EXPECT_EQ(3u, a->calls.size());
  // Listeners are kept as plain pointers, so one must be removed before it is destroyed.
  EXPECT_EQ(1, countOf(a.get()));  // no reference was ever taken
}
