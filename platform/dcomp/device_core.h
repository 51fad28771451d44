// State that a stand-in composition device shares with everything it made:
// the device its surfaces are drawn with, the one surface being drawn, and
// its targets (which Commit composes).
#pragma once

#include "platform/dcomp/standin_object.h"

#include <d2d1_1.h>
#include <dxgi.h>

#include <memory>
#include <vector>

namespace Malvor {
namespace Platform {

class StandInTarget;

// The Direct2D device surfaces are drawn with: given directly, or made on
// first use over a DXGI device.
class RenderingDevice {
 public:
  // `device` answers ID2D1Device or IDXGIDevice; anything else: E_INVALIDARG.
  static HRESULT from(IUnknown* device, std::shared_ptr<RenderingDevice>& result);
  HRESULT direct2DDevice(ComPtr<ID2D1Device>& result);

 private:
  ComPtr<ID2D1Device> direct2D_;
  ComPtr<IDXGIDevice> dxgi_;
};

class DeviceCore {
 public:
  std::shared_ptr<RenderingDevice> rendering;  // null: surfaces only through surface factories
  void* drawingSurface = nullptr;              // the surface between BeginDraw and EndDraw, if any
  std::vector<StandInTarget*> targets;         // in creation order; each target removes itself
};

}  // namespace Platform
}  // namespace Malvor
