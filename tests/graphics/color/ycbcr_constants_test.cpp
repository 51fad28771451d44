/*
 * Checks the numbers handed to the Y'CbCr shader, without a GPU device. buildBuffer turns a source
 * and a target colour space, a bit depth, an alpha and a dpi into one constant buffer, and the
 * tests take it apart: layout, range scaling, matrix, mode, gamut and transfer curves. The colour
 * spaces are packed codes with one field per byte, from the top: range, matrix, transfer and
 * primaries. The last test covers shaderFor, which picks the shader that goes with the mode.
 */
#include "graphics/color/ycbcr_constants.h"
#include "graphics/color/ycbcr_effect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>

using namespace Malvor;
using namespace Malvor::Graphics;
using namespace Malvor::Graphics::YCbCrConstants;

namespace {

// Offsets are counted in 4-byte floats. The shader reads by position, so a moved field would still
// compile but feed it wrong values. The four scalars from targetAlpha on fill one 16-byte
// register, and Direct3D wants the size of a constant buffer to be a multiple of 16.
TEST(YCbCrConstants, BufferLayoutIsTheShadersOne) {
  EXPECT_EQ(0u, offsetof(Buffer, ycbcr));
  EXPECT_EQ(16u * 4, offsetof(Buffer, gamut));
  EXPECT_EQ(28u * 4, offsetof(Buffer, decoding));
  EXPECT_EQ(36u * 4, offsetof(Buffer, encoding));
  EXPECT_EQ(44u * 4, offsetof(Buffer, targetAlpha));
  EXPECT_EQ(45u * 4, offsetof(Buffer, mode));
  EXPECT_EQ(46u * 4, offsetof(Buffer, dpi));
  EXPECT_EQ(47u * 4, offsetof(Buffer, targetTransfer));
  EXPECT_EQ(0u, sizeof(Buffer) % 16);
}

TEST(YCbCrConstants, RangeScalesByRangeAndDepth) {
  struct Case {
    ColorSpaceDescriptor source;
    uint32 bits;
    RangeScale expected;
  };
  // The chroma zero point is the code 2^(bits - 1), normalised by the
  // largest code 2^bits - 1, in either range.
  auto zero = [](int bits) { return float(std::ldexp(1.0, bits - 1) / (std::ldexp(1.0, bits) - 1.0)); };
  // A top byte of 1 or 5 expects limited range, 0 or 4 full range. For 10 bits, limited luma runs
  // from 64 to 940: (940 - 64) / 1023 times 1023 / 876 gives 1. The 32-bit row is worked out in
  // double, as a float can't hold 4294967295 exactly.
  const Case cases[] = {
      {0x01010101, 8, {255.0f / 219.0f, 255.0f / 224.0f, 16.0f / 255.0f, 128.0f / 255.0f}},
      {0x05010101, 8, {255.0f / 219.0f, 255.0f / 224.0f, 16.0f / 255.0f, 128.0f / 255.0f}},
      {0x01010101, 10, {1023.0f / (4.0f * 219.0f), 1023.0f / (4.0f * 224.0f), 64.0f / 1023.0f, 512.0f / 1023.0f}},
      {0x01010101, 16,
       {65535.0f / (256.0f * 219.0f), 65535.0f / (256.0f * 224.0f), 4096.0f / 65535.0f, 32768.0f / 65535.0f}},
      {0x01010101, 32,
       {float(4294967295.0 / (16777216.0 * 219.0)), float(4294967295.0 / (16777216.0 * 224.0)),
        float(16777216.0 * 16.0 / 4294967295.0), zero(32)}},
      {0x00010101, 8, {1.0f, 1.0f, 0.0f, 128.0f / 255.0f}},
      {0x04010101, 10, {1.0f, 1.0f, 0.0f, 512.0f / 1023.0f}},
      {0x00010101, 12, {1.0f, 1.0f, 0.0f, 2048.0f / 4095.0f}},
  };
  for (const Case& c : cases) {
    RangeScale got = YCbCrEffect::computeRangeScale(c.source, c.bits);
    // EXPECT_FLOAT_EQ allows a few units in the last place, so the library may order its
    // arithmetic differently from the table.
    EXPECT_FLOAT_EQ(c.expected.yScale, got.yScale) << std::hex << c.source << " " << std::dec << c.bits;
    EXPECT_FLOAT_EQ(c.expected.cScale, got.cScale) << std::hex << c.source << " " << std::dec << c.bits;
    EXPECT_FLOAT_EQ(c.expected.yOffset, got.yOffset) << std::hex << c.source << " " << std::dec << c.bits;
    EXPECT_FLOAT_EQ(c.expected.cOffset, got.cOffset) << std::hex << c.source << " " << std::dec << c.bits;
  }
}

TEST(YCbCrConstants, Bt709MatrixTurnsVideoWhiteAndRedIntoRgb) {
  Buffer buffer = buildBuffer(0x01010101, 0x01020202, 8, 1.0f, 96.0f);
  // Applies the matrix to a row vector: entries 0 to 2 weigh Y, 4 to 6 Cb and 8 to 10 Cr for red,
  // green and blue. Entries 12 to 14 are negative offsets, added before the weights: white has
  // 235/255 - 16/255 = 219/255, which the scale 255/219 brings to 1.
  auto toRgb = [&](float y, float cb, float cr, int channel) {
    const float* b = buffer.ycbcr;
    float yy = y + b[12];
    float u = cb + b[13];
    float v = cr + b[14];
    return yy * b[channel] + u * b[4 + channel] + v * b[8 + channel];
  };
  for (int channel = 0; channel < 3; ++channel)
    EXPECT_NEAR(1.0f, toRgb(235.0f / 255.0f, 128.0f / 255.0f, 128.0f / 255.0f, channel), 0.01f);
  // BT.709 limited red: Y 63, Cb 102, Cr 240.
  EXPECT_NEAR(1.0f, toRgb(63.0f / 255.0f, 102.0f / 255.0f, 240.0f / 255.0f, 0), 0.01f);
  // Here Y is (63 - 16) / 219 = 0.215, Cb (102 - 128) / 224 = -0.116 and Cr (240 - 128) / 224 =
  // 0.5. Green is 0.215 + 0.187 * 0.116 - 0.468 * 0.5, about 0.002. The tolerance absorbs the
  // rounding of the codes to whole numbers.
  EXPECT_NEAR(0.0f, toRgb(63.0f / 255.0f, 102.0f / 255.0f, 240.0f / 255.0f, 1), 0.01f);
  EXPECT_NEAR(0.0f, toRgb(63.0f / 255.0f, 102.0f / 255.0f, 240.0f / 255.0f, 2), 0.01f);
  EXPECT_EQ(0.0f, buffer.ycbcr[3] + buffer.ycbcr[7] + buffer.ycbcr[11] + buffer.ycbcr[15]);
}

TEST(YCbCrConstants, MatrixWeightsBySourceCode) {
  struct Case {
    uint8 matrix;
    float kb;
    float kr;
  };
  // Codes 4, 5 and 6 share one pair of weights.
  const Case cases[] = {{1, 0.0722f, 0.2126f}, {9, 0.0593f, 0.2627f}, {4, 0.114f, 0.299f},
                        {5, 0.114f, 0.299f},   {6, 0.114f, 0.299f},   {7, 0.087f, 0.212f}};
  for (const Case& c : cases) {
    // The shift binds tighter than the or, so matrix 9 gives 0x00090101. The zero top byte means
    // full range, which keeps the luma and chroma scales at 1 and leaves the bare weights in the
    // matrix.
    Buffer buffer = buildBuffer(0x00000101u | uint32(c.matrix) << 16, 0x01020202, 8, 1.0f, 96.0f);
    float expected[16];
    YCbCrEffect::buildYCbCrMatrix(c.kb, c.kr, {1.0f, 1.0f, 0.0f, 128.0f / 255.0f}, expected);
    for (int i = 0; i < 16; ++i)
      EXPECT_EQ(expected[i], buffer.ycbcr[i]) << int(c.matrix) << " " << i;
    // Entry 6 is blue in the Cb row. For code 1 it is 2 - 2 * 0.0722 = 1.8556.
    EXPECT_FLOAT_EQ((2.0f - 2.0f * c.kb), buffer.ycbcr[6]);  // Cb into blue
    EXPECT_FLOAT_EQ((2.0f - 2.0f * c.kr), buffer.ycbcr[8]);  // Cr into red
  }
}

TEST(YCbCrConstants, SourcesWithoutMatrixPassTheFirstChannelThrough) {
  Buffer buffer = buildBuffer(0x01000101, 0x01020202, 8, 1.0f, 96.0f);
  // The entries not listed are zero, offsets included, even though the source is limited range. A
  // first channel of 0.5 becomes the grey (0.5, 0.5, 0.5).
  const float expected[16] = {1.0f, 1.0f, 1.0f, 0.0f};
  for (int i = 0; i < 16; ++i)
    EXPECT_EQ(expected[i], buffer.ycbcr[i]) << i;
}

TEST(YCbCrConstants, ModeBySourceAndTarget) {
  struct Case {
    ColorSpaceDescriptor source;
    ColorSpaceDescriptor target;
    Mode mode;
  };
  // The source's transfer byte picks the mode: 0x01 SDR, 0x12 HLG, 0x10 PQ. A 2, meaning
  // unspecified, in the transfer or primaries byte of either side gives kModeNone, as in the last
  // case, where an HLG source meets a target without a transfer.
  const Case cases[] = {
      {0x01010101, 0x00010D01, kModeSdr}, {0x01011209, 0x00010D01, kModeHlg}, {0x01011009, 0x00010D01, kModePq},
      {0x01010102, 0x00010D01, kModeNone}, {0x01010201, 0x00010D01, kModeNone}, {0x01010101, 0x00010D02, kModeNone},
      {0x01010101, 0x01020202, kModeNone}, {0x01011209, 0x00010201, kModeNone},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.mode, selectMode(c.source, c.target)) << std::hex << c.source << " " << c.target;
    EXPECT_EQ(uint32(c.mode), buildBuffer(c.source, c.target, 8, 1.0f, 96.0f).mode);
  }
}

TEST(YCbCrConstants, ColourManagedBufferCarriesMatrixColumnsAndCurves) {
  Buffer buffer = buildBuffer(0x01010109, 0x00010D01, 10, 0.5f, 120.0f);  // BT.2020 to sRGB
  ColorSpaceManagement::PrimariesMatrix m = ColorSpaceManagement::getPrimariesMatrix(0x01010109, 0x00010D01);
  // The indices are swapped on purpose: each group of four floats holds one column of the matrix
  // and a zero as padding, so gamut[1] is m[1][0].
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 3; ++column)
      EXPECT_EQ(m.m[column][row], buffer.gamut[row * 4 + column]);
    EXPECT_EQ(0.0f, buffer.gamut[row * 4 + 3]);
  }
  // Decoding follows the source's transfer, encoding the target's; 12.92 is the slope of sRGB's
  // linear part near black.
  EXPECT_EQ(2.4f, buffer.decoding.exponent);
  EXPECT_EQ(12.92f, buffer.encoding.slope);
  EXPECT_EQ(0.5f, buffer.targetAlpha);
  EXPECT_EQ(120.0f, buffer.dpi);
  // The target's transfer byte as a plain number: 0x0D is 13, and below 0x10 is 16 and 0x12 is 18.
  EXPECT_EQ(13u, buffer.targetTransfer);
  EXPECT_EQ(16u, buildBuffer(0x01010101, 0x00091009, 8, 1.0f, 96.0f).targetTransfer);
  EXPECT_EQ(18u, buildBuffer(0x01011209, 0x00091209, 8, 1.0f, 96.0f).targetTransfer);
}

TEST(YCbCrConstants, WithoutColourManagementTheGamutIsIdentityAndTheCurvesLinear) {
  Buffer buffer = buildBuffer(0x01010109, 0x01020202, 8, 1.0f, 96.0f);
  // The neutral values below hold for kModeNone, so another mode ends the test here.
  ASSERT_EQ(uint32(kModeNone), buffer.mode);
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 4; ++column)
      EXPECT_EQ(row == column ? 1.0f : 0.0f, buffer.gamut[row * 4 + column]);
  }
  for (const ColorSpaceManagement::TransferParameters* curve : {&buffer.decoding, &buffer.encoding}) {
    EXPECT_EQ(1.0f, curve->scale);
    EXPECT_EQ(0.0f, curve->offset);
    EXPECT_EQ(1.0f, curve->slope);
    EXPECT_EQ(0.0f, curve->threshold);
    EXPECT_EQ(1.0f, curve->exponent);
  }
}

TEST(YCbCrConstants, ShaderByInputCountAndMode) {
  // The identifiers are spelled out rather than taken from the library, so a changed or swapped
  // one fails the test.
  const GUID packedSdr = {0x50494A74, 0xB7A1, 0x4987, {0xA0, 0x22, 0x02, 0xAC, 0x8E, 0x1E, 0xF6, 0x0D}};
  const GUID packedHlg = {0xC036E33F, 0xAAF5, 0x49E1, {0xBB, 0xA1, 0x6A, 0x8E, 0x54, 0xA2, 0xC9, 0xCC}};
  const GUID packedPq = {0x7668BD7E, 0x4BC6, 0x4A0F, {0xB2, 0x8A, 0xE5, 0x12, 0x91, 0xBE, 0x32, 0xBA}};
  const GUID planarSdr = {0x2A0030F2, 0x9520, 0x4AE0, {0x9B, 0x3E, 0x48, 0xC4, 0x00, 0xD6, 0x9A, 0xE4}};
  const GUID planarHlg = {0x99499A69, 0x7921, 0x4852, {0x94, 0xDD, 0x03, 0x87, 0xEB, 0x16, 0x9A, 0x8C}};
  const GUID planarPq = {0x1CD44456, 0x3FFC, 0x42E1, {0xB8, 0xD6, 0x7F, 0xEC, 0x17, 0x5B, 0xAC, 0x6D}};
  // Without colour management the SDR shader serves too, since the buffer then holds an identity
  // gamut and linear curves.
  EXPECT_EQ(packedSdr, shaderFor(1, kModeNone));
  EXPECT_EQ(packedSdr, shaderFor(1, kModeSdr));
  EXPECT_EQ(packedHlg, shaderFor(1, kModeHlg));
  EXPECT_EQ(packedPq, shaderFor(1, kModePq));
  // 7 is none of the modes tested here and falls back to the SDR shader.
  EXPECT_EQ(packedSdr, shaderFor(1, 7));
  EXPECT_EQ(planarSdr, shaderFor(2, kModeNone));
  EXPECT_EQ(planarSdr, shaderFor(2, kModeSdr));
  EXPECT_EQ(planarHlg, shaderFor(2, kModeHlg));
  EXPECT_EQ(planarPq, shaderFor(2, kModePq));
}

}  // namespace
