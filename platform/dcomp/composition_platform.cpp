#include "platform/dcomp/composition_platform.h"

#include "platform/dcomp/standin_device.h"
#include "platform/dcomp/standin_swap_chain.h"

namespace Malvor {
namespace Platform {

namespace {

using CreateDeviceFunction = HRESULT(WINAPI*)(IDXGIDevice*, REFIID, void**);
using CreateDevice2Function = HRESULT(WINAPI*)(IUnknown*, REFIID, void**);

// dcomp.dll stays loaded once it was asked for: the devices it makes need it.
FARPROC systemFunction(const char* name) {
  // The static is initialized once, on the first call. A failed load is remembered too, so later
  // calls return null without trying again.
  static HMODULE module = LoadLibraryW(L"dcomp.dll");
  return module ? GetProcAddress(module, name) : nullptr;
}

}  // namespace

HRESULT createCompositionDevice(IDXGIDevice* dxgiDevice, REFIID iid, void** device) {
  if (!device) return E_POINTER;
  *device = nullptr;
  if (auto system = reinterpret_cast<CreateDeviceFunction>(reinterpret_cast<void*>(systemFunction("DCompositionCreateDevice")))) {
    HRESULT hr = system(dxgiDevice, iid, device);
    if (hr != E_NOTIMPL) return hr;
    *device = nullptr;
  }
  return StandInDevice::create(dxgiDevice, iid, device);
}

HRESULT createCompositionDesktopDevice(IUnknown* renderingDevice, REFIID iid, void** device) {
  if (!device) return E_POINTER;
  *device = nullptr;
  if (auto system = reinterpret_cast<CreateDevice2Function>(reinterpret_cast<void*>(systemFunction("DCompositionCreateDevice2")))) {
    HRESULT hr = system(renderingDevice, iid, device);
    if (hr != E_NOTIMPL) return hr;
    *device = nullptr;
  }
  return StandInDevice::create(renderingDevice, iid, device);
}

HRESULT createSwapChainForComposition(IDXGIFactory2* factory, IUnknown* device, const DXGI_SWAP_CHAIN_DESC1* desc,
                                      IDXGIOutput* restrictToOutput, IDXGISwapChain1** swapChain) {
  if (!swapChain) return DXGI_ERROR_INVALID_CALL;
  *swapChain = nullptr;
  if (factory) {
    HRESULT hr = factory->CreateSwapChainForComposition(device, desc, restrictToOutput, swapChain);
    if (hr != E_NOTIMPL) return hr;
    *swapChain = nullptr;
  }
  return StandInSwapChain::create(factory, device, desc, swapChain);
}

bool isCompositionStandIn(IUnknown* object) {
  if (!object) return false;
  ComPtr<IStandInObject> own;
  // A successful query adds a reference, which own releases on return, leaving the object's count
  // as it was.
  return SUCCEEDED(object->QueryInterface(__uuidof(IStandInObject), reinterpret_cast<void**>(own.GetAddressOf())));
}

}  // namespace Platform
}  // namespace Malvor
