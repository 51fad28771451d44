// What the window swap chains share: the buffers fitted to the window, the
// permanent draw device on the back buffer and the paint pass around the
// client's callback.
#pragma once

#include "foundation/funknown.h"
#include "graphics/dcomp/dirty_rect_lists.h"
#include "graphics/d2d/gpu_context.h"
#include "graphics/interfaces/drawdevice.h"
#include "graphics/interfaces/presentation.h"

#include <d2d1_1.h>
#include <dxgi1_2.h>
#include <wrl/client.h>

namespace Malvor {
namespace Graphics {

// Watches what the swap chains ask of Present1; installed by tests only.
class ISwapChainPresentObserver {
 public:
  virtual ~ISwapChainPresentObserver() = default;
  virtual void onPresent1(UINT syncInterval, UINT flags, const DXGI_PRESENT_PARAMETERS& parameters) = 0;
};

class SwapChainBase {
 public:
  virtual ~SwapChainBase();
  // A new swap chain for the window with one reference, or null.
  virtual IDXGISwapChain1* createSwapChain() = 0;
  // The Direct2D alpha mode of the target bitmap.
  virtual uint32 alphaMode() = 0;

  // Fits the buffers to the window's size; false when no swap chain exists
  // afterwards.
  bool updateBuffers();

  // The observer of every Present1 (null: none); borrowed.
  static void setPresentObserver(ISwapChainPresentObserver* observer);

 protected:
  // Holds a reference to `owner`, the factory that owns the context, so that
  // the context outlives the swap chain.
  SwapChainBase(GpuContext* context, HWND window, FUnknown* owner)
      : owner(IPtr<FUnknown>::share(owner)), context(context), window(window) {}

  bool resizeBuffers();
  // Runs the callback on the draw device inside one drawing pass; the
  // rectangles it painted, or null (nothing called) when out of memory.
  IPtr<PlatformDirtyRectList> paint(IWindowSwapChainPaintCallback* callback, IDirtyRectList* requested);
  HRESULT present1(UINT syncInterval, const DXGI_PRESENT_PARAMETERS& parameters);
  // Rebuilds everything on a new device and asks the window to repaint.
  void recover();
  IDrawDevice* drawDeviceForCaller();
  // The client rectangle of the window (empty when it cannot be read).
  RECT clientRect() const;
  // What a paint pass asks the client for: the host's rectangles, or the
  // whole client area while a full redraw is due; null when out of memory.
  IPtr<IDirtyRectList> requestedRects(IDirtyRectList* dirty) const;

  template <class T>
  using ComPtr = Microsoft::WRL::ComPtr<T>;

  IPtr<FUnknown> owner;  // first: released after everything made on the context
  GpuContext* context;
  HWND window;
  ComPtr<IDXGISwapChain1> swapChain;
  ComPtr<ID2D1Bitmap1> targetBitmap;
  ComPtr<ID2D1DeviceContext> deviceContext;
  IPtr<IPermanentDrawDevice> drawDevice;
  int32 width = 0;
  int32 height = 0;
  bool fullRedraw = false;
};

}  // namespace Graphics
}  // namespace Malvor
