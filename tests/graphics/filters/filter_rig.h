// Drives a filter over the tests' fake graphics factory.
#pragma once

#include "fake_graphics.h"

#include "foundation/fvariant.h"
#include "graphics/filters/filter_base.h"
#include "graphics/interfaces/filter.h"

#include <gtest/gtest.h>

namespace Malvor {
namespace TestSupport {

class FilterRig : public ::testing::Test {
 protected:
  FilterRig() : graphics(new FakeGraphicsFactory) {}
  ~FilterRig() override {
    // The rig gives up its own reference before it counts. The test's local pointers and the
    // members of derived fixtures are already destroyed by now, so an object still alive has been
    // leaked.
    graphics->release();
    EXPECT_EQ(liveFakeObjects, 0) << "a fake object was leaked";
  }

  template <class F>
  IPtr<Graphics::IBitmapFilter> make() {
    return IPtr<Graphics::IBitmapFilter>(Graphics::BitmapFilterImplementation::makeFilter<F>(graphics->asFactory()));
  }

  static ResultCode setBitmap(Graphics::IBitmapFilter* filter, FakeBitmap* bitmap) {
    return filter->setParameter("Bitmap", FVariant(static_cast<FUnknown*>(static_cast<Graphics::IBitmap*>(bitmap))));
  }
  static ResultCode setFloat(Graphics::IBitmapFilter* filter, const char* name, double v) {
    return filter->setParameter(name, FVariant(v));
  }
  static ResultCode setInteger(Graphics::IBitmapFilter* filter, const char* name, uint32 v) {
    // Widening from unsigned keeps colours with a high alpha positive: 0xFF000000 goes in as
    // 4278190080 and not as a negative number.
    return filter->setParameter(name, FVariant(int64(v)));
  }
  // The output "Bitmap" (borrowed from the filter), or null.
  static Graphics::IBitmap* output(Graphics::IBitmapFilter* filter) {
    FVariant v;
    if (filter->getParameter("Bitmap", v, 1) != S_OK) return nullptr;
    EXPECT_FALSE(v.isOwner());
    void* part = nullptr;
    FUnknown* object = v.getObject();
    if (!object || object->queryInterface(fuidData(Graphics::IBitmap::iid), &part) != S_OK) return nullptr;
    // The reference that queryInterface added is given back at once, so callers must not release
    // the result. It stays usable only as long as something else, such as the filter, holds the
    // bitmap.
    static_cast<Graphics::IBitmap*>(part)->release();
    return static_cast<Graphics::IBitmap*>(part);
  }
  // The cast is unchecked: pass only bitmaps that really are FakeBitmap objects.
  static FakeBitmap* fake(Graphics::IBitmap* bitmap) { return static_cast<FakeBitmap*>(bitmap); }
  // The output's pixels, or nothing when there is no output.
  static std::vector<uint32> outputPixels(Graphics::IBitmapFilter* filter) {
    Graphics::IBitmap* out = output(filter);
    // An empty vector makes a comparison with expected pixels fail instead of following a null
    // pointer.
    return out ? fake(out)->pixels() : std::vector<uint32>();
  }

  FakeGraphicsFactory* graphics;
};

}  // namespace TestSupport
}  // namespace Malvor
