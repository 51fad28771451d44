// Where the GPU context gets its DirectComposition devices from. Kept in one
// place so that the device chain need not know who serves them.
#pragma once

#include <d2d1_1.h>
#include <dcomp.h>
#include <dxgi.h>

namespace Malvor {
namespace Graphics {

// A composition device over a DXGI device, for IDCompositionDevice.
HRESULT createCompositionDevice(IDXGIDevice* dxgiDevice, IDCompositionDevice** device);

// A desktop composition device over a Direct2D device.
HRESULT createCompositionDesktopDevice(ID2D1Device* d2dDevice, IDCompositionDesktopDevice** device);

}  // namespace Graphics
}  // namespace Malvor
