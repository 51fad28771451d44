/*
 * Forwards to the two DirectComposition creation functions, one taking a DXGI device and the other
 * a Direct2D device, and returns their HRESULT unchanged to the caller.
 */
#include "graphics/d2d/composition_devices.h"

namespace Malvor {
namespace Graphics {

HRESULT createCompositionDevice(IDXGIDevice* dxgiDevice, IDCompositionDevice** device) {
  return DCompositionCreateDevice(dxgiDevice, __uuidof(IDCompositionDevice), reinterpret_cast<void**>(device));
}

HRESULT createCompositionDesktopDevice(ID2D1Device* d2dDevice, IDCompositionDesktopDevice** device) {
  return DCompositionCreateDevice2(d2dDevice, __uuidof(IDCompositionDesktopDevice), reinterpret_cast<void**>(device));
}

}  // namespace Graphics
}  // namespace Malvor
