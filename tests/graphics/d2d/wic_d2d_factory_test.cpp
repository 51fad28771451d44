// The Direct2D factory hands out the WIC bitmap factory, and its
// destruction makes bitmaps drop their copies for its device.
#include "graphics/d2d/d2d_factory.h"
#include "graphics/d2d/d2d_native_interfaces.h"
#include "graphics/interfaces/bitmapfactory.h"
#include "graphics/interfaces/drawlith.h"

#include <gtest/gtest.h>
#include <wrl/client.h>

#include <thread>

using namespace Malvor;
using namespace Malvor::Graphics;
using Microsoft::WRL::ComPtr;

namespace {

// Asking for IFactory2::iid is what makes the static_cast valid. The caller owns the reference and
// gives it back with release().
IFactory2* makeFactory(const char* name) {
  return static_cast<IFactory2*>(createGraphicsFactory2(fuidData(IFactory2::iid), name));
}

TEST(WICD2DFactory, BothDirect2DBackEndsHandOutOneWICBitmapFactory) {
  for (const char* name : {"D2D", "DComp"}) {
    IFactory2* factory = makeFactory(name);
    ASSERT_NE(factory, nullptr) << name;
    IBitmapFactory* bitmaps = nullptr;
    // Both threads ask at once, so the first request may come from either; the join must come
    // before `bitmaps` is read.
    std::thread other([&] { bitmaps = factory->getBitmapFactory(); });
    IBitmapFactory* mine = factory->getBitmapFactory();
    other.join();
    ASSERT_NE(mine, nullptr) << name;
    EXPECT_EQ(mine, bitmaps) << name;
    EXPECT_TRUE(QueryPtr<IBitmapFactoryWin2>(mine)) << name;
    IPtr<IBitmap> bitmap(mine->createBitmap({4, 4}));
    EXPECT_TRUE(QueryPtr<ID2DBitmap>(bitmap)) << name;
    // The bitmap is still alive here, so a count of 0 also shows that it holds no reference to the
    // factory.
    EXPECT_EQ(factory->release(), 0u) << name;
  }
}

TEST(WICD2DFactory, DestroyingTheFactoryDropsTheCopiesForItsDevice) {
  IFactory2* factory = makeFactory("D2D");
  ASSERT_NE(factory, nullptr);
  GpuContext* context = static_cast<D2DFactory*>(factory)->gpuContext();
  ASSERT_NE(context, nullptr);
  ComPtr<ID2D1Device> device(context->d2dDevice());
  ComPtr<ID2D1DeviceContext> target;
  ASSERT_HRESULT_SUCCEEDED(device->CreateDeviceContext(D2D1_DEVICE_CONTEXT_OPTIONS_NONE, &target));
  QueryPtr<ID2DBitmap> bitmap(IPtr<IBitmap>(factory->getBitmapFactory()->createBitmap({4, 4})));
  ASSERT_TRUE(bitmap);
  // The ComPtr adds a reference of its own, which keeps the copy alive after the bitmap lets go
  // and lets the final Reset() tell whether anyone else still holds it.
  ComPtr<ID2D1Bitmap> copy(bitmap->getD2DBitmap(target.Get(), device.Get()));
  ASSERT_TRUE(copy);
  EXPECT_EQ(factory->release(), 0u);
  // The bitmap outlives the factory but no longer holds its copy.
  EXPECT_EQ(copy.Reset(), 0u);
  bitmap.reset();
}

}  // namespace
