// A Direct2D context on a Direct3D device with the YCbCr effects registered
// on its factory: the effect converts where the platform creates custom
// effects, the Direct3D stand-in where it does not.
#pragma once

#include "graphics/color/ycbcr_effect.h"
#include "tests/support/gpu_planes.h"

#include <d2d1_1.h>
#include <gtest/gtest.h>
#include <wrl/client.h>

namespace Malvor {
namespace TestSupport {

class EffectContextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    device = makeD3DDevice();
    ASSERT_TRUE(device);
    ASSERT_EQ(S_OK, D2D1CreateFactory(D2D1_FACTORY_TYPE_SINGLE_THREADED, __uuidof(ID2D1Factory1), nullptr,
                                      reinterpret_cast<void**>(factory.GetAddressOf())));
    ASSERT_EQ(S_OK, Graphics::YCbCrEffect::registerEffects(factory.Get()));
    Microsoft::WRL::ComPtr<IDXGIDevice> dxgi;
    ASSERT_EQ(S_OK, device.As(&dxgi));
    ASSERT_EQ(S_OK, factory->CreateDevice(dxgi.Get(), &d2dDevice));
    ASSERT_EQ(S_OK, d2dDevice->CreateDeviceContext(D2D1_DEVICE_CONTEXT_OPTIONS_NONE, &context));
  }
  void TearDown() override {
    if (factory) Graphics::YCbCrEffect::unregisterEffects(factory.Get());
  }

  Microsoft::WRL::ComPtr<ID3D11Device> device;
  Microsoft::WRL::ComPtr<ID2D1Factory1> factory;
  Microsoft::WRL::ComPtr<ID2D1Device> d2dDevice;
  Microsoft::WRL::ComPtr<ID2D1DeviceContext> context;
};

}  // namespace TestSupport
}  // namespace Malvor
