#include "graphics/color/ycbcr_conversion.h"

#include "graphics/color/ycbcr_constants.h"
#include "graphics/color/ycbcr_effect.h"
#include "platform/ycbcr_stand_in.h"

#include <algorithm>
#include <cmath>

namespace Malvor {
namespace Graphics {

using Microsoft::WRL::ComPtr;

namespace {

bool validSource(const YCbCrSource& source) {
  if (source.planeCount != 1 && source.planeCount != 2)
    return false;
  const D2D1_RECT_F& rect = source.sourceRect;
  // Written so that NaN fails too.
  return rect.right > rect.left && rect.bottom > rect.top && std::isfinite(rect.left) && std::isfinite(rect.top) &&
         std::isfinite(rect.right) && std::isfinite(rect.bottom);
}

// These two results mean that the platform lacks custom effects at all; other failures do not set
// effectsAbsent.
bool isAbsentService(HRESULT result) { return result == E_NOTIMPL || result == E_NOINTERFACE; }

float contextDpi(ID2D1DeviceContext* context) {
  float dpiX = 96.0f;
  float dpiY = 96.0f;
  context->GetDpi(&dpiX, &dpiY);
  return dpiY;
}

}  // namespace

// Constructor and destructor are defined here because the unique_ptr member needs the complete
// YCbCrStandIn type, which the header only declares.
YCbCrConversion::YCbCrConversion() = default;
YCbCrConversion::~YCbCrConversion() = default;

ResultCode YCbCrConversion::convert(ID2D1DeviceContext* context, ID3D11Device* device, const YCbCrSource& source,
                                    YCbCrImage& out) {
  // Cleared before any check, so a failed call never leaves an earlier image in out.
  out = YCbCrImage();
  if (!context || !validSource(source))
    return E_INVALIDARG;
  bool haveBitmaps = source.planeBitmaps[0] && (source.planeCount == 1 || source.planeBitmaps[1]);
  bool haveTextures = source.planeTextures[0] && (source.planeCount == 1 || source.planeTextures[1]);
  if (!haveBitmaps && !haveTextures)
    return E_INVALIDARG;

  if (haveBitmaps && !effectsAbsent) {
    ResultCode result = convertWithEffect(context, source, out);
    if (!effectsAbsent)
      return result;
  }
  if (!device || !haveTextures)
    return S_FALSE;
  return convertWithStandIn(context, device, source, out);
}

ResultCode YCbCrConversion::convertWithEffect(ID2D1DeviceContext* context, const YCbCrSource& source,
                                              YCbCrImage& out) {
  bool planar = source.planeCount == 2;
  // One effect is cached per plane count, since the two classes are registered with different
  // numbers of inputs.
  ComPtr<ID2D1Effect>& effect = planar ? planarEffect : packedEffect;
  if (!effect) {
    HRESULT created = context->CreateEffect(planar ? YCbCrEffect::planarClassId : YCbCrEffect::packedClassId,
                                            effect.ReleaseAndGetAddressOf());
    if (FAILED(created)) {
      effect.Reset();
      effectsAbsent = isAbsentService(created);
      return S_FALSE;
    }
  }
  effect->SetInput(0, source.planeBitmaps[0]);
  if (planar)
    effect->SetInput(1, source.planeBitmaps[1]);
  const ColorSpaceDescriptor sourceColorspace = source.sourceColorspace;
  const ColorSpaceDescriptor targetColorspace = source.targetColorspace;
  const float targetAlpha = source.targetAlpha;
  const uint32 sourceBits = source.sourceBits;
  // The indices follow the order in which the effect registers its properties: source colour
  // space, target colour space, alpha, bits. Each value is passed as exactly 4 bytes, the size the
  // setters insist on.
  effect->SetValue(0, D2D1_PROPERTY_TYPE_UINT32, reinterpret_cast<const BYTE*>(&sourceColorspace), 4);
  effect->SetValue(1, D2D1_PROPERTY_TYPE_UINT32, reinterpret_cast<const BYTE*>(&targetColorspace), 4);
  effect->SetValue(2, D2D1_PROPERTY_TYPE_FLOAT, reinterpret_cast<const BYTE*>(&targetAlpha), 4);
  effect->SetValue(3, D2D1_PROPERTY_TYPE_UINT32, reinterpret_cast<const BYTE*>(&sourceBits), 4);
  // The image stays tied to the cached effect, so it should be drawn before another convert with
  // the same plane count changes the inputs and properties behind it.
  effect->GetOutput(out.image.ReleaseAndGetAddressOf());
  out.sourceRect = source.sourceRect;
  return out.image ? S_OK : S_FALSE;
}

ResultCode YCbCrConversion::convertWithStandIn(ID2D1DeviceContext* context, ID3D11Device* device,
                                               const YCbCrSource& source, YCbCrImage& out) {
  if (!standIn || standIn->device() != device) {
    standIn = Platform::YCbCrStandIn::create(device);
    if (!standIn)
      return S_FALSE;
  }
  // The whole pixels the source rectangle touches, within plane 0.
  D3D11_TEXTURE2D_DESC luma = {};
  source.planeTextures[0]->GetDesc(&luma);
  const D2D1_RECT_F& rect = source.sourceRect;
  // Rounded outwards and clamped to the texture: a rectangle from 10.5 to 20.25 across gives
  // columns 10 to 21, the right edge being exclusive.
  D3D11_RECT region = {
      LONG(std::max(0.0f, std::floor(rect.left))), LONG(std::max(0.0f, std::floor(rect.top))),
      LONG(std::min(float(luma.Width), std::ceil(rect.right))), LONG(std::min(float(luma.Height), std::ceil(rect.bottom)))};
  if (region.right <= region.left || region.bottom <= region.top)
    return S_FALSE;  // nothing of the texture to draw

  YCbCrConstants::Buffer constants = YCbCrConstants::buildBuffer(
      source.sourceColorspace, source.targetColorspace, source.sourceBits, source.targetAlpha, contextDpi(context));
  ComPtr<ID3D11Texture2D> converted;
  HRESULT result = standIn->convert(source.planeTextures, source.planeCount, region, constants, &converted);
  if (FAILED(result))
    return result;

  ComPtr<IDXGISurface> surface;
  if (FAILED(result = converted.As(&surface)))
    return result;
  D2D1_BITMAP_PROPERTIES1 properties = {};
  properties.pixelFormat = {DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED};
  properties.bitmapOptions = D2D1_BITMAP_OPTIONS_NONE;
  ComPtr<ID2D1Bitmap1> bitmap;
  if (FAILED(result = context->CreateBitmapFromDxgiSurface(surface.Get(), &properties, &bitmap)))
    return result;
  out.image = bitmap;
  // The new texture starts at the region's corner, so the rectangle moves by it and keeps its
  // fractions: 10.5 to 20.25 with a region starting at 10 becomes 0.5 to 10.25.
  out.sourceRect = {rect.left - float(region.left), rect.top - float(region.top), rect.right - float(region.left),
                    rect.bottom - float(region.top)};
  return S_OK;
}

}  // namespace Graphics
}  // namespace Malvor
