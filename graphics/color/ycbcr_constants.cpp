/*
 * Turns a pair of colour space descriptors, a bit depth, an alpha and a DPI into the constants of
 * the conversion shaders, and names the shader that goes with them. buildBuffer drives the rest:
 * the source's matrix code gives the luma weights, its range gives the scales, and both together
 * fill the Y'CbCr block. The mode then decides whether primaries and transfer curves are filled
 * in, and the same mode is what shaderFor expects.
 */
#include "graphics/color/ycbcr_constants.h"

namespace Malvor {
namespace Graphics {
namespace YCbCrConstants {

namespace {

constexpr uint8 kUnspecified = 2;

// {50494A74-B7A1-4987-A022-02AC8E1EF60D} and so on: packed SDR, HLG, PQ, then planar.
constexpr GUID kShaders[2][3] = {
    {{0x50494A74, 0xB7A1, 0x4987, {0xA0, 0x22, 0x02, 0xAC, 0x8E, 0x1E, 0xF6, 0x0D}},
     {0xC036E33F, 0xAAF5, 0x49E1, {0xBB, 0xA1, 0x6A, 0x8E, 0x54, 0xA2, 0xC9, 0xCC}},
     {0x7668BD7E, 0x4BC6, 0x4A0F, {0xB2, 0x8A, 0xE5, 0x12, 0x91, 0xBE, 0x32, 0xBA}}},
    {{0x2A0030F2, 0x9520, 0x4AE0, {0x9B, 0x3E, 0x48, 0xC4, 0x00, 0xD6, 0x9A, 0xE4}},
     {0x99499A69, 0x7921, 0x4852, {0x94, 0xDD, 0x03, 0x87, 0xEB, 0x16, 0x9A, 0x8C}},
     {0x1CD44456, 0x3FFC, 0x42E1, {0xB8, 0xD6, 0x7F, 0xEC, 0x17, 0x5B, 0xAC, 0x6D}}},
};

}  // namespace

RangeScale rangeScaleOf(ColorSpaceDescriptor source, uint32 bits) {
  if (bits < 8 || bits > 32)
    bits = 8;
  // The largest code of the depth and the chroma zero point 2^(bits-1), as
  // the sampler normalises codes: exact for every depth up to 32 bits.
  double maximum = double((uint64(1) << bits) - 1);
  // The shift is done in 64 bits because 32 bits per sample would need 2^32. For 10 bits this is
  // 512 / 1023, slightly above one half.
  float chromaZero = float(double(uint64(1) << (bits - 1)) / maximum);
  if (!ColorSpaceManagement::isLimitedRange(source))
    return {1.0f, 1.0f, 0.0f, chromaZero};
  // Limited range levels are defined for 8 bits and grow by this factor. For 10 bits it is 4, so
  // luma scales by 1023 / 876, chroma by 1023 / 896, and the black level is 64 / 1023.
  double step = double(uint64(1) << (bits - 8));
  return {float(maximum / (step * 219.0)), float(maximum / (step * 224.0)), float(step * 16.0 / maximum), chromaZero};
}

void fillYCbCrBlock(float kb, float kr, const RangeScale& range, float block[16]) {
  // The three weights add up to 1, and green is found by solving the luma equation for it, hence
  // the divisions by kg, which must not be 0. With kb 0.0722 and kr 0.2126, kg is 0.7152; at full
  // range Cb adds 1.8556 to blue and -0.1873 to green, and Cr adds 1.5748 to red and -0.4681 to
  // green.
  float kg = 1.0f - kb - kr;
  const float values[16] = {
      range.yScale, range.yScale, range.yScale, 0.0f,
      0.0f, -(2.0f - 2.0f * kb) * kb / kg * range.cScale, (2.0f - 2.0f * kb) * range.cScale, 0.0f,
      (2.0f - 2.0f * kr) * range.cScale, -(2.0f - 2.0f * kr) * kr / kg * range.cScale, 0.0f, 0.0f,
      -range.yOffset, -range.cOffset, -range.cOffset, 0.0f,
  };
  for (int i = 0; i < 16; ++i)
    block[i] = values[i];
}

Mode selectMode(ColorSpaceDescriptor source, ColorSpaceDescriptor target) {
  using namespace ColorSpaceManagement;
  // Tested first, so an unspecified target switches management off even for a PQ or HLG source.
  // The target's transfer code has no other say in the mode.
  if (primaries(source) == kUnspecified || transfer(source) == kUnspecified || primaries(target) == kUnspecified ||
      transfer(target) == kUnspecified)
    return kModeNone;
  if (transfer(source) == 18)
    return kModeHlg;
  if (transfer(source) == 16)
    return kModePq;
  return kModeSdr;
}

Buffer buildBuffer(ColorSpaceDescriptor source, ColorSpaceDescriptor target, uint32 sourceBits, float targetAlpha,
                   float dpi) {
  Buffer buffer = {};
  RangeScale range = rangeScaleOf(source, sourceBits);
  float kb = 0.0f;
  float kr = 0.0f;
  switch (ColorSpaceManagement::matrixCoefficients(source)) {
    case 1: kb = 0.0722f, kr = 0.2126f; break;
    case 9: kb = 0.0593f, kr = 0.2627f; break;
    case 4:
    case 5:
    case 6: kb = 0.114f, kr = 0.299f; break;
    case 7: kb = 0.087f, kr = 0.212f; break;
    // kb and kr stay 0 here, which makes kg 1 and keeps the division in fillYCbCrBlock defined.
    default:
      // No weights: every output channel is the first input channel.
      range = {1.0f, 0.0f, 0.0f, 0.0f};
      break;
  }
  fillYCbCrBlock(kb, kr, range, buffer.ycbcr);

  buffer.mode = selectMode(source, target);
  ColorSpaceManagement::PrimariesMatrix matrix = {{{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}}};
  if (buffer.mode != kModeNone) {
    matrix = ColorSpaceManagement::getPrimariesMatrix(source, target);
    buffer.decoding = ColorSpaceManagement::getTransferParameters(source, false);
    buffer.encoding = ColorSpaceManagement::getTransferParameters(target, true);
    buffer.targetTransfer = ColorSpaceManagement::transfer(target);
  }
  // Transposes the matrix into rows padded to four floats: m[0][2] lands in gamut[8]. The fourth
  // float of each row keeps the 0 from the initialisation.
  for (int row = 0; row < 3; ++row) {
    for (int column = 0; column < 3; ++column)
      buffer.gamut[row * 4 + column] = matrix.m[column][row];
  }
  buffer.targetAlpha = targetAlpha;
  buffer.dpi = dpi;
  return buffer;
}

const GUID& shaderFor(uint32 inputCount, uint32 mode) {
  uint32 variant = mode == kModeHlg ? 1 : mode == kModePq ? 2 : 0;
  return kShaders[inputCount == 2 ? 1 : 0][variant];
}

}  // namespace YCbCrConstants
}  // namespace Graphics
}  // namespace Malvor
