// Texture drawing of the Direct2D draw device: plain textures as Direct2D
// bitmaps over their planes, Y'CbCr textures converted to RGB through the
// YCbCr conversion, and image sources where the target offers a
// third-generation device context.
#include "graphics/color/texture_dxgi_bitmap_impl.h"
#include "graphics/d2d/d2d_conversions.h"
#include "graphics/d2d/d2d_draw_device.h"
#include "graphics/d2d/d2d_limits.h"

#include <new>

namespace Malvor {
namespace Graphics {

namespace {

constexpr uint32 kHighestFormatCode = 54;

// Whether a texture format code is drawn through the Y'CbCr conversion.
bool isYCbCrFormat(uint32 code) {
  return (code >= 4 && code <= 11) || code == 14 || (code >= 17 && code <= 20) || code >= 36;
}

// Significant bits per sample of a texture format code.
uint8 sourceBits(uint32 code) {
  switch (code) {
    case 12: case 13: case 14: case 32: case 34: case 37: case 40: case 43: case 46: case 49: case 52:
      return 10;
    case 33: case 38: case 41: case 44: case 47: case 50: case 53:
      return 12;
    case 15: case 16: case 17: case 18: case 19: case 20: case 30: case 31: case 35: case 39: case 42: case 45:
    case 48: case 51: case 54:
      return 16;
    default:
      return code >= 21 && code <= 29 ? 32 : 8;
  }
}

}  // namespace

IPtr<D2DDrawDevice> D2DDrawDevice::createForTextureTarget(ID2D1DeviceContext* context, ID3D11Device* device) {
  if (!context) return {};
  IPtr<D2DDrawDevice> made(new (std::nothrow) D2DDrawDevice);
  if (!made) return {};
  made->d3dDevice = device;
  made->initialize(context, true);
  return made;
}

ID3D11Device* D2DDrawDevice::direct3DDevice() {
  if (d3dDevice) return d3dDevice.Get();
  // A device its creator handed no Direct3D device draws into a DXGI surface
  // (a swap chain's buffer or a composition surface); that knows its device.
  ComPtr<ID2D1DeviceContext> context;
  ComPtr<ID2D1Image> target;
  ComPtr<ID2D1Bitmap1> bitmap;
  ComPtr<IDXGISurface> surface;
  if (renderTarget && SUCCEEDED(renderTarget.As(&context)) && (context->GetTarget(&target), target) &&
      SUCCEEDED(target.As(&bitmap)) && SUCCEEDED(bitmap->GetSurface(&surface)))
    surface->GetDevice(__uuidof(ID3D11Device), reinterpret_cast<void**>(d3dDevice.GetAddressOf()));
  return d3dDevice.Get();
}

ResultCode D2DDrawDevice::drawTexture(ITexture* texture, const Geometry::VRect<double>& sourceRect,
                                      const Geometry::VRect<double>& destRect, double alpha,
                                      TextureReleaseCallback callback, void* userData) {
  beforeTargetUse();
  // This platform may lack the third-generation context: bitmaps and the
  // conversion need only the first generation, image sources the third.
  ComPtr<ID2D1DeviceContext> context;
  if (!renderTarget || FAILED(renderTarget.As(&context))) return E_FAIL;
  TextureDescription description;
  if (!texture || texture->getDescription(&description) != S_OK || description.format > kHighestFormatCode)
    return E_INVALIDARG;

  ID2D1Bitmap1* planes[2] = {nullptr, nullptr};
  uint32 planeCount = 0;
  ID2D1ImageSource* imageSource = nullptr;
  IPtr<ID2DDXGIBitmap> bitmaps = QueryPtr<ID2DDXGIBitmap>(texture);
  if (bitmaps) {
    planeCount = bitmaps->acquireD2DBitmaps(context.Get(), false, planes, 2);
    if (planeCount == 0) return E_NOINTERFACE;
    // The bitmaps stay alive with the texture; handing them back now lets
    // the client lock it again once the pass has ended.
    bitmaps->releaseD2DBitmaps();
  } else {
    IPtr<ID2DDXGIImageSource> source = QueryPtr<ID2DDXGIImageSource>(texture);
    if (!source) return E_INVALIDARG;
    ComPtr<ID2D1DeviceContext2> thirdGeneration;
    if (SUCCEEDED(context.As(&thirdGeneration))) imageSource = source->getImageSource(thirdGeneration.Get());
    if (!imageSource) return E_NOINTERFACE;
  }

  // The texture (and so its bitmaps) stays alive until the pass has ended,
  // even when the client lets go of it at once.
  texture->addRef();
  if (!addPostPassCallback([callback, texture, userData] {
        if (callback) callback(texture, userData);
        texture->release();
      })) {
    texture->release();
    return E_OUTOFMEMORY;
  }
  // Numbers no float holds draw nothing; the texture still goes back at the
  // end of the pass.
  if (!isD2DRect(sourceRect, Geometry::VTransform<double>()) || !isD2DRect(destRect, top().transform) ||
      !isD2DNumber(alpha))
    return E_INVALIDARG;
  // Nothing to stretch from or into.
  if (sourceRect.width == 0 || sourceRect.height == 0 || destRect.width == 0 || destRect.height == 0) return S_OK;

  // Without a level of its own a restore would pop the caller's.
  if (saveGlobalState() != S_OK) return S_FALSE;
  Geometry::VTransform<double> scaling;
  scaling.scale(sourceRect.width / destRect.width, sourceRect.height / destRect.height);
  concatTransformMatrix(scaling.inverse());
  Geometry::VPoint<double> origin = scaling.transform({destRect.x, destRect.y});
  Geometry::VPoint<double> extent = scaling.transform({destRect.width, destRect.height});
  D2D1_RECT_F source = toD2DRect(sourceRect);
  D2D1_POINT_2F at = {float(origin.x), float(origin.y)};
  context->SetPrimitiveBlend(D2D1_PRIMITIVE_BLEND_SOURCE_OVER);

  if (imageSource) {
    context->DrawImage(imageSource, &at, &source, D2D1_INTERPOLATION_MODE_LINEAR, D2D1_COMPOSITE_MODE_SOURCE_OVER);
  } else if (!isYCbCrFormat(description.format)) {
    if (planeCount == 1) {
      D2D1_RECT_F target = {at.x, at.y, float(origin.x + extent.x), float(origin.y + extent.y)};
      context->DrawBitmap(planes[0], &target, float(alpha), D2D1_INTERPOLATION_MODE_LINEAR, &source, nullptr);
    }
  } else {
    drawYCbCr(context.Get(), texture, planes, planeCount, description.format, source, at, alpha);
  }
  restoreGlobalState();
  return S_OK;
}

void D2DDrawDevice::drawYCbCr(ID2D1DeviceContext* context, ITexture* texture, ID2D1Bitmap1* const* planes,
                              uint32 planeCount, uint32 format, const D2D1_RECT_F& source, D2D1_POINT_2F at,
                              double alpha) {
  if (!ycbcr) ycbcr.reset(new (std::nothrow) YCbCrConversion);
  if (!ycbcr) return;
  YCbCrSource request;
  request.planeCount = planeCount;
  IPtr<ID3D11Image> image = QueryPtr<ID3D11Image>(texture);
  for (uint32 plane = 0; plane < planeCount && plane < 2; ++plane) {
    request.planeTextures[plane] = image ? image->getTexture(plane) : nullptr;
    request.planeBitmaps[plane] = planes[plane];
  }
  request.sourceRect = source;
  IPtr<IColorspace> space = QueryPtr<IColorspace>(texture);
  ColorSpaceDescriptor sourceSpace = 0x01010102;
  if (space) space->getColorspace(&sourceSpace);
  request.sourceColorspace = sourceSpace;
  request.targetColorspace = colorspace;
  request.targetAlpha = float(alpha);
  request.sourceBits = sourceBits(format);
  YCbCrImage converted;
  if (ycbcr->convert(context, direct3DDevice(), request, converted) != S_OK || !converted.image) return;
  context->DrawImage(converted.image.Get(), &at, &converted.sourceRect, D2D1_INTERPOLATION_MODE_LINEAR,
                     D2D1_COMPOSITE_MODE_SOURCE_OVER);
}

ResultCode D2DDrawDevice::checkTextureFormat(uint32 width, uint32 height, uint32 textureFormat, uint32 usage,
                                             TextureDescription* out) {
  ID3D11Device* device = direct3DDevice();
  if (!device) return E_INVALIDARG;
  return TextureDXGIBitmapImpl::checkFormatSupport(device, width, height, textureFormat, usage, out);
}

ResultCode D2DDrawDevice::createTexture(const TextureDescription* description, ITexture** out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  ID3D11Device* device = direct3DDevice();
  if (!device || !description) return E_INVALIDARG;
  const int32 size[2] = {int32(description->width), int32(description->height)};
  return TextureDXGIBitmapImpl::create(device, size, description->format, kTextureCpuWrite, out);
}

}  // namespace Graphics
}  // namespace Malvor
