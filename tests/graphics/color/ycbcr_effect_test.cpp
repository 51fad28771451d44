/*
 * Drives YCbCrEffect through the calls Direct2D would make, with fakes for the effect context, the
 * transform graph and the draw info that record what they are given. The order is creation,
 * Initialize, SetDrawInfo, property setters, then PrepareForRender, which sends a constant buffer
 * and picks a pixel shader. Properties go through static functions taking raw bytes, and rectangle
 * mapping is tested apart from rendering. The last test registers the effect classes with an
 * actual Direct2D factory.
 */
#include "graphics/color/ycbcr_effect.h"

#include "tests/graphics/color/effect_host_fakes.h"

#include <gtest/gtest.h>

#include <wrl/client.h>

#include <cstring>
#include <vector>

using namespace Malvor;
using namespace Malvor::Graphics;
using namespace Malvor::TestSupport;
using Microsoft::WRL::ComPtr;

namespace {

// The effect as Direct2D holds it, with the fakes it was initialised on.
struct EffectUnderTest {
  // The creation functions hand back an IUnknown that is the effect's ID2D1EffectImpl base, which
  // is what makes this static_cast valid; the query test below checks the same identity. The
  // harness owns the one reference it gets.
  explicit EffectUnderTest(bool planar) {
    IUnknown* unknown = nullptr;
    EXPECT_EQ(S_OK, planar ? YCbCrEffect::createPlanar(&unknown) : YCbCrEffect::createPacked(&unknown));
    impl = static_cast<ID2D1EffectImpl*>(unknown);
    effect = static_cast<YCbCrEffect*>(impl);
  }
  // Release must return 0, so a test that queries an interface has to release it first. Afterwards
  // the count of each fake must stand at 1, which shows that the effect gave back the references
  // it took. The fakes are members and outlive this body, so the effect can still release them
  // here.
  ~EffectUnderTest() {
    if (impl)
      EXPECT_EQ(0u, impl->Release());
    EXPECT_EQ(1, context.references);
    EXPECT_EQ(1, graph.references);
    EXPECT_EQ(1, drawInfo.references);
  }
  // Initialize comes before SetDrawInfo, and PrepareForRender needs both. An ASSERT that fails in
  // this helper ends the helper, not the calling test.
  void initialise() {
    ASSERT_EQ(S_OK, impl->Initialize(&context, &graph));
    ASSERT_EQ(S_OK, effect->SetDrawInfo(&drawInfo));
  }
  template <class T>
  HRESULT set(HRESULT (*setter)(IUnknown*, const BYTE*, UINT32), T value) {
    // The size passed is that of T, so callers convert to uint32 or float explicitly to get the
    // four bytes the setters demand.
    return setter(impl, reinterpret_cast<const BYTE*>(&value), sizeof value);
  }
  template <class T>
  T get(HRESULT (*getter)(const IUnknown*, BYTE*, UINT32, UINT32*)) {
    T value{};
    UINT32 actual = 0;
    EXPECT_EQ(S_OK, getter(impl, reinterpret_cast<BYTE*>(&value), sizeof value, &actual));
    EXPECT_EQ(4u, actual);
    return value;
  }
  YCbCrConstants::Buffer sentBuffer() const {
    YCbCrConstants::Buffer buffer = {};
    EXPECT_EQ(sizeof buffer, drawInfo.constants.size());
    // The size is tested again because EXPECT_EQ doesn't stop the function. On a mismatch the copy
    // is skipped and the caller gets a zeroed buffer.
    if (drawInfo.constants.size() == sizeof buffer)
      std::memcpy(&buffer, drawInfo.constants.data(), sizeof buffer);
    return buffer;
  }

  FakeEffectContext context;
  FakeTransformGraph graph;
  FakeDrawInfo drawInfo;
  ID2D1EffectImpl* impl = nullptr;
  YCbCrEffect* effect = nullptr;
};

TEST(YCbCrEffect, PropertiesStartAtTheirDefaults) {
  EffectUnderTest under(true);
  EXPECT_EQ(0x01020202u, under.get<uint32>(YCbCrEffect::getSourceColorspace));
  EXPECT_EQ(0x01020202u, under.get<uint32>(YCbCrEffect::getTargetColorspace));
  EXPECT_EQ(1.0f, under.get<float>(YCbCrEffect::getTargetAlpha));
  EXPECT_EQ(8u, under.get<uint32>(YCbCrEffect::getSourceBits));
}

TEST(YCbCrEffect, SettersStoreFourByteValues) {
  EffectUnderTest under(true);
  EXPECT_EQ(S_OK, under.set(YCbCrEffect::setSourceColorspace, uint32(0x01010101)));
  EXPECT_EQ(S_OK, under.set(YCbCrEffect::setTargetColorspace, uint32(0x00010D01)));
  EXPECT_EQ(S_OK, under.set(YCbCrEffect::setTargetAlpha, 0.25f));
  EXPECT_EQ(S_OK, under.set(YCbCrEffect::setSourceBits, uint32(10)));
  EXPECT_EQ(0x01010101u, under.get<uint32>(YCbCrEffect::getSourceColorspace));
  EXPECT_EQ(0x00010D01u, under.get<uint32>(YCbCrEffect::getTargetColorspace));
  EXPECT_EQ(0.25f, under.get<float>(YCbCrEffect::getTargetAlpha));
  EXPECT_EQ(10u, under.get<uint32>(YCbCrEffect::getSourceBits));
}

// A value out of range gives S_FALSE, a success code, and the stored value stays. The second half
// starts from 32 to show that a refused 0 keeps the current value and doesn't restore the default
// of 8.
TEST(YCbCrEffect, SourceBitsOutsideEightToThirtyTwoAreIgnored) {
  EffectUnderTest under(false);
  EXPECT_EQ(S_FALSE, under.set(YCbCrEffect::setSourceBits, uint32(7)));
  EXPECT_EQ(S_FALSE, under.set(YCbCrEffect::setSourceBits, uint32(33)));
  EXPECT_EQ(8u, under.get<uint32>(YCbCrEffect::getSourceBits));
  EXPECT_EQ(S_OK, under.set(YCbCrEffect::setSourceBits, uint32(32)));
  EXPECT_EQ(S_FALSE, under.set(YCbCrEffect::setSourceBits, uint32(0)));
  EXPECT_EQ(32u, under.get<uint32>(YCbCrEffect::getSourceBits));
}

TEST(YCbCrEffect, PropertySizesAreChecked) {
  EffectUnderTest under(true);
  const BYTE one[1] = {10};
  const BYTE eight[8] = {};
  for (auto setter : {YCbCrEffect::setSourceColorspace, YCbCrEffect::setTargetColorspace, YCbCrEffect::setTargetAlpha,
                      YCbCrEffect::setSourceBits}) {
    EXPECT_EQ(E_INVALIDARG, setter(under.impl, one, 1));
    EXPECT_EQ(E_INVALIDARG, setter(under.impl, eight, 8));
    EXPECT_EQ(E_INVALIDARG, setter(under.impl, nullptr, 4));
  }
  for (auto getter : {YCbCrEffect::getSourceColorspace, YCbCrEffect::getTargetColorspace, YCbCrEffect::getTargetAlpha,
                      YCbCrEffect::getSourceBits}) {
    BYTE small[2] = {0xAA, 0xAA};
    UINT32 actual = 0;
    // 0x8007007A is the HRESULT form of ERROR_INSUFFICIENT_BUFFER. The needed size is still
    // reported and the short buffer is left untouched, as the 0xAA filling shows.
    EXPECT_EQ(HRESULT(0x8007007A), getter(under.impl, small, 2, &actual));
    EXPECT_EQ(4u, actual);
    EXPECT_EQ(0xAA, small[0]);
    actual = 0;
    // A null buffer or a size of zero is a question about the size and succeeds; the pointer for
    // the actual size may be null too.
    EXPECT_EQ(S_OK, getter(under.impl, nullptr, 4, &actual));
    EXPECT_EQ(4u, actual);
    EXPECT_EQ(S_OK, getter(under.impl, small, 0, nullptr));
  }
}

TEST(YCbCrEffect, QueriesAnswerTheEffectOrItsTransform) {
  EffectUnderTest under(true);
  void* object = nullptr;
  ASSERT_EQ(S_OK, under.impl->QueryInterface(__uuidof(IUnknown), &object));
  // The effect has several COM bases at different addresses, so the comparison names the base that
  // has to answer. IUnknown gives the ID2D1EffectImpl side, and the three transform interfaces
  // give the ID2D1DrawTransform side.
  EXPECT_EQ(static_cast<ID2D1EffectImpl*>(under.effect), object);
  static_cast<IUnknown*>(object)->Release();
  for (const IID& iid : {__uuidof(ID2D1DrawTransform), __uuidof(ID2D1Transform), __uuidof(ID2D1TransformNode)}) {
    ASSERT_EQ(S_OK, under.impl->QueryInterface(iid, &object));
    EXPECT_EQ(static_cast<ID2D1DrawTransform*>(under.effect), object);
    static_cast<IUnknown*>(object)->Release();
  }
  // Starting from a pointer that isn't null proves that a failed query clears it.
  object = &under;
  EXPECT_EQ(E_NOINTERFACE, under.impl->QueryInterface(__uuidof(ID2D1Effect), &object));
  EXPECT_EQ(nullptr, object);
  // Direct2D calls SetGraph when the number of inputs changes, and this effect has a fixed number.
  EXPECT_EQ(E_NOTIMPL, under.impl->SetGraph(&under.graph));
}

TEST(YCbCrEffect, InitializeLoadsTheThreeShadersOfItsInputCountAndBecomesTheGraph) {
  for (bool planar : {false, true}) {
    EffectUnderTest under(planar);
    ASSERT_EQ(S_OK, under.impl->Initialize(&under.context, &under.graph));
    const uint32 inputs = planar ? 2 : 1;
    ASSERT_EQ(3u, under.context.loadedShaders.size());
    // Shaders load in the order of modes 1, 2, 3, from the set that belongs to the input count.
    // They must be loaded here, before SetDrawInfo or PrepareForRender selects one by its id.
    EXPECT_EQ(YCbCrConstants::shaderFor(inputs, 1), under.context.loadedShaders[0]);
    EXPECT_EQ(YCbCrConstants::shaderFor(inputs, 2), under.context.loadedShaders[1]);
    EXPECT_EQ(YCbCrConstants::shaderFor(inputs, 3), under.context.loadedShaders[2]);
    for (UINT32 size : under.context.loadedSizes)
      EXPECT_GT(size, 100u);
    EXPECT_EQ(static_cast<ID2D1TransformNode*>(static_cast<ID2D1DrawTransform*>(under.effect)),
              under.graph.singleNode);
    EXPECT_EQ(inputs, under.effect->GetInputCount());
  }
}

TEST(YCbCrEffect, InitializeStopsAtTheFirstShaderThatDoesNotLoad) {
  EffectUnderTest under(true);
  // One recorded shader instead of three, and no node in the graph, show that a failed load ends
  // Initialize at once.
  under.context.loadFailsAt = 1;
  EXPECT_EQ(E_FAIL, under.impl->Initialize(&under.context, &under.graph));
  EXPECT_EQ(1u, under.context.loadedShaders.size());
  EXPECT_EQ(nullptr, under.graph.singleNode);
}

TEST(YCbCrEffect, InitializeAnswersTheGraphsRefusal) {
  EffectUnderTest under(true);
  // This is the answer that CreateEffect passes on under Wine in the conversion test.
  under.graph.answer = E_NOTIMPL;
  EXPECT_EQ(E_NOTIMPL, under.impl->Initialize(&under.context, &under.graph));
}

TEST(YCbCrEffect, SetDrawInfoSelectsTheSdrShader) {
  EffectUnderTest under(false);
  under.initialise();
  ASSERT_EQ(1u, under.drawInfo.pixelShaders.size());
  // No properties have been looked at yet, so the choice is mode 1 for one input. PrepareForRender
  // may replace it.
  EXPECT_EQ(YCbCrConstants::shaderFor(1, 1), under.drawInfo.pixelShaders[0]);
  EXPECT_EQ(D2D1_PIXEL_OPTIONS_NONE, under.drawInfo.pixelOptions);
}

TEST(YCbCrEffect, PrepareForRenderSendsTheWholeBufferAndTheShaderOfTheMode) {
  struct Case {
    ColorSpaceDescriptor source;
    ColorSpaceDescriptor target;
    uint32 mode;
  };
  // The sources differ in their descriptors and lead to modes 2, 3 and 1 for one target. The
  // fourth case keeps the third's source but takes the default target descriptor, which gives mode
  // 0.
  const Case cases[] = {{0x01011209, 0x00010D01, 2}, {0x01011009, 0x00010D01, 3}, {0x01010101, 0x00010D01, 1},
                        {0x01010101, 0x01020202, 0}};
  for (const Case& c : cases) {
    EffectUnderTest under(true);
    under.initialise();
    // The DPI changes after initialisation, so finding 144 in the buffer shows that it is read
    // from the context at PrepareForRender and not remembered from Initialize.
    under.context.dpi = 144.0f;
    under.set(YCbCrEffect::setSourceColorspace, c.source);
    under.set(YCbCrEffect::setTargetColorspace, c.target);
    under.set(YCbCrEffect::setTargetAlpha, 0.75f);
    under.set(YCbCrEffect::setSourceBits, uint32(10));
    ASSERT_EQ(S_OK, under.impl->PrepareForRender(D2D1_CHANGE_TYPE_PROPERTIES));
    YCbCrConstants::Buffer sent = under.sentBuffer();
    // The expected buffer comes from the same builder with the same arguments, so this checks that
    // the properties reach it unmixed and that the result is sent whole. It doesn't check the
    // colour mathematics.
    YCbCrConstants::Buffer expected = YCbCrConstants::buildBuffer(c.source, c.target, 10, 0.75f, 144.0f);
    EXPECT_EQ(0, std::memcmp(&expected, &sent, sizeof sent)) << std::hex << c.source;
    EXPECT_EQ(c.mode, sent.mode);
    EXPECT_EQ(144.0f, sent.dpi);
    // The last entry is the one that counts, because SetDrawInfo has already recorded a shader of
    // its own.
    EXPECT_EQ(YCbCrConstants::shaderFor(2, c.mode), under.drawInfo.pixelShaders.back());
  }
}

TEST(YCbCrEffect, AnUnspecifiedColourSpaceLoadsIdentityGamutAndLinearCurves) {
  EffectUnderTest under(true);
  under.initialise();
  under.set(YCbCrEffect::setSourceColorspace, uint32(0x01010109));
  under.set(YCbCrEffect::setTargetColorspace, uint32(0x00010D01));
  ASSERT_EQ(S_OK, under.impl->PrepareForRender(D2D1_CHANGE_TYPE_PROPERTIES));
  // The first pass has to leave a gamut matrix other than identity; otherwise the checks below
  // could not tell freshly written values from leftovers of that pass.
  ASSERT_NE(1.0f, under.sentBuffer().gamut[0]);
  under.set(YCbCrEffect::setTargetColorspace, uint32(0x01020202));
  ASSERT_EQ(S_OK, under.impl->PrepareForRender(D2D1_CHANGE_TYPE_PROPERTIES));
  YCbCrConstants::Buffer sent = under.sentBuffer();
  EXPECT_EQ(0u, sent.mode);
  EXPECT_EQ(1.0f, sent.gamut[0]);
  EXPECT_EQ(0.0f, sent.gamut[1]);
  EXPECT_EQ(1.0f, sent.decoding.exponent);
  EXPECT_EQ(1.0f, sent.encoding.exponent);
}

TEST(YCbCrEffect, PrepareForRenderAnswersARefusedBuffer) {
  EffectUnderTest under(false);
  under.initialise();
  under.drawInfo.bufferAnswer = E_OUTOFMEMORY;
  EXPECT_EQ(E_OUTOFMEMORY, under.impl->PrepareForRender(D2D1_CHANGE_TYPE_NONE));
  // The single shader is the one from SetDrawInfo. A refused buffer ends the call before another
  // is selected, so shader and constants don't get out of step.
  EXPECT_EQ(1u, under.drawInfo.pixelShaders.size());
}

TEST(YCbCrEffect, PrepareForRenderBeforeInitialiseIsRefused) {
  EffectUnderTest under(false);
  // Neither Initialize nor SetDrawInfo has run, so there is no draw info to send constants to.
  EXPECT_EQ(E_UNEXPECTED, under.impl->PrepareForRender(D2D1_CHANGE_TYPE_NONE));
}

D2D1_RECT_L rect(LONG left, LONG top, LONG right, LONG bottom) { return {left, top, right, bottom}; }

bool same(const D2D1_RECT_L& a, const D2D1_RECT_L& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Left and top are halved and rounded down, right and bottom rounded up, so that chroma covers the
// whole requested area: 10 to 21 becomes 5 to 11. Rounding must go by floor for negative values,
// since -3 / 2 truncates to -1 where -2 is needed. An axis on which both inputs have equal size is
// left unscaled, as in 4:2:2 and 4:4:4.
TEST(YCbCrEffect, ChromaRectanglesRoundOutwardAndFollowTheInputsSubsampling) {
  struct Case {
    D2D1_RECT_L luma;
    D2D1_RECT_L chroma;
    D2D1_RECT_L output;
    D2D1_RECT_L expected;
  };
  const Case cases[] = {
      {rect(0, 0, 64, 64), rect(0, 0, 32, 32), rect(10, 10, 21, 21), rect(5, 5, 11, 11)},    // 4:2:0
      {rect(0, 0, 64, 64), rect(0, 0, 32, 32), rect(-3, -3, 5, 5), rect(-2, -2, 3, 3)},      // negative corners
      {rect(0, 0, 64, 64), rect(0, 0, 32, 64), rect(10, 10, 21, 21), rect(5, 10, 11, 21)},   // 4:2:2
      {rect(0, 0, 64, 64), rect(0, 0, 64, 64), rect(10, 10, 21, 21), rect(10, 10, 21, 21)},  // 4:4:4
  };
  for (const Case& c : cases) {
    EffectUnderTest under(true);
    const D2D1_RECT_L inputs[2] = {c.luma, c.chroma};
    const D2D1_RECT_L opaque[2] = {};
    D2D1_RECT_L output = {};
    // A rectangle other than the expected one, so that the check below sees it being written.
    D2D1_RECT_L opaqueOutput = rect(1, 1, 1, 1);
    // This call has to come first: it shows the effect the sizes of both inputs, from which the
    // next mapping takes its chroma scale.
    ASSERT_EQ(S_OK, under.effect->MapInputRectsToOutputRect(inputs, opaque, 2, &output, &opaqueOutput));
    EXPECT_TRUE(same(c.luma, output));
    EXPECT_TRUE(same(rect(0, 0, 0, 0), opaqueOutput));
    D2D1_RECT_L mapped[2] = {};
    ASSERT_EQ(S_OK, under.effect->MapOutputRectToInputRects(&c.output, mapped, 2));
    EXPECT_TRUE(same(c.output, mapped[0]));
    EXPECT_TRUE(same(c.expected, mapped[1])) << mapped[1].left << "," << mapped[1].top << "," << mapped[1].right
                                             << "," << mapped[1].bottom;
  }
}

TEST(YCbCrEffect, ChromaIsTakenAsHalvedBeforeDirect2DShowsTheInputs) {
  EffectUnderTest under(true);
  // Without a prior MapInputRectsToOutputRect both axes are halved. The corners are the limits of
  // a 32-bit LONG: rounding 2147483647 up as (x + 1) / 2 would overflow, while the right answer is
  // 1073741824. The lowest value is written as a difference because its digits alone don't fit the
  // type.
  const D2D1_RECT_L output = rect(2147483646, -2147483647 - 1, 2147483647, 7);
  D2D1_RECT_L mapped[2] = {};
  ASSERT_EQ(S_OK, under.effect->MapOutputRectToInputRects(&output, mapped, 2));
  EXPECT_TRUE(same(rect(1073741823, -1073741824, 1073741824, 4), mapped[1]));
}

TEST(YCbCrEffect, RectangleCountsMustMatchTheInputs) {
  EffectUnderTest packed(false);
  const D2D1_RECT_L inputs[2] = {rect(0, 0, 8, 8), rect(0, 0, 4, 4)};
  const D2D1_RECT_L opaque[2] = {};
  D2D1_RECT_L output = {};
  D2D1_RECT_L opaqueOutput = {};
  // The packed effect has one input, so two rectangles are refused in both directions.
  EXPECT_EQ(E_INVALIDARG, packed.effect->MapInputRectsToOutputRect(inputs, opaque, 2, &output, &opaqueOutput));
  D2D1_RECT_L mapped[2] = {};
  EXPECT_EQ(E_INVALIDARG, packed.effect->MapOutputRectToInputRects(&inputs[0], mapped, 2));
  ASSERT_EQ(S_OK, packed.effect->MapOutputRectToInputRects(&inputs[0], mapped, 1));
  EXPECT_TRUE(same(inputs[0], mapped[0]));
  ASSERT_EQ(S_OK, packed.effect->MapInputRectsToOutputRect(inputs, opaque, 1, &output, &opaqueOutput));
  D2D1_RECT_L invalid = {};
  // The small invalid area is widened to the full input rectangle passed in the mapping just
  // before.
  EXPECT_EQ(S_OK, packed.effect->MapInvalidRect(0, rect(1, 1, 2, 2), &invalid));
  EXPECT_TRUE(same(inputs[0], invalid));
}

TEST(YCbCrEffect, RegistersBothClassesWithAFactoryAndUnregistersThem) {
  ComPtr<ID2D1Factory1> factory;
  ASSERT_EQ(S_OK, D2D1CreateFactory(D2D1_FACTORY_TYPE_MULTI_THREADED, __uuidof(ID2D1Factory1), nullptr,
                                    reinterpret_cast<void**>(factory.GetAddressOf())));
  auto registered = [&]() {
    UINT32 returned = 0;
    UINT32 count = 0;
    // The first call has no room for ids and serves to learn the count, which sizes the vector for
    // the second.
    factory->GetRegisteredEffects(nullptr, 0, &returned, &count);
    std::vector<CLSID> ids(count);
    factory->GetRegisteredEffects(ids.data(), count, &returned, &count);
    int ours = 0;
    for (const CLSID& id : ids)
      ours += (id == YCbCrEffect::planarClassId) + (id == YCbCrEffect::packedClassId) * 10;
    return ours;
  };
  ASSERT_EQ(0, registered());
  ASSERT_EQ(S_OK, YCbCrEffect::registerEffects(factory.Get()));
  EXPECT_EQ(11, registered());
  EXPECT_EQ(S_OK, YCbCrEffect::unregisterEffects(factory.Get()));
  EXPECT_EQ(0, registered());
  EXPECT_EQ(E_INVALIDARG, YCbCrEffect::registerEffects(nullptr));
}

}  // namespace
