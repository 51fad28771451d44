/*
 * Checks the colour conversion at three levels: the free functions and tables that do the
 * arithmetic, the reference-counted colour space objects that carry a descriptor, and the
 * factory's interface called by slot number. Colours travel as four floats or as one packed 32-bit
 * word, and both forms are tested for range, clamping and alpha. Expected values are literals or
 * short sums, so a changed constant in the library shows up here. The tests share only constants
 * and a small helper, and can run in any order.
 */
#include "graphics/color/color_space_management.h"

#include "graphics/interfaces/drawlith.h"
#include "graphics/interfaces/factory.h"
#include "tests/support/vtable_call.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Malvor;
using namespace Malvor::Graphics;
using namespace Malvor::Graphics::ColorSpaceManagement;

namespace {

// A descriptor packs four codes, one per byte from the top: range, matrix, transfer curve,
// primaries. So 0x00010D01 reads as range 0, matrix 1, curve 0x0D, primaries 1.
constexpr ColorSpaceDescriptor kSrgbFull = 0x00010D01;      // BT.709 primaries, sRGB curve, full range
constexpr ColorSpaceDescriptor kBt709Limited = 0x01010101;  // BT.709 everything, limited range
constexpr ColorSpaceDescriptor kBt2020Full = 0x00090109;    // BT.2020 primaries, BT.709 curve, full range
constexpr ColorSpaceDescriptor kBt709Full = 0x00010101;
constexpr ColorSpaceDescriptor kPq2020 = 0x00091009;
constexpr ColorSpaceDescriptor kPq709 = 0x00011001;

// The returned pointer is meant to hold the object's only reference; the descriptor test below
// checks this by expecting a count of 0 after one release.
IPtr<IColorspace> space(ColorSpaceDescriptor descriptor) { return IPtr<IColorspace>(createColorSpace(&descriptor)); }

TEST(ColorSpaceManagement, SrgbToBt709LimitedMapsWhiteAndBlackToVideoLevels) {
  const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  const float black[4] = {0.0f, 0.0f, 0.0f, 0.5f};
  float out[4];
  // Full-range 1.0 becomes (219 * 1 + 16) / 255 = 235/255, and 0.0 becomes 16/255.
  ASSERT_EQ(S_OK, convert(kSrgbFull, kBt709Limited, white, out));
  for (int i = 0; i < 3; ++i)
    EXPECT_NEAR(235.0f / 255.0f, out[i], 1e-5f);
  ASSERT_EQ(S_OK, convert(kSrgbFull, kBt709Limited, black, out));
  for (int i = 0; i < 3; ++i)
    EXPECT_NEAR(16.0f / 255.0f, out[i], 1e-5f);
  // Alpha must skip the range step. Scaled like a colour, 0.5 would come out as (219 * 0.5 + 16) /
  // 255, about 0.492.
  EXPECT_EQ(0.5f, out[3]);
}

// The two descriptors differ only in the matrix byte, 1 against 9, which matters for Y'CbCr and
// not for RGB. Exact equality, with 1.3 among the inputs, shows that the values are neither
// clamped nor sent through the curves and back.
TEST(ColorSpaceManagement, DescriptorsDifferingOnlyInTheMatrixLeaveTheColourAlone) {
  const float in[4] = {0.2f, 0.7f, 1.3f, 0.25f};
  float out[4];
  ASSERT_EQ(S_OK, convert(0x01010101, 0x01090101, in, out));
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(in[i], out[i]);
}

TEST(ColorSpaceManagement, LimitedToFullAndBackRoundTrips) {
  // All three colours lie between 16/255 and 235/255, so they are ordinary limited-range levels:
  // 0.3 expands to (76.5 - 16) / 219, about 0.276. Going back has to undo the range, the curve and
  // the primaries matrix together.
  const float in[4] = {0.3f, 0.6f, 0.9f, 1.0f};
  float full[4];
  float back[4];
  convert(kBt709Limited, kBt2020Full, in, full);
  convert(kBt2020Full, kBt709Limited, full, back);
  for (int i = 0; i < 3; ++i)
    EXPECT_NEAR(in[i], back[i], 1e-4f);
}

// Grey stays grey across a change of primaries because both sets share a white point, so each
// matrix row sums to about 1. The tolerance is wider than elsewhere because the steep PQ curve
// magnifies small errors.
TEST(ColorSpaceManagement, PqToPqKeepsGreyLevels) {
  for (float level : {0.1f, 0.5f, 0.75f}) {
    const float in[4] = {level, level, level, 1.0f};
    float out[4];
    ASSERT_EQ(S_OK, convert(kPq2020, kPq709, in, out));
    for (int i = 0; i < 3; ++i)
      EXPECT_NEAR(level, out[i], 2e-3f) << level;
  }
}

TEST(ColorSpaceManagement, TransferRecordsByRangeAndCode) {
  struct Case {
    ColorSpaceDescriptor descriptor;
    bool encode;
    TransferParameters expected;
  };
  // The flag selects the decoding (false) or encoding (true) record, whose exponents are
  // reciprocals: 2.4 and 0.41666666 for curve 1. The range byte matters too: curve 1 is a plain
  // 2.4 power under range 0, but under ranges 4 and 5 it has a linear toe, with 4.5 * 0.018 =
  // 0.081 as the matching decode threshold. Curve 0x10 (PQ) has exponent 1 here, since a power law
  // can't express it.
  const Case cases[] = {
      {0x00010101, false, {1.0f, 0.0f, 1.0f, 0.0f, 2.4f}},
      {0x00010101, true, {1.0f, 0.0f, 1.0f, 0.0f, 0.41666666f}},
      {0x00010D01, false, {0.948f, 0.051999986f, 0.07739938f, 0.04045f, 2.4f}},
      {0x00010D01, true, {1.0548522f, 0.051999986f, 12.92f, 0.003130805f, 0.41666666f}},
      {0x04010101, false, {0.9099181f, 0.09008187f, 0.2222222f, 0.081f, 2.2222223f}},
      {0x05010101, true, {1.099f, 0.09008187f, 4.5f, 0.018000001f, 0.45f}},
      {0x04010601, false, {1.0f, 0.0f, 1.0f, 0.0f, 1.9583331f}},
      {0x05010401, true, {1.0f, 0.0f, 1.0f, 0.0f, 0.75f}},
      {0x04010D01, false, {1.0f, 0.0f, 1.0f, 0.0f, 1.0f}},
      {0x00010401, true, {1.0f, 0.0f, 1.0f, 0.0f, 0.45454544f}},
      {0x00010501, false, {1.0f, 0.0f, 1.0f, 0.0f, 2.8f}},
      {0x00011101, true, {1.0f, 0.0f, 1.0f, 0.0f, 0.3846154f}},
      {0x00011201, false, {1.0f, 0.0f, 1.0f, 0.0f, 2.4f}},
      {0x00011001, false, {1.0f, 0.0f, 1.0f, 0.0f, 1.0f}},
      {0x00010201, true, {1.0f, 0.0f, 1.0f, 0.0f, 1.0f}},
  };
  for (const Case& c : cases) {
    TransferParameters got = getTransferParameters(c.descriptor, c.encode);
    // The comparison is exact on purpose: these are constants to be reproduced to the last float
    // digit, not results to be approximated.
    EXPECT_EQ(c.expected.scale, got.scale) << std::hex << c.descriptor << " " << c.encode;
    EXPECT_EQ(c.expected.offset, got.offset) << std::hex << c.descriptor << " " << c.encode;
    EXPECT_EQ(c.expected.slope, got.slope) << std::hex << c.descriptor << " " << c.encode;
    EXPECT_EQ(c.expected.threshold, got.threshold) << std::hex << c.descriptor << " " << c.encode;
    EXPECT_EQ(c.expected.exponent, got.exponent) << std::hex << c.descriptor << " " << c.encode;
    EXPECT_EQ(0.0f, got.reserved[0] + got.reserved[1] + got.reserved[2]);
  }
}

TEST(ColorSpaceManagement, PrimariesMatricesByPair) {
  // Only the lowest byte of each descriptor differs here, 9 against 1. Rows are target channels
  // and columns are source channels, so m[0][1] is what source green adds to target red.
  PrimariesMatrix m = getPrimariesMatrix(0x01010109, 0x01010101);  // 2020 -> 709
  EXPECT_EQ(1.660491f, m.m[0][0]);
  EXPECT_EQ(-0.587641f, m.m[0][1]);
  EXPECT_EQ(1.118730f, m.m[2][2]);
  m = getPrimariesMatrix(0x01010104, 0x0101010C);  // System M -> P3
  EXPECT_EQ(1.217688f, m.m[0][0]);
  EXPECT_EQ(0.065854f, m.m[1][2]);
  // Equal primaries need no change, and the other pairs listed here also give the identity, so
  // such colours pass through with their primaries unconverted.
  for (auto pair : {std::pair<ColorSpaceDescriptor, ColorSpaceDescriptor>{0x0B, 0x0C}, {0x01, 0x01}, {0x02, 0x01},
                    {0x01, 0x07}}) {
    m = getPrimariesMatrix(pair.first, pair.second);
    for (int row = 0; row < 3; ++row) {
      for (int column = 0; column < 3; ++column)
        EXPECT_EQ(row == column ? 1.0f : 0.0f, m.m[row][column]) << pair.first << " " << pair.second;
    }
  }
}

TEST(ColorSpaceManagement, CurvesAtTheirKnownPoints) {
  EXPECT_EQ(0.0f, pqEotf(0.0f));
  // Negative input must give 0; raising a negative number to a fractional power would otherwise
  // yield NaN.
  EXPECT_EQ(0.0f, pqEotf(-1.0f));
  EXPECT_NEAR(1.0f, pqEotf(1.0f), 1e-4f);
  // The system gamma turns the input back into 1/12, and the square-root part of the curve then
  // gives sqrt(3 / 12) = 0.5.
  EXPECT_NEAR(0.5f, hlgOetf(std::pow(1.0f / 12.0f, 1.2f)), 1e-4f);  // after the 1/1.2 system gamma
  EXPECT_NEAR(1.0f, hlgOetf(1.0f), 1e-4f);
  // The inverse of the square-root part: 0.5 * 0.5 / 3 = 1/12.
  EXPECT_NEAR(1.0f / 12.0f, hlgInverseOetf(0.5f), 1e-5f);
  EXPECT_NEAR(1.0f, hlgInverseOetf(1.0f), 1e-4f);
  EXPECT_EQ(0.0f, hlgInverseOetf(-0.5f));
}

TEST(ColorSpaceManagement, PackedBt2020ColoursClampInsteadOfWrapping) {
  IPtr<IColorspace> from = space(kBt2020Full);
  IPtr<IColorspace> to = space(kBt709Full);
  // Packed as 0xAARRGGBB. Full BT.2020 green lies outside BT.709: its red share is about -0.59 and
  // its green exceeds 1, so a bare cast to a byte would give unrelated values.
  const uint32 saturatedGreen = 0x8000FF00;
  uint32 out = 0;
  ASSERT_EQ(S_OK, convertColor8(from.get(), to.get(), &saturatedGreen, &out));
  EXPECT_EQ(0x80u, out >> 24);          // alpha untouched
  EXPECT_EQ(0x00u, (out >> 16) & 0xFF);  // red below 0 clamps to 0
  EXPECT_EQ(0xFFu, (out >> 8) & 0xFF);   // green above 1 clamps to 255
  EXPECT_EQ(0x00u, out & 0xFF);
}

TEST(ColorSpaceManagement, PackedSrgbWhiteBecomesVideoWhite) {
  IPtr<IColorspace> from = space(kSrgbFull);
  IPtr<IColorspace> to = space(kBt709Limited);
  const uint32 white = 0x40FFFFFF;
  uint32 out = 0;
  ASSERT_EQ(S_OK, convertColor8(from.get(), to.get(), &white, &out));
  // 0xEB is 235, video white, while the alpha byte 0x40 passes through unscaled.
  EXPECT_EQ(0x40EBEBEBu, out);
}

// A colour space that exists but can't be read, to tell that case apart from a null pointer.
class SilentColorspace : public FUnknownImpl::ImplementsImpl<QueryInterfaceEnd<RefCounted>, Directly<IColorspace>> {
 public:
  ResultCode getColorspace(ColorSpaceDescriptor*) override { return E_FAIL; }
  ResultCode setColorspace(const ColorSpaceDescriptor*) override { return E_FAIL; }
};

TEST(ColorSpaceManagement, UnreadableColourSpacesAnswerFalseAndLeaveTheOutput) {
  IPtr<IColorspace> good = space(kSrgbFull);
  IPtr<IColorspace> silent(new SilentColorspace);
  const float in[4] = {0.5f, 0.5f, 0.5f, 1.0f};
  // 9.0 is no plausible result, so finding it afterwards proves that nothing was written.
  float out[4] = {9.0f, 9.0f, 9.0f, 9.0f};
  EXPECT_EQ(S_FALSE, convertColor(good.get(), silent.get(), in, out));
  EXPECT_EQ(S_FALSE, convertColor(silent.get(), good.get(), in, out));
  // A null colour space counts as unreadable and answers S_FALSE, whereas a null colour pointer,
  // below, is an argument error.
  EXPECT_EQ(S_FALSE, convertColor(nullptr, good.get(), in, out));
  EXPECT_EQ(9.0f, out[0]);
  const uint32 packed = 0xFF808080;
  uint32 packedOut = 7;
  EXPECT_EQ(S_FALSE, convertColor8(silent.get(), good.get(), &packed, &packedOut));
  EXPECT_EQ(7u, packedOut);
  EXPECT_EQ(E_INVALIDARG, convertColor(good.get(), good.get(), nullptr, out));
  EXPECT_EQ(E_INVALIDARG, convertColor8(good.get(), good.get(), &packed, nullptr));
}

TEST(ColorSpaceManagement, ColourSpaceObjectKeepsItsDescriptor) {
  IPtr<IColorspace> object = space(kBt709Limited);
  ASSERT_TRUE(object);
  ColorSpaceDescriptor read = 0;
  EXPECT_EQ(S_OK, object->getColorspace(&read));
  EXPECT_EQ(kBt709Limited, read);
  const ColorSpaceDescriptor other = 0x00091009;
  EXPECT_EQ(S_OK, object->setColorspace(&other));
  EXPECT_EQ(S_OK, object->getColorspace(&read));
  EXPECT_EQ(other, read);
  EXPECT_EQ(nullptr, createColorSpace(nullptr));
  // detach() hands over the reference without dropping it, so this release is the last one. A
  // count of 0 shows that reading and setting the descriptor left no reference behind.
  EXPECT_EQ(0u, object.detach()->release());
}

TEST(ColorSpaceManagement, TheDirect2DFactoryServesColourManagementThroughItsSlots) {
  IPtr<IFactory2> factory(static_cast<IFactory2*>(createGraphicsFactory2(fuidData(IFactory2::iid), "D2D")));
  ASSERT_TRUE(factory);
  IPtr<IColorManagement> management = QueryPtr<IColorManagement>(factory);
  ASSERT_TRUE(management);
  const ColorSpaceDescriptor source = kSrgbFull;
  const ColorSpaceDescriptor target = kBt709Limited;
  // Calls by position in the virtual table, which pins the binary layout: slots 0 to 2 belong to
  // the base interface, 3 creates a colour space, 4 converts floats and 5 converts packed colours.
  // Reordering the interface's methods breaks this test even where C++ callers would still
  // compile.
  auto* from = TestSupport::callSlot<IColorspace*>(management.get(), 3, &source);
  auto* to = TestSupport::callSlot<IColorspace*>(management.get(), 3, &target);
  ASSERT_TRUE(from && to);
  const float in[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  float out[4] = {};
  EXPECT_EQ(S_OK, TestSupport::callSlot<ResultCode>(management.get(), 4, from, to, in, out));
  EXPECT_NEAR(16.0f / 255.0f, out[0], 1e-5f);
  const uint32 white = 0xFFFFFFFF;
  uint32 packed = 0;
  EXPECT_EQ(S_OK, TestSupport::callSlot<ResultCode>(management.get(), 5, from, to, &white, &packed));
  EXPECT_EQ(0xFFEBEBEBu, packed);
  // These are raw pointers, so the test has to release them itself; 0 also shows that the
  // conversions kept no reference.
  EXPECT_EQ(0u, from->release());
  EXPECT_EQ(0u, to->release());
}

}  // namespace
