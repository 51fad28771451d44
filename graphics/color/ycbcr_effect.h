// The YCbCr effect: a Direct2D custom effect, its own single draw transform,
// that turns video planes in Y'CbCr (or pixels in R'G'B') into premultiplied
// RGBA on the GPU with range expansion, the source matrix and colour
// management between a source and a target colour space. Registered twice
// with every Direct2D factory of a GPU context: with two inputs (luma and
// interleaved chroma planes) and with one (packed pixels).
#pragma once

#include "graphics/color/ycbcr_constants.h"

#include <d2d1_1.h>
#include <d2d1effectauthor.h>

namespace Malvor {
namespace Graphics {

class YCbCrEffect final : public ID2D1EffectImpl, public ID2D1DrawTransform {
 public:
  static const CLSID planarClassId;  // two inputs: 'InY', 'InCbCr'
  static const CLSID packedClassId;  // one input: 'InY'

  // Registers the two-input class, then (when that succeeded) the one-input
  // class; answers the first failure or the last result.
  static HRESULT registerEffects(ID2D1Factory1* factory);
  // Unregisters the one-input class, then (when that succeeded) the other.
  static HRESULT unregisterEffects(ID2D1Factory1* factory);

  // The range expansion of a source (YCbCrConstants::rangeScaleOf).
  static YCbCrConstants::RangeScale computeRangeScale(ColorSpaceDescriptor source, uint32 bits);
  // The Y'CbCr block of the constant buffer for the luma weights kb and kr
  // (YCbCrConstants::fillYCbCrBlock).
  static void buildYCbCrMatrix(float kb, float kr, const YCbCrConstants::RangeScale& range, float block[16]);

  // Class factories: a new effect of 2 resp. 1 inputs; E_OUTOFMEMORY.
  static HRESULT CALLBACK createPlanar(IUnknown** effect);
  static HRESULT CALLBACK createPacked(IUnknown** effect);

  // Property callbacks, in the order of the effect's properties. Getters
  // write 4 to actualSize when given; without data or with dataSize 0 they
  // answer S_OK without data, with dataSize below 4 ERROR_INSUFFICIENT_BUFFER.
  // Setters refuse a dataSize other than 4 (E_INVALIDARG); "Source Bits"
  // keeps only 8 to 32 and answers S_FALSE for other values.
  static HRESULT CALLBACK setSourceColorspace(IUnknown* effect, const BYTE* data, UINT32 dataSize);
  static HRESULT CALLBACK getSourceColorspace(const IUnknown* effect, BYTE* data, UINT32 dataSize, UINT32* actualSize);
  static HRESULT CALLBACK setTargetColorspace(IUnknown* effect, const BYTE* data, UINT32 dataSize);
  static HRESULT CALLBACK getTargetColorspace(const IUnknown* effect, BYTE* data, UINT32 dataSize, UINT32* actualSize);
  static HRESULT CALLBACK setTargetAlpha(IUnknown* effect, const BYTE* data, UINT32 dataSize);
  static HRESULT CALLBACK getTargetAlpha(const IUnknown* effect, BYTE* data, UINT32 dataSize, UINT32* actualSize);
  static HRESULT CALLBACK setSourceBits(IUnknown* effect, const BYTE* data, UINT32 dataSize);
  static HRESULT CALLBACK getSourceBits(const IUnknown* effect, BYTE* data, UINT32 dataSize, UINT32* actualSize);

  // IUnknown (shared by both parts): the reference count is not atomic, an
  // effect is used by one thread at a time.
  STDMETHOD(QueryInterface)(REFIID iid, void** object) override;
  STDMETHOD_(ULONG, AddRef)() override;
  STDMETHOD_(ULONG, Release)() override;

  // ID2D1EffectImpl
  STDMETHOD(Initialize)(ID2D1EffectContext* context, ID2D1TransformGraph* graph) override;
  STDMETHOD(PrepareForRender)(D2D1_CHANGE_TYPE changeType) override;
  STDMETHOD(SetGraph)(ID2D1TransformGraph* graph) override;

  // ID2D1DrawTransform
  STDMETHOD_(UINT32, GetInputCount)() const override;
  STDMETHOD(MapOutputRectToInputRects)(const D2D1_RECT_L* outputRect, D2D1_RECT_L* inputRects,
                                       UINT32 inputRectsCount) const override;
  STDMETHOD(MapInputRectsToOutputRect)(const D2D1_RECT_L* inputRects, const D2D1_RECT_L* inputOpaqueSubRects,
                                       UINT32 inputRectCount, D2D1_RECT_L* outputRect,
                                       D2D1_RECT_L* outputOpaqueSubRect) override;
  STDMETHOD(MapInvalidRect)(UINT32 inputIndex, D2D1_RECT_L invalidInputRect,
                            D2D1_RECT_L* invalidOutputRect) const override;
  STDMETHOD(SetDrawInfo)(ID2D1DrawInfo* drawInfo) override;

 private:
  explicit YCbCrEffect(uint32 inputCount);
  static HRESULT create(uint32 inputCount, IUnknown** effect);
  ~YCbCrEffect();

  static YCbCrEffect* fromUnknown(IUnknown* effect);
  static const YCbCrEffect* fromUnknown(const IUnknown* effect);
  HRESULT updateConstants();

  YCbCrConstants::Buffer buffer = {};
  ID2D1DrawInfo* drawInfo = nullptr;
  ID2D1EffectContext* effectContext = nullptr;
  uint32 refCount = 1;
  uint32 inputCount;
  D2D1_RECT_L inputRect = {0, 0, 0, 0};
  // How far the chroma input is subsampled, as its rectangle against the
  // luma input's shows (4:2:0 until Direct2D has shown them).
  uint32 chromaShiftX = 1;
  uint32 chromaShiftY = 1;
  float dpi = 96.0f;
  float targetAlpha = 1.0f;
  uint32 sourceBits = 8;
  ColorSpaceDescriptor sourceColorspace = 0x01020202;
  ColorSpaceDescriptor targetColorspace = 0x01020202;
};

}  // namespace Graphics
}  // namespace Malvor
