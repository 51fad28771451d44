// The constant buffer of the YCbCr conversion, shared by the Direct2D effect
// and its Direct3D stand-in: the Y'CbCr-to-R'G'B' block of the source, the
// primaries matrix and transfer curves between source and target, the target
// alpha, the colour-management mode and the DPI. Built from the effect's
// properties alone, so the same properties always give the same buffer.
#pragma once

#include "graphics/color/color_space_management.h"

#include <guiddef.h>

namespace Malvor {
namespace Graphics {
namespace YCbCrConstants {

// Colour-management modes of the shaders.
enum Mode : uint32 { kModeNone = 0, kModeSdr = 1, kModeHlg = 2, kModePq = 3 };

// 48 values of 4 bytes, in the order the shaders read them.
struct Buffer {
  float ycbcr[16];  // Y, Cb and Cr columns (contributions to R, G, B), then the offsets
  float gamut[12];  // three rows of four floats holding the columns of the primaries matrix
  ColorSpaceManagement::TransferParameters decoding;  // of the source
  ColorSpaceManagement::TransferParameters encoding;  // of the target
  float targetAlpha;
  uint32 mode;
  float dpi;
  // The target's transfer code: the shaders encode PQ (16) and HLG (18)
  // themselves, every other code by the encoding record.
  uint32 targetTransfer;
};
// A whole number of 16-byte registers, as Direct3D constant buffers need.
static_assert(sizeof(Buffer) == 192);

// The range expansion of a source with some significant bits per sample.
struct RangeScale {
  float yScale;
  float cScale;
  float yOffset;
  float cOffset;
};

// The range expansion of a source of that many significant bits per sample
// (8 to 32; others count as 8): limited range (range byte 1 or 5) scales
// luma by (2^bits - 1) / (2^(bits - 8) * 219), chroma by
// (2^bits - 1) / (2^(bits - 8) * 224) and takes the black level off luma;
// full range leaves both. The chroma offset is the normalised zero code
// 2^(bits - 1) / (2^bits - 1) either way (128/255 for 8 bits). The effect
// answers it as YCbCrEffect::computeRangeScale.
RangeScale rangeScaleOf(ColorSpaceDescriptor source, uint32 bits);

// The Y'CbCr block of the buffer for the luma weights kb and kr; the effect
// answers it as YCbCrEffect::buildYCbCrMatrix.
void fillYCbCrBlock(float kb, float kr, const RangeScale& range, float block[16]);

// The mode a source and target select: none when a primaries or transfer
// code of either is 2 (unspecified), else by the source transfer.
Mode selectMode(ColorSpaceDescriptor source, ColorSpaceDescriptor target);

// The whole buffer. Without colour management (mode none) the gamut is the
// identity and both curves are pure power 1.0.
Buffer buildBuffer(ColorSpaceDescriptor source, ColorSpaceDescriptor target, uint32 sourceBits, float targetAlpha,
                   float dpi);

// The pixel shader of a mode (none and SDR share one) for one or two inputs.
const GUID& shaderFor(uint32 inputCount, uint32 mode);

}  // namespace YCbCrConstants
}  // namespace Graphics
}  // namespace Malvor
