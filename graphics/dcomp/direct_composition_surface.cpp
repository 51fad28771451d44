/*
 * Shows a virtual surface in a window and takes each drawing through beginDraw, endDraw and
 * commit, in that order. The state lies in two members: ready is true when idle; ready false with
 * a draw device means a drawing is open; ready false without one means it has ended and waits for
 * commit. beginDraw hands out the address of the one drawContext member, and endDraw and commit
 * compare against it to recognise their own record. The texture calls are independent of this
 * cycle and use the context's Direct3D device.
 */
#include "graphics/dcomp/direct_composition_surface.h"

#include "graphics/color/texture_dxgi_bitmap_impl.h"
#include "graphics/d2d/d2d_draw_device.h"

#include <new>

namespace Malvor {
namespace Graphics {

IDirectCompositionSurface* DirectCompositionSurface::create(GpuContext* context, HWND window, FUnknown* owner) {
  if (!context) return nullptr;
  // made holds the first reference, so a failed init destroys the object along with whatever it
  // had set up. On success detach passes that reference to the caller.
  IPtr<DirectCompositionSurface> made(new (std::nothrow) DirectCompositionSurface(context, owner));
  if (!made || !made->init(window)) return nullptr;
  return made.detach();
}

DirectCompositionSurface::~DirectCompositionSurface() {
  // What was made on the context's devices is let go here, before the owner member is released and
  // can take the context with it.
  surfaceFactory.Reset();
  surface.Reset();
  visual.Reset();
  target.Reset();
  drawDevice.reset();
}

bool DirectCompositionSurface::init(HWND forWindow) {
  window = forWindow;
  IDCompositionDesktopDevice* device = context->dcompDesktopDevice();
  if (!device || !context->d2dDevice()) return false;
  // FALSE puts the composition behind the window's child windows rather than on top of them.
  if (FAILED(device->CreateTargetForHwnd(window, FALSE, &target))) return false;
  if (FAILED(device->CreateVisual(&visual))) return false;
  if (FAILED(device->CreateSurfaceFactory(context->d2dDevice(), &surfaceFactory))) return false;
  RECT client{};
  if (!GetClientRect(window, &client)) return false;
  int32 clientWidth = int32(client.right - client.left);
  int32 clientHeight = int32(client.bottom - client.top);
  // A virtual surface can be resized after creation, which updateSize relies on; a plain
  // composition surface has a fixed size.
  if (FAILED(surfaceFactory->CreateVirtualSurface(UINT(clientWidth), UINT(clientHeight), DXGI_FORMAT_B8G8R8A8_UNORM,
                                                  DXGI_ALPHA_MODE_PREMULTIPLIED, &surface)))
    return false;
  width = clientWidth;
  height = clientHeight;
  if (FAILED(visual->SetContent(surface.Get()))) return false;
  if (FAILED(target->SetRoot(visual.Get()))) return false;
  // Target, visual and content take effect only with this commit.
  if (FAILED(device->Commit())) return false;

  Microsoft::WRL::ComPtr<IDXGIAdapter> adapter;
  DXGI_ADAPTER_DESC desc{};
  if (context->dxgiDevice() && SUCCEEDED(context->dxgiDevice()->GetAdapter(&adapter)) &&
      SUCCEEDED(adapter->GetDesc(&desc)))
    adapterLuid = desc.AdapterLuid;
  return true;
}

ResultCode DirectCompositionSurface::updateSize() {
  if (!ready) return S_FALSE;
  RECT client{};
  if (!GetClientRect(window, &client)) return E_FAIL;
  int32 newWidth = int32(client.right - client.left);
  int32 newHeight = int32(client.bottom - client.top);
  if (newWidth == width && newHeight == height) return S_OK;
  if (!surface) return E_FAIL;
  if (FAILED(surface->Resize(UINT(newWidth), UINT(newHeight)))) return E_FAIL;
  // The stored size changes only after Resize succeeded, so it keeps matching the surface and a
  // later call tries again after a failure.
  width = newWidth;
  height = newHeight;
  return S_OK;
}

DirectCompositionSurfaceDrawContext* DirectCompositionSurface::beginDraw() {
  if (!ready || !surface) return nullptr;
  RECT area{0, 0, width, height};
  ComPtr<ID2D1DeviceContext> deviceContext;
  POINT offset{};
  if (FAILED(surface->BeginDraw(&area, __uuidof(ID2D1DeviceContext),
                                reinterpret_cast<void**>(deviceContext.GetAddressOf()), &offset)))
    return nullptr;
  IPtr<IDrawDevice> device(D2DDrawDevice::createForRenderTarget(deviceContext.Get()));
  drawDevice = QueryPtr<IPermanentDrawDevice>(device);
  if (!drawDevice) {
    // BeginDraw has succeeded by now and must be paired with EndDraw, or the surface would refuse
    // the next one. ready is still true, so the caller may try again.
    surface->EndDraw();
    return nullptr;
  }
  ready = false;
  // DirectComposition may place the update area anywhere in a larger texture. With an offset of
  // (16, 32), the client's point (0, 0) has to land on (16, 32).
  if (offset.x != 0 || offset.y != 0)
    drawDevice->concatTransformMatrix({1, 0, 0, 1, double(offset.x), double(offset.y)});
  // Saved with the offset already applied, so one restore too many by the client still leaves it
  // in place.
  drawDevice->saveGlobalState();
  drawContext.drawDevice = drawDevice.get();
  drawContext.size = {width, height};
  return &drawContext;
}

ResultCode DirectCompositionSurface::endDraw(DirectCompositionSurfaceDrawContext* record) {
  if (record != &drawContext || ready || !drawDevice) return E_INVALIDARG;
  // Unwinds the client's unbalanced saves too: a clip still pushed on the
  // surface's context would make its EndDraw fail and lose the drawing.
  while (drawDevice->restoreGlobalState() == S_OK) {
  }
  // The draw device works on the surface's context, so it is dropped before the surface ends the
  // drawing.
  drawDevice.reset();
  drawContext.drawDevice = nullptr;
  // The drawing counts as closed even if this fails; commit is still needed before beginDraw works
  // again.
  return FAILED(surface->EndDraw()) ? E_FAIL : S_OK;
}

ResultCode DirectCompositionSurface::commit(DirectCompositionSurfaceDrawContext* record) {
  if (record != &drawContext || drawDevice) return E_INVALIDARG;
  // Set before the device commits, so a failed commit does not block the next beginDraw.
  ready = true;
  IDCompositionDesktopDevice* device = context->dcompDesktopDevice();
  return device && SUCCEEDED(device->Commit()) ? S_OK : E_FAIL;
}

ResultCode DirectCompositionSurface::createTexture(const TextureDescription* description,
                                                  IDrawDeviceTextureV2::ITexture** out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  if (!description) return E_INVALIDARG;
  // The record's width and height are read as the signed size of a texture.
  const int32 size[2] = {int32(description->width), int32(description->height)};
  // The usage is fixed to CPU write here, whereas checkTextureFormat passes on the caller's.
  return TextureDXGIBitmapImpl::create(context->d3dDevice(), size, description->format, kTextureCpuWrite, out);
}

ResultCode DirectCompositionSurface::checkTextureFormat(uint32 textureWidth, uint32 textureHeight,
                                                        uint32 textureFormat, uint32 usage, TextureDescription* out) {
  return TextureDXGIBitmapImpl::checkFormatSupport(context->d3dDevice(), textureWidth, textureHeight, textureFormat,
                                                   usage, out);
}

}  // namespace Graphics
}  // namespace Malvor
