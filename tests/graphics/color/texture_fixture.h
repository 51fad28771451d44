// Set-up of the GPU texture tests: a Direct3D 11 device with BGRA support
// and a Direct2D device context on it, the YCbCr effect registered.
#pragma once

#include "foundation/funknown.h"
#include "graphics/interfaces/texture.h"

#include <d2d1_1.h>
#include <d3d11.h>
#include <gtest/gtest.h>
#include <wrl/client.h>

#include <vector>

namespace Malvor {
namespace TestSupport {

class TextureTest : public ::testing::Test {
 protected:
  void SetUp() override;

  // A texture of the storage format, size and usage; fails the test when
  // none is made.
  IPtr<Graphics::IDrawDeviceTextureV2::ITexture2> makeTexture(uint32 format, int32 width, int32 height,
                                                              uint32 usage);
  // Copies what Direct3D holds in `from` into `to` (same format and size).
  void copyTexture(Graphics::IDrawDeviceTextureV2::ITexture* from, Graphics::IDrawDeviceTextureV2::ITexture* to);

  Microsoft::WRL::ComPtr<ID3D11Device> device;
  Microsoft::WRL::ComPtr<ID3D11DeviceContext> immediate;
  Microsoft::WRL::ComPtr<ID2D1Factory1> d2dFactory;
  Microsoft::WRL::ComPtr<ID2D1Device> d2dDevice;
  Microsoft::WRL::ComPtr<ID2D1DeviceContext> d2dContext;
};

// A caller-side plane record over a buffer of its own.
struct PlaneBuffer {
  PlaneBuffer(uint32 plane, uint32 bytesPerPixel, uint32 width, uint32 height, uint8 fill = 0)
      : bytes(size_t(bytesPerPixel) * width * height, fill) {
    record.plane = plane;
    record.bytesPerPixel = bytesPerPixel;
    record.rowPitch = bytesPerPixel * width;
    record.data = bytes.data();
    record.width = width;
    record.height = height;
  }
  uint8 at(uint32 x, uint32 y, uint32 byte = 0) const {
    return bytes[size_t(y) * record.rowPitch + size_t(x) * record.bytesPerPixel + byte];
  }
  std::vector<uint8> bytes;
  Graphics::PlaneData record;
};

}  // namespace TestSupport
}  // namespace Malvor
