/*
 * Takes the caller's device as Direct2D or DXGI, and builds the Direct2D device from a DXGI one
 * only when a surface first asks for it.
 */
#include "platform/dcomp/device_core.h"

namespace Malvor {
namespace Platform {

HRESULT RenderingDevice::from(IUnknown* device, std::shared_ptr<RenderingDevice>& result) {
  result.reset();
  if (!device) return E_INVALIDARG;
  auto rendering = std::make_shared<RenderingDevice>();
  // The second query runs only if the first fails, so exactly one member is set here.
  if (FAILED(device->QueryInterface(IID_PPV_ARGS(&rendering->direct2D_))) &&
      FAILED(device->QueryInterface(IID_PPV_ARGS(&rendering->dxgi_))))
    return E_INVALIDARG;
  result = std::move(rendering);
  return S_OK;
}

HRESULT RenderingDevice::direct2DDevice(ComPtr<ID2D1Device>& result) {
  if (!direct2D_) {
    ComPtr<ID2D1Factory1> factory;
    HRESULT hr = D2D1CreateFactory(D2D1_FACTORY_TYPE_MULTI_THREADED, __uuidof(ID2D1Factory1), nullptr,
                                   reinterpret_cast<void**>(factory.GetAddressOf()));
    if (FAILED(hr)) return hr;
    // Kept in the member, so later calls share one device and its bitmaps.
    hr = factory->CreateDevice(dxgi_.Get(), &direct2D_);
    if (FAILED(hr)) return hr;
  }
  result = direct2D_;
  return S_OK;
}

}  // namespace Platform
}  // namespace Malvor
