#include "graphics/dcomp/window_composition_swap_chain.h"

#include "graphics/d2d/lost_device_retry.h"

#include <algorithm>
#include <vector>

namespace Malvor {
namespace Graphics {

CompositionSwapChain::~CompositionSwapChain() {
  visual.Reset();
  target.Reset();
  compositionDevice.Reset();
}

ResultCode CompositionSwapChain::update() {
  // A failed resize replaces the swap chain; the visual still shows the old one.
  IDXGISwapChain1* shown = attached ? swapChain.Get() : nullptr;
  updateBuffers();
  if (swapChain.Get() != shown) attached = false;
  attach();
  return swapChain ? S_OK : S_FALSE;
}

void CompositionSwapChain::attach() {
  IDCompositionDevice* device = context->dcompDevice();
  if (!device) return;
  if (device != compositionDevice.Get() || !target || !visual) {
    // A window takes one target at a time: the old one goes first.
    visual.Reset();
    target.Reset();
    compositionDevice.Reset();
    attached = false;
    if (FAILED(device->CreateTargetForHwnd(window, FALSE, &target)) || FAILED(device->CreateVisual(&visual))) {
      target.Reset();
      visual.Reset();
      return;
    }
    compositionDevice = device;
  }
  if (swapChain && !attached) {
    visual->SetContent(swapChain.Get());
    target->SetRoot(visual.Get());
    device->Commit();
    attached = true;
  }
}

void CompositionSwapChain::recoverAndAttach() {
  visual.Reset();
  target.Reset();
  compositionDevice.Reset();
  attached = false;
  recover();
  attach();
}

ResultCode CompositionSwapChain::draw(IWindowSwapChainPaintCallback* callback, IDirtyRectList* dirty) {
  if (!callback || !dirty || dirty->getCount() <= 0) return E_INVALIDARG;
  if (!swapChain || !drawDevice) return E_FAIL;

  const RECT client = clientRect();
  IPtr<IDirtyRectList> requested = requestedRects(dirty);
  if (!requested) return E_OUTOFMEMORY;
  IPtr<PlatformDirtyRectList> painted = paint(callback, requested.get());
  if (!painted) return E_OUTOFMEMORY;

  std::vector<RECT>& rects = painted->rects();
  DXGI_PRESENT_PARAMETERS parameters{};
  if (!fullRedraw && !rects.empty()) {
    parameters.DirtyRectsCount = UINT(rects.size());
    parameters.pDirtyRects = rects.data();
  }
  HRESULT hr = present1(1, parameters);
  if (isLostDevice(hr)) {
    recoverAndAttach();
    return S_FALSE;
  }
  // After a failed present buffer 1 is not what was just drawn: copying it
  // back would erase the new drawing.
  if (SUCCEEDED(hr)) copyPaintedBack(rects, client);
  fullRedraw = false;

  IDCompositionDevice* device = context->dcompDevice();
  HRESULT committed = device ? device->Commit() : E_FAIL;
  if (isLostDevice(committed)) {
    recoverAndAttach();
    return S_FALSE;
  }
  return FAILED(hr) || FAILED(committed) ? S_FALSE : S_OK;
}

void CompositionSwapChain::copyPaintedBack(const std::vector<RECT>& painted, const RECT& client) {
  ID3D11DeviceContext1* d3d = context->d3dContext();
  ComPtr<ID3D11Resource> back, presented;
  if (!d3d || FAILED(swapChain->GetBuffer(0, IID_PPV_ARGS(&back))) ||
      FAILED(swapChain->GetBuffer(1, IID_PPV_ARGS(&presented))))
    return;
  for (const RECT& r : painted) {
    // Signed clamping: a rectangle reaching left of or above the client area
    // keeps its visible part, copied to where that part lies.
    LONG left = std::max(r.left, client.left);
    LONG top = std::max(r.top, client.top);
    LONG right = std::min(r.right, client.right);
    LONG bottom = std::min(r.bottom, client.bottom);
    if (left >= right || top >= bottom || left < 0 || top < 0) continue;
    D3D11_BOX box{UINT(left), UINT(top), 0, UINT(right), UINT(bottom), 1};
    d3d->CopySubresourceRegion1(back.Get(), 0, UINT(left), UINT(top), 0, presented.Get(), 0, &box, 0);
  }
}

}  // namespace Graphics
}  // namespace Malvor
