// Colour spaces: the descriptor word, the colour space of a device or
// texture, and the colour management of the Direct2D factories.
#pragma once

#include "foundation/funknown.h"
#include "graphics/interfaces/forward.h"

namespace Malvor {
namespace Graphics {

// Four ITU-T H.273 code points in one word: byte 0 colour primaries, byte 1
// transfer characteristics, byte 2 matrix coefficients, byte 3 range (0 full,
// 1 limited; 4 full and 5 limited with the camera-side forms of the
// transfer curves).
// 0x01020202 reads primaries 2, transfer 2, matrix 2, range 1.
using ColorSpaceDescriptor = uint32;

// The colour space of a draw device, a texture or a colour-space object.
class IColorspace : public FUnknown {
 public:
  // Slot 3: writes the descriptor into *descriptor. S_OK; E_INVALIDARG for a
  // null descriptor.
  virtual ResultCode getColorspace(ColorSpaceDescriptor* descriptor) = 0;
  // Slot 4: takes the descriptor. S_OK; E_INVALIDARG for a null descriptor.
  virtual ResultCode setColorspace(const ColorSpaceDescriptor* descriptor) = 0;

  MALVOR_DECLARE_IID("{EF7205AD-0CFC-4CC9-9AC0-474F4945B49D}");
};

// Colour conversion between colour spaces (both Direct2D factories). Colour
// values are R, G, B, A; packed ones are ColorARGB words.
class IColorManagement : public FUnknown {
 public:
  // Slot 3: a new colour-space object holding *descriptor (one reference for
  // the caller); null without a descriptor or when memory runs out.
  virtual IColorspace* createColorspace(const ColorSpaceDescriptor* descriptor) = 0;
  // Slot 4: converts one colour of four floats (R, G, B, A; nominally 0..1)
  // from one colour space to another; alpha passes unchanged and results are
  // not clamped. S_OK; S_FALSE (out untouched) when either colour space is
  // missing or cannot report its descriptor; E_INVALIDARG without in or out.
  // Unknown code points convert as linear curves with unchanged primaries.
  virtual ResultCode convertColor(IColorspace* from, IColorspace* to, const float in[4], float out[4]) = 0;
  // Slot 5: as convertColor on one packed colour: R, G and B rounded and
  // clamped to 0..255, the alpha byte copied unchanged.
  virtual ResultCode convertColorARGB(IColorspace* from, IColorspace* to, const uint32* in, uint32* out) = 0;

  MALVOR_DECLARE_IID("{82B46440-C6D8-48E1-B51D-C73530587719}");
};

}  // namespace Graphics
}  // namespace Malvor
