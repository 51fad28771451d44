// Colour-space management of the Direct2D back end: colour-space objects,
// single colours converted between two colour spaces on the CPU, and the
// building blocks (transfer records, primaries matrices) that the GPU
// conversion of the YCbCr effect shares.
#pragma once

#include "foundation/funknown.h"
#include "graphics/interfaces/colorspace.h"

namespace Malvor {
namespace Graphics {
namespace ColorSpaceManagement {

// The four code points of a descriptor.
inline uint8 primaries(ColorSpaceDescriptor descriptor) { return uint8(descriptor); }
inline uint8 transfer(ColorSpaceDescriptor descriptor) { return uint8(descriptor >> 8); }
inline uint8 matrixCoefficients(ColorSpaceDescriptor descriptor) { return uint8(descriptor >> 16); }
inline uint8 range(ColorSpaceDescriptor descriptor) { return uint8(descriptor >> 24); }
// Range bytes 1 and 5 are limited (video) range; 0 and 4 full range. 4 and 5
// add the camera forms of the transfer curves to full and limited range.
inline bool isLimitedRange(ColorSpaceDescriptor descriptor) {
  return range(descriptor) == 1 || range(descriptor) == 5;
}

// A transfer curve as eight floats (the last three always 0), laid out as
// the YCbCr effect's constant buffer holds it. Per component c:
// decoding c < threshold ? c * slope : |c * scale + offset| ^ exponent;
// encoding c < threshold ? c * slope : (|c| ^ exponent - offset) * scale.
struct TransferParameters {
  float scale = 1.0f;
  float offset = 0.0f;
  float slope = 1.0f;
  float threshold = 0.0f;
  float exponent = 1.0f;
  float reserved[3] = {0.0f, 0.0f, 0.0f};
};
static_assert(sizeof(TransferParameters) == 32);

// Linear target RGB = m * linear source RGB (m[row][column]).
struct PrimariesMatrix {
  float m[3][3];
};

// The decoding (encode false) or encoding record of the descriptor's
// transfer code; codes without a curve of their own give pure power 1.0.
TransferParameters getTransferParameters(ColorSpaceDescriptor descriptor, bool encode);
// The matrix from the source's primaries to the target's; the identity for
// equal primaries and for every pair without a matrix of its own.
PrimariesMatrix getPrimariesMatrix(ColorSpaceDescriptor from, ColorSpaceDescriptor to);

float applyDecoding(const TransferParameters& curve, float c);
float applyEncoding(const TransferParameters& curve, float c);
// SMPTE ST 2084 EOTF (1.0 means 10000 cd/m2) and the ARIB STD-B67 curves.
float pqEotf(float c);
float hlgInverseOetf(float c);
float hlgOetf(float c);
// HLG source light prepared for a target of the given transfer code.
void toneMap(uint8 targetTransfer, float rgb[3]);

// One colour (R, G, B, A) converted from one colour space to another; alpha
// passes unchanged. S_OK.
ResultCode convert(ColorSpaceDescriptor from, ColorSpaceDescriptor to, const float in[4], float out[4]);

// The three operations of IColorManagement.
// A new colour-space object with one reference for the caller; null without
// a descriptor or when memory runs out.
IColorspace* createColorSpace(const ColorSpaceDescriptor* descriptor);
// S_OK; S_FALSE with out untouched when a colour space cannot report its
// descriptor; E_INVALIDARG without in or out.
ResultCode convertColor(IColorspace* from, IColorspace* to, const float in[4], float out[4]);
// As convertColor on a packed ColorARGB word: R, G, B rounded and clamped to
// 0..255, the alpha byte passed unchanged.
ResultCode convertColor8(IColorspace* from, IColorspace* to, const uint32* in, uint32* out);

class ColorSpace : public FUnknownImpl::ImplementsImpl<QueryInterfaceEnd<RefCounted>, Directly<IColorspace>> {
 public:
  explicit ColorSpace(ColorSpaceDescriptor descriptor) : descriptor(descriptor) {}

  ResultCode getColorspace(ColorSpaceDescriptor* out) override;
  ResultCode setColorspace(const ColorSpaceDescriptor* in) override;

 private:
  ColorSpaceDescriptor descriptor;
};

}  // namespace ColorSpaceManagement
}  // namespace Graphics
}  // namespace Malvor
