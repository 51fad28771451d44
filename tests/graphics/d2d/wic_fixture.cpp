/*
 * Builds and takes down the COM, WIC and Direct2D objects the WIC tests run on, and fills or reads
 * bitmaps through pixel locks. SetUp must have run before makeDevice, which needs d2dFactory, and
 * before makeFilledBitmap, which needs the bitmap factory. Pixels travel as 32-bit words copied
 * row by row.
 */
#include "tests/graphics/d2d/wic_fixture.h"

#include <cstring>

namespace Malvor {
namespace TestSupport {

void WICTest::SetUp() {
  // S_FALSE, for a thread already initialised, counts as success and needs its CoUninitialize too;
  // a failure such as a changed threading mode must not be balanced.
  comInitialized = SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED));
  ASSERT_HRESULT_SUCCEEDED(
      CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&wic)));
  D2D1_FACTORY_OPTIONS options = {};
  ASSERT_HRESULT_SUCCEEDED(D2D1CreateFactory(D2D1_FACTORY_TYPE_MULTI_THREADED, __uuidof(ID2D1Factory1), &options,
                                             reinterpret_cast<void**>(d2dFactory.GetAddressOf())));
  factory = Graphics::WICBitmapFactory::create(wic.Get());
  ASSERT_NE(factory, nullptr);
}

// A count of 0 requires tests to have given back their factory references. The COM pointers are
// reset here because member destructors would run after CoUninitialize.
void WICTest::TearDown() {
  if (factory) {
    EXPECT_EQ(factory->release(), 0u);
  }
  factory = nullptr;
  d2dFactory.Reset();
  wic.Reset();
  if (comInitialized) CoUninitialize();
}

bool WICTest::makeDevice(D2DDeviceUnderTest& out) {
  D3D_FEATURE_LEVEL levels[] = {D3D_FEATURE_LEVEL_11_0, D3D_FEATURE_LEVEL_10_0};
  // Direct2D can share a Direct3D 11 device only if it was created with BGRA support.
  if (FAILED(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, D3D11_CREATE_DEVICE_BGRA_SUPPORT, levels, 2,
                               D3D11_SDK_VERSION, &out.d3dDevice, nullptr, nullptr)))
    return false;
  ComPtr<IDXGIDevice> dxgi;
  if (FAILED(out.d3dDevice.As(&dxgi))) return false;
  if (FAILED(d2dFactory->CreateDevice(dxgi.Get(), &out.device))) return false;
  if (FAILED(out.device->CreateDeviceContext(D2D1_DEVICE_CONTEXT_OPTIONS_NONE, &out.context))) return false;
  D2D1_BITMAP_PROPERTIES1 properties = D2D1::BitmapProperties1(
      D2D1_BITMAP_OPTIONS_TARGET, D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED));
  if (FAILED(out.context->CreateBitmap(D2D1::SizeU(16, 16), nullptr, 0, &properties, &out.target))) return false;
  out.context->SetTarget(out.target.Get());
  return true;
}

// The caller owns the returned reference; a failed lock releases the bitmap and answers null.
Graphics::IBitmap* WICTest::makeFilledBitmap(uint32 width, uint32 height, uint32 color) {
  Graphics::IBitmap* bitmap = factory->createBitmap(Geometry::VSize<double>{double(width), double(height)});
  if (!bitmap) return nullptr;
  IPtr<Graphics::IBitmapPixelAccessor> pixels(bitmap->lockPixels(Graphics::kLockWrite));
  if (!pixels) {
    bitmap->release();
    return nullptr;
  }
  for (uint32 y = 0; y < height; ++y) {
    uint8* row = pixels->getRow(y);
    for (uint32 x = 0; x < width; ++x) std::memcpy(row + x * 4, &color, 4);
  }
  return bitmap;
}

// A refused lock gives an empty vector, so callers should check the size before indexing.
std::vector<uint32> WICTest::readPixels(Graphics::IBitmap* bitmap, uint32 mode) {
  std::vector<uint32> result;
  Geometry::VSize<double> size = bitmap->getSize();
  IPtr<Graphics::IBitmapPixelAccessor> pixels(bitmap->lockPixels(mode));
  if (!pixels) return result;
  for (uint32 y = 0; y < uint32(size.height); ++y) {
    const uint8* row = pixels->getRow(y);
    for (uint32 x = 0; x < uint32(size.width); ++x) {
      uint32 value;
      std::memcpy(&value, row + x * 4, 4);
      result.push_back(value);
    }
  }
  return result;
}

}  // namespace TestSupport
}  // namespace Malvor
