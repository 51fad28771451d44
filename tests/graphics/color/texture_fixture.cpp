/*
 * Gives the GPU tests a working device chain and two texture helpers. SetUp makes a Direct3D 11
 * device with its immediate context and a Direct2D factory, then joins them through DXGI, so
 * Direct2D draws on the same device that owns the textures. makeTexture creates textures on that
 * device, and copyTexture copies between them on the immediate context, plane by plane.
 */
#include "tests/graphics/color/texture_fixture.h"

#include "graphics/color/texture_dxgi_bitmap_impl.h"
#include "graphics/color/ycbcr_effect.h"
#include "graphics/d2d/d2d_native_interfaces.h"

#include <dxgi.h>

namespace Malvor {
namespace TestSupport {

using namespace Graphics;

void TextureTest::SetUp() {
  // Direct3D tries the levels in this order and takes the first one the adapter supports.
  D3D_FEATURE_LEVEL levels[] = {D3D_FEATURE_LEVEL_11_1, D3D_FEATURE_LEVEL_11_0, D3D_FEATURE_LEVEL_10_1,
                                D3D_FEATURE_LEVEL_10_0};
  // Direct2D can share a Direct3D device only if it was made with BGRA support.
  ASSERT_HRESULT_SUCCEEDED(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr,
                                             D3D11_CREATE_DEVICE_BGRA_SUPPORT, levels, 4, D3D11_SDK_VERSION,
                                             &device, nullptr, &immediate));
  D2D1_FACTORY_OPTIONS options{};
  ASSERT_HRESULT_SUCCEEDED(D2D1CreateFactory(D2D1_FACTORY_TYPE_MULTI_THREADED, __uuidof(ID2D1Factory1), &options,
                                             reinterpret_cast<void**>(d2dFactory.GetAddressOf())));
  // As the library's own factories do, so that Y'CbCr textures find the effect
  // (or learn that custom effects are absent).
  ASSERT_HRESULT_SUCCEEDED(YCbCrEffect::registerEffects(d2dFactory.Get()));
  Microsoft::WRL::ComPtr<IDXGIDevice> dxgiDevice;
  ASSERT_HRESULT_SUCCEEDED(device.As(&dxgiDevice));
  ASSERT_HRESULT_SUCCEEDED(d2dFactory->CreateDevice(dxgiDevice.Get(), &d2dDevice));
  ASSERT_HRESULT_SUCCEEDED(d2dDevice->CreateDeviceContext(D2D1_DEVICE_CONTEXT_OPTIONS_NONE, &d2dContext));
}

IPtr<IDrawDeviceTextureV2::ITexture2> TextureTest::makeTexture(uint32 format, int32 width, int32 height,
                                                               uint32 usage) {
  int32 size[2] = {width, height};
  IDrawDeviceTextureV2::ITexture* made = nullptr;
  // EXPECT, not ASSERT: gtest's ASSERT macros need a function that returns void. After a failure
  // the code therefore runs on.
  EXPECT_EQ(S_OK, TextureDXGIBitmapImpl::create(device.Get(), size, format, usage, &made));
  IPtr<IDrawDeviceTextureV2::ITexture> texture(made);
  return QueryPtr<IDrawDeviceTextureV2::ITexture2>(texture.get());
}

void TextureTest::copyTexture(IDrawDeviceTextureV2::ITexture* from, IDrawDeviceTextureV2::ITexture* to) {
  IPtr<ID3D11Image> source = QueryPtr<ID3D11Image>(from);
  IPtr<ID3D11Image> target = QueryPtr<ID3D11Image>(to);
  ASSERT_TRUE(source && target);
  // The source sets the number of planes: the first null from getTexture ends the loop.
  for (uint32 plane = 0; source->getTexture(plane); ++plane)
    immediate->CopyResource(target->getTexture(plane), source->getTexture(plane));
}

}  // namespace TestSupport
}  // namespace Malvor
