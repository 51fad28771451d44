/*
 * Implements a Direct2D custom effect that converts one packed input or two planar inputs to RGB
 * with a pixel shader. One object serves as both the effect and its only transform node. Direct2D
 * creates it through the registered factories, then Initialize loads the shaders and SetDrawInfo
 * supplies the object that takes shader and constants. Property setters merely store values;
 * PrepareForRender turns them into a constant buffer and picks the matching shader. The rectangle
 * mappings share state too: mapping inputs to output records the luma rectangle and the chroma
 * subsampling that the other mappings use.
 */
#include "graphics/color/ycbcr_effect.h"

#include "graphics/color/ycbcr_shader_code.h"

#include <cstring>
#include <iterator>
#include <new>

namespace Malvor {
namespace Graphics {

const CLSID YCbCrEffect::planarClassId = {0x696AC63C, 0xAA40, 0x45A4, {0x97, 0x2B, 0x22, 0x52, 0x19, 0x1F, 0xA2, 0xB1}};
const CLSID YCbCrEffect::packedClassId = {0xA5743A1A, 0x2FB7, 0x41CA, {0xA4, 0xCE, 0x23, 0xFF, 0x21, 0x9C, 0xB6, 0xEE}};

namespace {

#define YCBCR_EFFECT_HEAD                                                   \
  L"<?xml version='1.0'?>"                                                  \
  L"<Effect>"                                                               \
  L"<Property name='DisplayName' type='string' value='YCbCr2RGBA'/>"       \
  L"<Property name='Author' type='string' value='MLVR'/>"                  \
  L"<Property name='Category' type='string' value='Stylize'/>"             \
  L"<Property name='Description' type='string' value=''/>"

// The property names must match those in kBindings letter for letter, since Direct2D pairs them by
// name. The conversion code sets the values by index 0 to 3, so the order matters as well.
#define YCBCR_EFFECT_PROPERTIES                                               \
  L"<Property name='Source Colorspace' type='uint32'>"                        \
  L"<Property name='DisplayName' type='string' value='Source Colorspace'/>"   \
  L"<Property name='Default' type='uint32' value='0'/>"                       \
  L"</Property>"                                                              \
  L"<Property name='Target Colorspace' type='uint32'>"                        \
  L"<Property name='DisplayName' type='string' value='Target Colorspace'/>"   \
  L"<Property name='Default' type='uint32' value='0'/>"                       \
  L"</Property>"                                                              \
  L"<Property name='Target Alpha' type='float'>"                              \
  L"<Property name='DisplayName' type='string' value='Target Alpha'/>"        \
  L"<Property name='Default' type='float' value='1.0'/>"                      \
  L"</Property>"                                                              \
  L"<Property name='Source Bits' type='uint32'>"                              \
  L"<Property name='DisplayName' type='string' value='Source Bit depth'/>"    \
  L"<Property name='Default' type='uint32' value='8'/>"                       \
  L"</Property>"                                                              \
  L"</Effect>"

const wchar_t kPlanarDescription[] = YCBCR_EFFECT_HEAD
    L"<Inputs><Input name='InY'/><Input name='InCbCr'/></Inputs>" YCBCR_EFFECT_PROPERTIES;
const wchar_t kPackedDescription[] = YCBCR_EFFECT_HEAD
    L"<Inputs><Input name='InY'/></Inputs>" YCBCR_EFFECT_PROPERTIES;

#undef YCBCR_EFFECT_HEAD
#undef YCBCR_EFFECT_PROPERTIES

// One table serves both effects, as their property sets are the same and only the inputs differ.
const D2D1_PROPERTY_BINDING kBindings[] = {
    {L"Source Colorspace", YCbCrEffect::setSourceColorspace, YCbCrEffect::getSourceColorspace},
    {L"Target Colorspace", YCbCrEffect::setTargetColorspace, YCbCrEffect::getTargetColorspace},
    {L"Target Alpha", YCbCrEffect::setTargetAlpha, YCbCrEffect::getTargetAlpha},
    {L"Source Bits", YCbCrEffect::setSourceBits, YCbCrEffect::getSourceBits},
};

// The size travels with the pointer because the arrays have different types and lose their length
// once stored as plain pointers.
struct ShaderBlob {
  const BYTE* bytes;
  UINT32 size;
};

// Per input count, the shaders of modes 1 (also used without colour
// management), 2 and 3.
const ShaderBlob kShaderCode[2][3] = {
    {{ShaderCode::packedSdr, sizeof ShaderCode::packedSdr},
     {ShaderCode::packedHlg, sizeof ShaderCode::packedHlg},
     {ShaderCode::packedPq, sizeof ShaderCode::packedPq}},
    {{ShaderCode::planarSdr, sizeof ShaderCode::planarSdr},
     {ShaderCode::planarHlg, sizeof ShaderCode::planarHlg},
     {ShaderCode::planarPq, sizeof ShaderCode::planarPq}},
};

constexpr HRESULT kInsufficientBuffer = HRESULT(0x8007007A);

// Follows the two-step protocol of Direct2D getters: the needed size is reported first, so a
// caller passing no buffer learns it and gets S_OK. A buffer of 1 to 3 bytes is refused without
// being written.
template <class T>
HRESULT readProperty(const T& value, BYTE* data, UINT32 dataSize, UINT32* actualSize) {
  static_assert(sizeof(T) == 4);
  if (actualSize)
    *actualSize = 4;
  if (dataSize == 0 || !data)
    return S_OK;
  if (dataSize < 4)
    return kInsufficientBuffer;
  std::memcpy(data, &value, 4);
  return S_OK;
}

// Accepts exactly 4 bytes and leaves the stored value alone otherwise. The copy goes through
// memcpy because a byte pointer promises no alignment.
template <class T>
HRESULT writeProperty(T& value, const BYTE* data, UINT32 dataSize) {
  static_assert(sizeof(T) == 4);
  if (dataSize != 4 || !data)
    return E_INVALIDARG;
  std::memcpy(&value, data, 4);
  return S_OK;
}

// Floor and ceiling of value / 2^shift, without overflow for any 32-bit value.
LONG shiftDown(LONG value, uint32 shift) { return LONG(int64(value) >> shift); }
// Negating, shifting down and negating again rounds up: for 5 and shift 1, -5 >> 1 is -3, so the
// result is 3. The widening comes first because the lowest LONG has no 32-bit negation.
LONG shiftUp(LONG value, uint32 shift) { return LONG(-(-int64(value) >> shift)); }

// Infers subsampling along one axis from the extents: luma 0 to 1920 with chroma 0 to 960 gives 1,
// equal extents give 0. The differences are taken in 64 bits because very large rectangles would
// overflow a LONG.
uint32 chromaShift(LONG lumaLow, LONG lumaHigh, LONG chromaLow, LONG chromaHigh) {
  return int64(chromaHigh) - chromaLow < int64(lumaHigh) - lumaLow ? 1 : 0;
}

}  // namespace

YCbCrConstants::RangeScale YCbCrEffect::computeRangeScale(ColorSpaceDescriptor source, uint32 bits) {
  return YCbCrConstants::rangeScaleOf(source, bits);
}

void YCbCrEffect::buildYCbCrMatrix(float kb, float kr, const YCbCrConstants::RangeScale& range, float block[16]) {
  YCbCrConstants::fillYCbCrBlock(kb, kr, range, block);
}

HRESULT YCbCrEffect::registerEffects(ID2D1Factory1* factory) {
  if (!factory)
    return E_INVALIDARG;
  // Registration makes the class ids known to the factory, and has to come before CreateEffect can
  // succeed for them. The input count is fixed by the creation function given here, so each must
  // go with the description that lists as many inputs.
  HRESULT result = factory->RegisterEffectFromString(planarClassId, kPlanarDescription, kBindings,
                                                     UINT32(std::size(kBindings)), createPlanar);
  if (FAILED(result))
    return result;
  return factory->RegisterEffectFromString(packedClassId, kPackedDescription, kBindings,
                                           UINT32(std::size(kBindings)), createPacked);
}

HRESULT YCbCrEffect::unregisterEffects(ID2D1Factory1* factory) {
  if (!factory)
    return E_INVALIDARG;
  // Undoes the registrations in reverse order and stops at the first failure.
  HRESULT result = factory->UnregisterEffect(packedClassId);
  if (FAILED(result))
    return result;
  return factory->UnregisterEffect(planarClassId);
}

HRESULT YCbCrEffect::create(uint32 inputCount, IUnknown** effect) {
  if (!effect)
    return E_INVALIDARG;
  *effect = nullptr;
  // Allocated without exceptions, as this runs inside a COM callback that must answer with an
  // HRESULT. No AddRef follows, so the caller takes over the reference that the object starts
  // with.
  YCbCrEffect* created = new (std::nothrow) YCbCrEffect(inputCount);
  if (!created)
    return E_OUTOFMEMORY;
  *effect = static_cast<ID2D1EffectImpl*>(created);
  return S_OK;
}

HRESULT CALLBACK YCbCrEffect::createPlanar(IUnknown** effect) { return create(2, effect); }

HRESULT CALLBACK YCbCrEffect::createPacked(IUnknown** effect) { return create(1, effect); }

YCbCrEffect::YCbCrEffect(uint32 inputCount) : inputCount(inputCount) {}

YCbCrEffect::~YCbCrEffect() {
  // Either pointer can still be null when Direct2D drops the effect before Initialize or
  // SetDrawInfo has run.
  if (effectContext)
    effectContext->Release();
  if (drawInfo)
    drawInfo->Release();
}

// The property callbacks get the effect as the class factory made it.
YCbCrEffect* YCbCrEffect::fromUnknown(IUnknown* effect) {
  // The class inherits IUnknown along more than one path, so the cast must go back through the
  // same base that create used. A different base would give a wrong address.
  return static_cast<YCbCrEffect*>(static_cast<ID2D1EffectImpl*>(effect));
}

const YCbCrEffect* YCbCrEffect::fromUnknown(const IUnknown* effect) {
  return static_cast<const YCbCrEffect*>(static_cast<const ID2D1EffectImpl*>(effect));
}

HRESULT CALLBACK YCbCrEffect::setSourceColorspace(IUnknown* effect, const BYTE* data, UINT32 dataSize) {
  return writeProperty(fromUnknown(effect)->sourceColorspace, data, dataSize);
}

HRESULT CALLBACK YCbCrEffect::getSourceColorspace(const IUnknown* effect, BYTE* data, UINT32 dataSize,
                                                  UINT32* actualSize) {
  return readProperty(fromUnknown(effect)->sourceColorspace, data, dataSize, actualSize);
}

HRESULT CALLBACK YCbCrEffect::setTargetColorspace(IUnknown* effect, const BYTE* data, UINT32 dataSize) {
  return writeProperty(fromUnknown(effect)->targetColorspace, data, dataSize);
}

HRESULT CALLBACK YCbCrEffect::getTargetColorspace(const IUnknown* effect, BYTE* data, UINT32 dataSize,
                                                  UINT32* actualSize) {
  return readProperty(fromUnknown(effect)->targetColorspace, data, dataSize, actualSize);
}

HRESULT CALLBACK YCbCrEffect::setTargetAlpha(IUnknown* effect, const BYTE* data, UINT32 dataSize) {
  return writeProperty(fromUnknown(effect)->targetAlpha, data, dataSize);
}

HRESULT CALLBACK YCbCrEffect::getTargetAlpha(const IUnknown* effect, BYTE* data, UINT32 dataSize,
                                             UINT32* actualSize) {
  return readProperty(fromUnknown(effect)->targetAlpha, data, dataSize, actualSize);
}

HRESULT CALLBACK YCbCrEffect::setSourceBits(IUnknown* effect, const BYTE* data, UINT32 dataSize) {
  // Read into a local first, so that a depth outside 8 to 32 never reaches the member. Such a
  // value gets S_FALSE, which is not a failure code, and the earlier depth stays in force.
  uint32 bits = 0;
  HRESULT result = writeProperty(bits, data, dataSize);
  if (FAILED(result))
    return result;
  if (bits < 8 || bits > 32)
    return S_FALSE;
  fromUnknown(effect)->sourceBits = bits;
  return S_OK;
}

HRESULT CALLBACK YCbCrEffect::getSourceBits(const IUnknown* effect, BYTE* data, UINT32 dataSize,
                                            UINT32* actualSize) {
  return readProperty(fromUnknown(effect)->sourceBits, data, dataSize, actualSize);
}

HRESULT YCbCrEffect::QueryInterface(REFIID iid, void** object) {
  if (!object)
    return E_POINTER;
  // COM identity needs the same pointer for every IUnknown query, so it is always taken from the
  // ID2D1EffectImpl base. The transform interfaces form one inheritance chain and share the other
  // base.
  if (iid == __uuidof(IUnknown) || iid == __uuidof(ID2D1EffectImpl)) {
    *object = static_cast<ID2D1EffectImpl*>(this);
  } else if (iid == __uuidof(ID2D1DrawTransform) || iid == __uuidof(ID2D1Transform) ||
             iid == __uuidof(ID2D1TransformNode)) {
    *object = static_cast<ID2D1DrawTransform*>(this);
  } else {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ++refCount;
  return S_OK;
}

ULONG YCbCrEffect::AddRef() { return ++refCount; }

ULONG YCbCrEffect::Release() {
  // The count is copied because the member no longer exists once the object has deleted itself.
  ULONG remaining = --refCount;
  if (remaining == 0)
    delete this;
  return remaining;
}

HRESULT YCbCrEffect::Initialize(ID2D1EffectContext* context, ID2D1TransformGraph* graph) {
  if (!context || !graph)
    return E_INVALIDARG;
  // The new context is referenced before the old one is released, so being given the same context
  // twice cannot drop its last reference in between.
  context->AddRef();
  if (effectContext)
    effectContext->Release();
  effectContext = context;

  const uint32 variants = inputCount == 2 ? 1 : 0;
  HRESULT result = S_OK;
  // Loads all three variants up front under the ids that shaderFor later hands to SetPixelShader,
  // so the mode can change between draws without loading anything. Modes start at 1, hence the
  // index mode - 1. The first failure ends the loop and is returned at the end, after the buffer
  // has been filled all the same.
  for (uint32 mode = YCbCrConstants::kModeSdr; mode <= YCbCrConstants::kModePq && SUCCEEDED(result); ++mode) {
    const ShaderBlob& code = kShaderCode[variants][mode - 1];
    result = context->LoadPixelShader(YCbCrConstants::shaderFor(inputCount, mode), code.bytes, code.size);
  }
  if (SUCCEEDED(result))
    result = graph->SetSingleTransformNode(static_cast<ID2D1DrawTransform*>(this));

  // Luma only, no colour change, until the first draw sets the properties.
  buffer = {};
  // The first four floats send Y to red, green and blue alike. The remaining twelve, which are the
  // chroma columns and the offsets, are zero.
  const float lumaOnly[16] = {1.0f, 1.0f, 1.0f, 0.0f};
  std::memcpy(buffer.ycbcr, lumaOnly, sizeof lumaOnly);
  for (int row = 0; row < 3; ++row)
    buffer.gamut[row * 4 + row] = 1.0f;
  buffer.decoding = ColorSpaceManagement::getTransferParameters(0x01010101, false);
  buffer.encoding = ColorSpaceManagement::getTransferParameters(0x01010101, true);
  buffer.targetAlpha = 1.0f;
  buffer.mode = YCbCrConstants::kModeSdr;
  return result;
}

HRESULT YCbCrEffect::updateConstants() {
  // Needs both the context from Initialize and the draw info from SetDrawInfo; before that there
  // is nowhere to read the DPI from or to send the constants to.
  if (!effectContext || !drawInfo)
    return E_UNEXPECTED;
  effectContext->GetDpi(&dpi, &dpi);
  // Rebuilt whole from the current properties rather than patched, so no value of an earlier
  // source or target can linger.
  buffer = YCbCrConstants::buildBuffer(sourceColorspace, targetColorspace, sourceBits, targetAlpha, dpi);
  return drawInfo->SetPixelShaderConstantBuffer(reinterpret_cast<const BYTE*>(&buffer), UINT32(sizeof buffer));
}

HRESULT YCbCrEffect::PrepareForRender(D2D1_CHANGE_TYPE changeType) {
  // Must come before the shader is chosen, because it renews buffer.mode, which the choice below
  // reads. The change type is not consulted, so constants and shader are set on each call.
  HRESULT result = updateConstants();
  if (FAILED(result))
    return result;
  return drawInfo->SetPixelShader(YCbCrConstants::shaderFor(inputCount, buffer.mode), D2D1_PIXEL_OPTIONS_NONE);
}

// Direct2D uses this for effects with a variable number of inputs; here the count is fixed at
// creation.
HRESULT YCbCrEffect::SetGraph(ID2D1TransformGraph* graph) { return E_NOTIMPL; }

UINT32 YCbCrEffect::GetInputCount() const { return inputCount; }

HRESULT YCbCrEffect::MapOutputRectToInputRects(const D2D1_RECT_L* outputRect, D2D1_RECT_L* inputRects,
                                               UINT32 inputRectsCount) const {
  // The shifts come from the latest MapInputRectsToOutputRect, so that has to run first for a
  // two-plane effect. With shift 1, output columns 3 to 7 need chroma columns 1 to 4: the low edge
  // rounds down and the high edge up.
  if (inputRectsCount != inputCount || !outputRect || !inputRects)
    return E_INVALIDARG;
  inputRects[0] = *outputRect;
  if (inputCount == 2) {
    // Every chroma sample that any output pixel touches.
    inputRects[1] = {shiftDown(outputRect->left, chromaShiftX), shiftDown(outputRect->top, chromaShiftY),
                     shiftUp(outputRect->right, chromaShiftX), shiftUp(outputRect->bottom, chromaShiftY)};
  }
  return S_OK;
}

HRESULT YCbCrEffect::MapInputRectsToOutputRect(const D2D1_RECT_L* inputRects, const D2D1_RECT_L* inputOpaqueSubRects,
                                               UINT32 inputRectCount, D2D1_RECT_L* outputRect,
                                               D2D1_RECT_L* outputOpaqueSubRect) {
  if (inputRectCount != inputCount || !inputRects || !outputRect || !outputOpaqueSubRect)
    return E_INVALIDARG;
  *outputRect = inputRects[0];
  // Kept for MapInvalidRect, which is not given the input rectangles. The output takes the size of
  // the luma plane, and no part is declared opaque, since the target alpha may be below 1.
  inputRect = inputRects[0];
  *outputOpaqueSubRect = {0, 0, 0, 0};
  if (inputCount == 2) {
    chromaShiftX = chromaShift(inputRects[0].left, inputRects[0].right, inputRects[1].left, inputRects[1].right);
    chromaShiftY = chromaShift(inputRects[0].top, inputRects[0].bottom, inputRects[1].top, inputRects[1].bottom);
  }
  return S_OK;
}

HRESULT YCbCrEffect::MapInvalidRect(UINT32 inputIndex, D2D1_RECT_L invalidInputRect,
                                    D2D1_RECT_L* invalidOutputRect) const {
  // A change anywhere in either input invalidates the whole output. That may redraw more than
  // needed, but avoids scaling chroma rectangles to output pixels.
  if (!invalidOutputRect)
    return E_INVALIDARG;
  *invalidOutputRect = inputRect;
  return S_OK;
}

HRESULT YCbCrEffect::SetDrawInfo(ID2D1DrawInfo* info) {
  if (!info)
    return E_INVALIDARG;
  // Referenced before the old one is released, for the same reason as the context in Initialize.
  info->AddRef();
  if (drawInfo)
    drawInfo->Release();
  drawInfo = info;
  // Gives the node a valid shader from the start; PrepareForRender replaces it once the properties
  // decide the mode.
  return drawInfo->SetPixelShader(YCbCrConstants::shaderFor(inputCount, YCbCrConstants::kModeSdr),
                                  D2D1_PIXEL_OPTIONS_NONE);
}

}  // namespace Graphics
}  // namespace Malvor
