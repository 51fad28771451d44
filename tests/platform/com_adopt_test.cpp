#include "platform/com_adopt.h"

#include <gtest/gtest.h>

#include <unknwn.h>

namespace Malvor {
namespace {

class Counted : public IUnknown {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** obj) override {
    *obj = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
  ULONG STDMETHODCALLTYPE Release() override { return --references; }
  ULONG references = 1;
};

TEST(AdoptCom, TakesTheFreshReferenceWithoutAddingOne) {
  Counted object;
  {
    Microsoft::WRL::ComPtr<IUnknown> owner = adoptCom<IUnknown>(&object);
    EXPECT_EQ(object.references, 1u);
  }
  EXPECT_EQ(object.references, 0u);
}

TEST(AdoptCom, NullStaysNull) {
  Microsoft::WRL::ComPtr<IUnknown> owner = adoptCom<IUnknown>(nullptr);
  EXPECT_FALSE(owner);
}

// An object others also hold: adopting takes over the one fresh reference
// and gives back exactly that one. (The helper exists because this
// platform's ComPtr::Attach adds a reference of its own.)
TEST(AdoptCom, TakesOverOneOfSeveralReferences) {
  Counted object;
  object.references = 2;
  {
    Microsoft::WRL::ComPtr<IUnknown> owner = adoptCom<IUnknown>(&object);
    EXPECT_EQ(object.references, 2u);
  }
  EXPECT_EQ(object.references, 1u);
}

}  // namespace
}  // namespace Malvor
