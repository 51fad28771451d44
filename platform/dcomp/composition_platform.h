// Where the library gets DirectComposition devices and composition swap
// chains. Each entry asks the system first, with the same arguments as the
// system function it stands for; only where the system answers that the
// service is absent (no dcomp.dll, no such export, or E_NOTIMPL) does the
// library's own compositor serve the call. The caller cannot tell the two
// apart: both answer the platform's interfaces from <dcomp.h> and
// <dxgi1_2.h>. DCompositionCreateDevice3 is never called.
#pragma once

#include <windows.h>
#include <dcomp.h>
#include <dxgi1_2.h>

namespace Malvor {
namespace Platform {

// As DCompositionCreateDevice: a device for `iid` (IDCompositionDevice)
// drawing its surfaces with `dxgiDevice` (may be null: then the device makes
// no surfaces of its own). `device` receives one new reference, or null on
// failure.
HRESULT createCompositionDevice(IDXGIDevice* dxgiDevice, REFIID iid, void** device);

// As DCompositionCreateDevice2: a device for `iid` (IDCompositionDesktopDevice
// or IDCompositionDevice2). `renderingDevice` is an ID2D1Device, an
// IDXGIDevice or null (no surfaces except through surface factories).
// `device` receives one new reference, or null on failure.
HRESULT createCompositionDesktopDevice(IUnknown* renderingDevice, REFIID iid, void** device);

// As IDXGIFactory2::CreateSwapChainForComposition on `factory`: a swap chain
// of `desc` for the Direct3D device `device`, to be shown as the content of a
// composition visual. `swapChain` receives one new reference, or null.
HRESULT createSwapChainForComposition(IDXGIFactory2* factory, IUnknown* device, const DXGI_SWAP_CHAIN_DESC1* desc,
                                      IDXGIOutput* restrictToOutput, IDXGISwapChain1** swapChain);

// True when `object` is one of the stand-in compositor's objects (a device,
// visual, target, surface, surface factory, animation or composition swap
// chain), false for the system's own and for null.
bool isCompositionStandIn(IUnknown* object);

}  // namespace Platform
}  // namespace Malvor
