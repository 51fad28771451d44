/*
 * Checks the factory that createGraphicsFactory2 makes for "DComp" and "default": which interfaces
 * it answers, which of them share a pointer, and how references are counted. The parameterised
 * tests walk kDCompQueries once per name, either querying one factory through part() or asking the
 * entry point for each interface directly. The plain tests compare with "D2D", look at the GPU
 * context and try the swap-chain part with null arguments.
 */
#include "graphics/dcomp/dcomp_factory.h"

#include "graphics/interfaces/drawlith.h"
#include "tests/support/vtable_call.h"

#include <gtest/gtest.h>

using namespace Malvor;
using namespace Malvor::Graphics;

namespace {

struct Query {
  const char* name;
  const uint8* iid;
};

// Every identifier a composition factory answers, in its query order.
const Query kDCompQueries[] = {
    {"IFactoryDirectCompositionSwapChain", fuidData(IFactoryDirectCompositionSwapChain::iid)},
    {"FUnknown", fuidData(FUnknown::iid)},
    {"IFactory2", fuidData(IFactory2::iid)},
    {"IFactoryWin", fuidData(IFactoryWin::iid)},
    {"IFactoryDirect2D", fuidData(IFactoryDirect2D::iid)},
    {"IFactoryDirect2DExt", fuidData(IFactoryDirect2DExt::iid)},
    {"IFactoryDirectComposition", fuidData(IFactoryDirectComposition::iid)},
    {"IFactoryDirect2DTextures", fuidData(IFactoryDirect2DTextures::iid)},
    {"IColorManagement", fuidData(IColorManagement::iid)},
    {"IFactory", fuidData(IFactory::iid)},
};

// Gives the reference back at once, so the result is borrowed: it stays valid only while the
// caller holds its own reference to the object. That suits null checks and pointer comparisons,
// and leaves the count as it was.
void* part(FUnknown* object, const uint8* iid) {
  void* result = nullptr;
  if (object->queryInterface(iid, &result) != S_OK) return nullptr;
  static_cast<FUnknown*>(result)->release();
  return result;
}

class DCompFactoryByName : public ::testing::TestWithParam<const char*> {};

}  // namespace

INSTANTIATE_TEST_SUITE_P(Names, DCompFactoryByName, ::testing::Values("DComp", "default"));

TEST_P(DCompFactoryByName, AnswersEveryDirect2DInterfaceAndTheSwapChainFactory) {
  auto* factory = static_cast<FUnknown*>(createGraphicsFactory2(fuidData(IFactory2::iid), GetParam()));
  ASSERT_NE(nullptr, factory);
  for (const Query& q : kDCompQueries) EXPECT_NE(nullptr, part(factory, q.iid)) << q.name;

  const uint8 unknown[16] = {0x42};
  // Starts non-null so that the check below proves a refused query clears the pointer.
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(E_NOINTERFACE, factory->queryInterface(unknown, &out));
  EXPECT_EQ(nullptr, out);
  EXPECT_EQ(E_INVALIDARG, factory->queryInterface(fuidData(IFactoryWin::iid), nullptr));

  // FUnknown is the swap-chain factory's part; IFactory the IFactory2 part.
  EXPECT_EQ(part(factory, fuidData(IFactoryDirectCompositionSwapChain::iid)), part(factory, fuidData(FUnknown::iid)));
  EXPECT_EQ(part(factory, fuidData(IFactory2::iid)), part(factory, fuidData(IFactory::iid)));
  // The entry point returned the IFactory2 part itself, so querying for IFactory2 again must give
  // the same address.
  EXPECT_EQ(static_cast<void*>(factory), part(factory, fuidData(IFactory2::iid)));

  // Reaches zero only if every query above was balanced by a release.
  EXPECT_EQ(0u, factory->release());
}

TEST_P(DCompFactoryByName, EveryInterfaceFromTheEntryPointHoldsTheOnlyReference) {
  for (const Query& q : kDCompQueries) {
    void* p = createGraphicsFactory2(q.iid, GetParam());
    ASSERT_NE(nullptr, p) << q.name;
    // Slots 1 and 2 are addRef and release, which follow queryInterface in every interface's
    // table, so the calls need no static type. A new object holds one reference: addRef answers 2,
    // then the releases answer 1 and 0.
    EXPECT_EQ(2u, TestSupport::callSlot<uint32>(p, 1)) << q.name;
    EXPECT_EQ(1u, TestSupport::callSlot<uint32>(p, 2)) << q.name;
    EXPECT_EQ(0u, TestSupport::callSlot<uint32>(p, 2)) << q.name;
  }
}

TEST(DCompFactory, D2DRefusesTheSwapChainFactoryDCompGivesIt) {
  EXPECT_EQ(nullptr, createGraphicsFactory2(fuidData(IFactoryDirectCompositionSwapChain::iid), "D2D"));
  for (const char* name : {"DComp", "default"}) {
    auto* swapChains = static_cast<IFactoryDirectCompositionSwapChain*>(
        createGraphicsFactory2(fuidData(IFactoryDirectCompositionSwapChain::iid), name));
    ASSERT_NE(nullptr, swapChains) << name;
    EXPECT_EQ(0u, swapChains->release()) << name;
  }
}

TEST(DCompFactory, IsADirect2DFactoryWithItsOwnGpuContext) {
  auto* factory = static_cast<IFactory2*>(createGraphicsFactory2(fuidData(IFactory2::iid), "DComp"));
  ASSERT_NE(nullptr, factory);
  // An unchecked downcast: it relies on the "DComp" factory deriving from D2DFactory.
  GpuContext* context = static_cast<D2DFactory*>(factory)->gpuContext();
  ASSERT_NE(nullptr, context);
  EXPECT_NE(nullptr, context->dcompDevice());
  factory->release();
}

TEST(DCompFactory, CompositionSwapChainsRefuseMissingWindowsAndParents) {
  auto* swapChains = static_cast<IFactoryDirectCompositionSwapChain*>(
      createGraphicsFactory2(fuidData(IFactoryDirectCompositionSwapChain::iid), "DComp"));
  ASSERT_NE(nullptr, swapChains);
  EXPECT_EQ(nullptr, swapChains->createCompositionSwapChain(nullptr));
  EXPECT_EQ(nullptr, swapChains->createChildCompositionSwapChain(nullptr));
  // The flag is read through the result code: S_FALSE is off, as at the start, and S_OK is on.
  // Setting it to true twice succeeds both times.
  EXPECT_EQ(S_FALSE, swapChains->isRedrawAreaVisualizationEnabled());
  EXPECT_EQ(S_OK, swapChains->setRedrawAreaVisualization(true));
  EXPECT_EQ(S_OK, swapChains->setRedrawAreaVisualization(true));
  EXPECT_EQ(S_OK, swapChains->isRedrawAreaVisualizationEnabled());
  // The two refused creations must not have left a reference behind.
  EXPECT_EQ(0u, swapChains->release());
}
