/*
 * Keeps a swap chain's buffers at the window's size and wraps the back buffer in a Direct2D draw
 * device. updateBuffers() does all the building, and recover() throws the results away and calls
 * it again. The derived classes supply the swap chain and the alpha mode; for an ordinary drawing
 * they call requestedRects(), paint() and present1() in that order. Every rebuild marks a full
 * redraw as due.
 */
#include "graphics/dcomp/window_swap_chain_base.h"

#include "graphics/d2d/d2d_draw_device.h"
#include "platform/com_adopt.h"

#include <new>

namespace Malvor {
namespace Graphics {

namespace {
// Shared by all swap chains and not owned: whoever installs an observer must clear it before
// destroying it.
ISwapChainPresentObserver* presentObserver = nullptr;
}

void SwapChainBase::setPresentObserver(ISwapChainPresentObserver* observer) {
  presentObserver = observer;
}

SwapChainBase::~SwapChainBase() {
  drawDevice.reset();
  deviceContext.Reset();
  targetBitmap.Reset();
  swapChain.Reset();
}

bool SwapChainBase::updateBuffers() {
  RECT bounds{};
  if (!GetWindowRect(window, &bounds)) return false;
  int32 newWidth = int32(bounds.right - bounds.left);
  int32 newHeight = int32(bounds.bottom - bounds.top);
  if (newWidth == width && newHeight == height) return true;
  width = newWidth;
  height = newHeight;

  // ResizeBuffers fails while anything still refers to a back buffer, so the draw device, the
  // context's target and the bitmap are let go first.
  drawDevice.reset();
  if (deviceContext) deviceContext->SetTarget(nullptr);
  targetBitmap.Reset();

  // A chain that cannot be resized is dropped before its successor is made, because a window
  // accepts only one flip-model swap chain at a time.
  if (swapChain && !resizeBuffers()) swapChain.Reset();
  if (!swapChain) {
    swapChain = adoptCom(createSwapChain());
    if (swapChain && !resizeBuffers()) {
      swapChain.Reset();
      return false;
    }
    if (!swapChain) return false;
  }
  if (!deviceContext && context->d2dDevice())
    context->d2dDevice()->CreateDeviceContext(D2D1_DEVICE_CONTEXT_OPTIONS_NONE, &deviceContext);

  // Without a device context or target the swap chain stays, but draw and
  // scroll refuse until a later rebuild makes a draw device.
  ComPtr<IDXGISurface> surface;
  if (deviceContext && SUCCEEDED(swapChain->GetBuffer(0, IID_PPV_ARGS(&surface)))) {
    float dpi = float(GetDpiForWindow(window));
    if (dpi <= 0) dpi = 96.0f;
    D2D1_BITMAP_PROPERTIES1 properties{};
    properties.pixelFormat = {DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE(alphaMode())};
    properties.dpiX = dpi;
    properties.dpiY = dpi;
    properties.bitmapOptions = D2D1_BITMAP_OPTIONS_TARGET | D2D1_BITMAP_OPTIONS_CANNOT_DRAW;
    if (SUCCEEDED(deviceContext->CreateBitmapFromDxgiSurface(surface.Get(), &properties, &targetBitmap)))
      deviceContext->SetTarget(targetBitmap.Get());
  }
  if (targetBitmap) {
    IPtr<IDrawDevice> device(D2DDrawDevice::createForRenderTarget(deviceContext.Get()));
    drawDevice = QueryPtr<IPermanentDrawDevice>(device);
  }
  // New buffers hold no picture yet, so the next draw has to cover the whole client area.
  fullRedraw = true;
  return true;
}

bool SwapChainBase::resizeBuffers() {
  DXGI_SWAP_CHAIN_DESC1 desc{};
  if (FAILED(swapChain->GetDesc1(&desc))) return false;
  if (int32(desc.Width) == width && int32(desc.Height) == height) return true;
  // DXGI would read a zero size as "use the window's client size", so an empty window is refused
  // before the call.
  if (width <= 0 || height <= 0) return false;
  return SUCCEEDED(swapChain->ResizeBuffers(desc.BufferCount, UINT(width), UINT(height), desc.Format, desc.Flags));
}

IPtr<PlatformDirtyRectList> SwapChainBase::paint(IWindowSwapChainPaintCallback* callback,
                                                 IDirtyRectList* requested) {
  int32 count = requested->getCount();
  IPtr<PlatformDirtyRectList> painted(new (std::nothrow) PlatformDirtyRectList(count > 0 ? uint32(count) : 0));
  if (!painted) return painted;
  // Needs a draw device, which the callers check for. Saving the global state keeps the callback's
  // changes out of the next pass.
  drawDevice->beginDraw();
  drawDevice->saveGlobalState();
  callback->onPaint(drawDevice.get(), requested, painted.get());
  drawDevice->restoreGlobalState();
  drawDevice->endDraw();
  return painted;
}

HRESULT SwapChainBase::present1(UINT syncInterval, const DXGI_PRESENT_PARAMETERS& parameters) {
  if (presentObserver) presentObserver->onPresent1(syncInterval, 0, parameters);
  return swapChain->Present1(syncInterval, 0, &parameters);
}

void SwapChainBase::recover() {
  // The device context and the draw device belong to the lost device; the
  // rebuilt buffers must be wrapped on the new one.
  drawDevice.reset();
  if (deviceContext) deviceContext->SetTarget(nullptr);
  targetBitmap.Reset();
  deviceContext.Reset();
  swapChain.Reset();
  // Forgetting the size gets updateBuffers() past its test for an unchanged window, which would
  // otherwise return before building anything.
  width = 0;
  height = 0;
  updateBuffers();
  InvalidateRect(window, nullptr, FALSE);
}

IDrawDevice* SwapChainBase::drawDeviceForCaller() {
  if (!drawDevice) return nullptr;
  // This reference belongs to the caller, who must release it; the swap chain keeps its own.
  drawDevice->addRef();
  return drawDevice.get();
}

RECT SwapChainBase::clientRect() const {
  RECT rect{};
  if (!GetClientRect(window, &rect)) rect = RECT{};
  return rect;
}

IPtr<IDirtyRectList> SwapChainBase::requestedRects(IDirtyRectList* dirty) const {
  if (!fullRedraw) return IPtr<IDirtyRectList>::share(dirty);
  const RECT client = clientRect();
  return IPtr<IDirtyRectList>(new (std::nothrow) SingleDirtyRect(
      {double(client.left), double(client.top), double(client.right - client.left),
       double(client.bottom - client.top)}));
}

}  // namespace Graphics
}  // namespace Malvor
