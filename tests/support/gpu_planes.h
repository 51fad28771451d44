// A Direct3D 11 device and texture planes filled with one value per plane,
// and a read-back of a B8G8R8A8 texture, for the tests of the GPU colour
// conversion.
#pragma once

#include <d3d11.h>
#include <wrl/client.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace Malvor {
namespace TestSupport {

inline Microsoft::WRL::ComPtr<ID3D11Device> makeD3DDevice() {
  Microsoft::WRL::ComPtr<ID3D11Device> device;
  const D3D_FEATURE_LEVEL levels[] = {D3D_FEATURE_LEVEL_11_0, D3D_FEATURE_LEVEL_10_0};
  D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, D3D11_CREATE_DEVICE_BGRA_SUPPORT, levels, 2,
                    D3D11_SDK_VERSION, &device, nullptr, nullptr);
  return device;
}

// A shader-resource texture of width x height texels from the texel array
// (bytesPerTexel bytes each, rows without padding); null when none is made.
inline Microsoft::WRL::ComPtr<ID3D11Texture2D> makePlaneFromTexels(ID3D11Device* device, DXGI_FORMAT format,
                                                                    uint32_t width, uint32_t height,
                                                                    const void* texels, uint32_t bytesPerTexel) {
  D3D11_TEXTURE2D_DESC desc = {};
  desc.Width = width;
  desc.Height = height;
  desc.MipLevels = 1;
  desc.ArraySize = 1;
  desc.Format = format;
  desc.SampleDesc.Count = 1;
  desc.Usage = D3D11_USAGE_DEFAULT;
  desc.BindFlags = D3D11_BIND_SHADER_RESOURCE;
  D3D11_SUBRESOURCE_DATA data = {texels, width * bytesPerTexel, 0};
  Microsoft::WRL::ComPtr<ID3D11Texture2D> texture;
  device->CreateTexture2D(&desc, &data, &texture);
  return texture;
}

// A shader-resource texture of width x height texels, each of the given
// bytes (bytesPerTexel of them).
inline Microsoft::WRL::ComPtr<ID3D11Texture2D> makePlane(ID3D11Device* device, DXGI_FORMAT format, uint32_t width,
                                                          uint32_t height, const uint8_t* texel,
                                                          uint32_t bytesPerTexel) {
  std::vector<uint8_t> pixels(size_t(width) * height * bytesPerTexel);
  for (size_t i = 0; i < pixels.size(); i += bytesPerTexel)
    std::memcpy(&pixels[i], texel, bytesPerTexel);
  return makePlaneFromTexels(device, format, width, height, pixels.data(), bytesPerTexel);
}

// The texels of a B8G8R8A8 texture as 0xAARRGGBB words, row by row; empty
// when it cannot be read.
inline std::vector<uint32_t> readTexels(ID3D11Device* device, ID3D11Texture2D* texture) {
  D3D11_TEXTURE2D_DESC desc = {};
  texture->GetDesc(&desc);
  desc.Usage = D3D11_USAGE_STAGING;
  desc.BindFlags = 0;
  desc.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
  desc.MiscFlags = 0;
  Microsoft::WRL::ComPtr<ID3D11Texture2D> staging;
  if (FAILED(device->CreateTexture2D(&desc, nullptr, &staging)))
    return {};
  Microsoft::WRL::ComPtr<ID3D11DeviceContext> context;
  device->GetImmediateContext(&context);
  context->CopyResource(staging.Get(), texture);
  D3D11_MAPPED_SUBRESOURCE mapped = {};
  if (FAILED(context->Map(staging.Get(), 0, D3D11_MAP_READ, 0, &mapped)))
    return {};
  std::vector<uint32_t> texels(size_t(desc.Width) * desc.Height);
  for (uint32_t y = 0; y < desc.Height; ++y)
    std::memcpy(&texels[size_t(y) * desc.Width], static_cast<const uint8_t*>(mapped.pData) + size_t(y) * mapped.RowPitch,
                desc.Width * 4);
  context->Unmap(staging.Get(), 0);
  return texels;
}

// Largest difference of one channel between two 0xAARRGGBB words.
inline int channelDistance(uint32_t a, uint32_t b) {
  int largest = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    int d = int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF);
    largest = d < 0 ? (-d > largest ? -d : largest) : (d > largest ? d : largest);
  }
  return largest;
}

}  // namespace TestSupport
}  // namespace Malvor
