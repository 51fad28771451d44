// Shared set-up of the WIC bitmap tests: a WIC imaging factory, the bitmap
// factory over it, Direct2D devices of their own, and small pixel helpers.
#pragma once

#include "graphics/d2d/wic_bitmap_factory.h"
#include "graphics/interfaces/bitmap.h"

#include <d2d1_1.h>
#include <d3d11.h>
#include <gtest/gtest.h>
#include <wincodec.h>
#include <wrl/client.h>

#include <vector>

namespace Malvor {
namespace TestSupport {

template <class T>
using ComPtr = Microsoft::WRL::ComPtr<T>;

// A Direct2D device on a Direct3D device of its own, with a device context
// drawing into a 16 x 16 target bitmap.
struct D2DDeviceUnderTest {
  ComPtr<ID3D11Device> d3dDevice;
  ComPtr<ID2D1Device> device;
  ComPtr<ID2D1DeviceContext> context;
  ComPtr<ID2D1Bitmap1> target;
};

class WICTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A new Direct2D device (of d2dFactory) with its context; fails the test
  // when none can be made.
  bool makeDevice(D2DDeviceUnderTest& out);

  // A new bitmap of the factory filled with one straight-alpha colour
  // 0xAARRGGBB.
  Graphics::IBitmap* makeFilledBitmap(uint32 width, uint32 height, uint32 color);
  // The pixels of a bitmap read through a lock of the given mode, as B, G,
  // R, A words (0xAARRGGBB in memory order), row by row.
  std::vector<uint32> readPixels(Graphics::IBitmap* bitmap, uint32 mode);

  bool comInitialized = false;
  ComPtr<IWICImagingFactory> wic;
  ComPtr<ID2D1Factory1> d2dFactory;
  Graphics::IBitmapFactory* factory = nullptr;  // one reference
};

}  // namespace TestSupport
}  // namespace Malvor
