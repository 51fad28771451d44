// Creation, the drawing pass and the state stack of the Direct2D draw device.
// The drawing operations are in d2d_draw_device_drawing.cpp.
#include "graphics/d2d/d2d_draw_device.h"

#include "graphics/common/bitmap_size_limits.h"
#include "graphics/d2d/d2d_conversions.h"
#include "graphics/d2d/d2d_device_bitmap_registry.h"
#include "graphics/d2d/d2d_limits.h"

#include <new>
#include <utility>

namespace Malvor {
namespace Graphics {

namespace {

constexpr HRESULT kTargetMustBeRecreated = HRESULT(0x8899000C);  // D2DERR_RECREATE_TARGET

D2D1_RENDER_TARGET_PROPERTIES premultipliedTargetProperties(D2D1_RENDER_TARGET_TYPE type) {
  D2D1_RENDER_TARGET_PROPERTIES properties{};
  properties.type = type;
  properties.pixelFormat.format = DXGI_FORMAT_B8G8R8A8_UNORM;
  properties.pixelFormat.alphaMode = D2D1_ALPHA_MODE_PREMULTIPLIED;
  return properties;
}

// The pixel rectangle of a device-context device: the origin truncated, the
// far edges truncated from the truncated origin plus the extent.
bool pixelRectangle(const Geometry::VRect<double>& rect, RECT& out) {
  int32 left = 0, top = 0, right = 0, bottom = 0;
  if (!truncateToInt32(rect.x, left) || !truncateToInt32(rect.y, top)) return false;
  // The extent is added to the truncated origin, so the fraction of the origin does not affect the
  // size: x 10.7 with width 20.5 gives left 10 and right 30, where truncating 31.2 would give 31.
  if (!truncateToInt32(double(left) + rect.width, right) || !truncateToInt32(double(top) + rect.height, bottom))
    return false;
  out = RECT{left, top, right, bottom};
  return true;
}

IDrawDevice* asDrawDevice(IPermanentDrawDevice* device) { return device; }

}  // namespace

// ---------------------------------------------------------------------------
// Creation

IDrawDevice* D2DDrawDevice::createForHWND(ID2D1Factory* factory, HWND window) {
  if (!factory) return nullptr;
  RECT client{};
  if (!GetClientRect(window, &client)) return nullptr;
  D2D1_HWND_RENDER_TARGET_PROPERTIES windowProperties{};
  windowProperties.hwnd = window;
  windowProperties.pixelSize.width = UINT32(client.right - client.left);
  windowProperties.pixelSize.height = UINT32(client.bottom - client.top);
  // The target keeps its contents after presenting, so a later pass may redraw just a part of the
  // window.
  windowProperties.presentOptions = D2D1_PRESENT_OPTIONS_RETAIN_CONTENTS;
  D2D1_RENDER_TARGET_PROPERTIES properties = premultipliedTargetProperties(D2D1_RENDER_TARGET_TYPE_HARDWARE);
  ComPtr<ID2D1HwndRenderTarget> target;
  if (FAILED(factory->CreateHwndRenderTarget(&properties, &windowProperties, &target))) return nullptr;
  // Makes one unit one pixel whatever the desktop's DPI setting.
  target->SetDpi(96.0f, 96.0f);
  D2DDrawDevice* device = new (std::nothrow) D2DDrawDevice;
  if (!device) return nullptr;
  // The device is driven by its owner: no pass is begun here, and beginDraw and endDraw bracket
  // each one.
  device->initialize(target.Get(), true);
  device->flags |= kOwnsD2DDevice;
  return asDrawDevice(device);
}

IDrawDevice* D2DDrawDevice::createForHDC(ID2D1Factory* factory, IWICImagingFactory* wicFactory, HDC dc,
                                         const Geometry::VRect<double>& rect, int32 mode,
                                         DestroyCallback onDestroy) {
  if (!factory) return nullptr;
  ComPtr<ID2D1RenderTarget> target;
  if (mode == kOffscreen) {
    int32 width = 0, height = 0;
    // An offscreen device ignores dc and the position of rect; only the truncated size counts, and
    // it must be positive and within the bitmap bound.
    if (!wicFactory || !truncateToInt32(rect.width, width) || !truncateToInt32(rect.height, height)) return nullptr;
    if (width <= 0 || height <= 0 || !isBitmapSizeWithinBound(uint64(width), uint64(height))) return nullptr;
    ComPtr<IWICBitmap> bitmap;
    if (FAILED(wicFactory->CreateBitmap(UINT(width), UINT(height), GUID_WICPixelFormat32bppBGR,
                                        WICBitmapCacheOnLoad, &bitmap)))
      return nullptr;
    // The pixel format stays unknown, which lets Direct2D take it from the WIC bitmap.
    D2D1_RENDER_TARGET_PROPERTIES properties{};
    properties.usage = D2D1_RENDER_TARGET_USAGE_GDI_COMPATIBLE;
    if (FAILED(factory->CreateWicBitmapRenderTarget(bitmap.Get(), &properties, &target))) return nullptr;
  } else {
    RECT pixels{};
    if (!pixelRectangle(rect, pixels)) return nullptr;
    D2D1_RENDER_TARGET_PROPERTIES properties = premultipliedTargetProperties(D2D1_RENDER_TARGET_TYPE_DEFAULT);
    ComPtr<ID2D1DCRenderTarget> dcTarget;
    if (FAILED(factory->CreateDCRenderTarget(&properties, &dcTarget))) return nullptr;
    // A DC target has to be bound before its pass can begin, which happens further down.
    if (FAILED(dcTarget->BindDC(dc, &pixels))) return nullptr;
    target = dcTarget;
  }
  D2DDrawDevice* device = new (std::nothrow) D2DDrawDevice;
  if (!device) return nullptr;
  device->initialize(target.Get(), false);
  device->flags |= kOwnsD2DDevice;
  device->destroyCallback = std::move(onDestroy);
  // The device takes over dc only here, after the steps that can fail. When this function returns
  // null, dc has not been deleted and onDestroy has not been called.
  if (mode == kBindOwnedDC) device->ownedDC = dc;
  device->beginOwnPass();
  // Clearing is a drawing operation, so it has to follow the start of the pass.
  if (mode == kOffscreen) device->clearRect(Geometry::VRect<double>{0, 0, rect.width, rect.height});
  return asDrawDevice(device);
}

// The target's Direct2D device belongs to someone else, so kOwnsD2DDevice stays unset and the end
// of this draw device leaves the bitmaps' copies alone.
IDrawDevice* D2DDrawDevice::createForRenderTarget(ID2D1RenderTarget* target) {
  if (!target) return nullptr;
  D2DDrawDevice* device = new (std::nothrow) D2DDrawDevice;
  if (!device) return nullptr;
  device->initialize(target, true);
  return asDrawDevice(device);
}

void D2DDrawDevice::initialize(ID2D1RenderTarget* target, bool ownerDriven) {
  renderTarget = target;
  if (ownerDriven) flags |= kOwnerDriven;
  // Only a target that is also a device context can name its Direct2D device; for others d2dDevice
  // stays null and the registry is not told anything at the end.
  if (!d2dDevice) {
    ComPtr<ID2D1DeviceContext> context;
    if (SUCCEEDED(renderTarget.As(&context))) context->GetDevice(&d2dDevice);
  }
  renderTarget->SetAntialiasMode(D2D1_ANTIALIAS_MODE_ALIASED);
  State first;
  if (ID2D1Factory* f = factory()) {
    // The block records the target's starting state for a later return to the bottom level.
    // Without a block the level still exists, and restoreGlobalState skips that step.
    if (SUCCEEDED(f->CreateDrawingStateBlock(nullptr, nullptr, &first.drawingStateBlock)))
      renderTarget->SaveDrawingState(first.drawingStateBlock.Get());
  }
  states.clear();
  // From here on the stack holds at least one state, which top() relies on; restoreGlobalState
  // refuses to pop the last one.
  states.push_back(std::move(first));
}

ID2D1Factory* D2DDrawDevice::factory() {
  // Fetched on first use and then kept; null as long as there is no target.
  if (!d2dFactory && renderTarget) renderTarget->GetFactory(&d2dFactory);
  return d2dFactory.Get();
}

// ---------------------------------------------------------------------------
// The drawing pass

void D2DDrawDevice::beginOwnPass() { renderTarget->BeginDraw(); }

void D2DDrawDevice::beginDraw() {
  beforeTargetUse();
  // A device that is not driven by its owner has had its pass open since creation, and beginning a
  // second one would be an error in Direct2D.
  if (flags & kOwnerDriven) renderTarget->BeginDraw();
}

ResultCode D2DDrawDevice::endDraw() {
  beforeTargetUse();
  // A device that is not driven by its owner goes on drawing, mask included.
  if (!(flags & kOwnerDriven)) return S_FALSE;
  // Direct2D reports an error from EndDraw when layers or clips are still pushed. The mask goes
  // first because pops must mirror the order of the pushes.
  popMask();
  popClip();
  HRESULT hr = renderTarget->EndDraw();
  endDrawResult = hr;
  std::vector<PostPassCallback> callbacks;
  // Swapped out before the calls, so a callback that registers another one does not change the
  // vector being walked; the new one waits for the next run.
  callbacks.swap(postPassCallbacks);
  for (PostPassCallback& callback : callbacks) callback();
  // Every other failure surfaces at the next pass or not at all; only a lost
  // target needs the owner to act.
  return hr == kTargetMustBeRecreated ? kRecreateTarget : S_OK;
}

// Ends the device's work once; later calls return at the first line. Derived destructors may call
// it early, while their own members still exist.
void D2DDrawDevice::finish() {
  if (flags & kFinished) return;
  popMask();
  if (!(flags & kOwnerDriven) && renderTarget) {
    // endDraw returns early for a device that is not driven by its owner, so the flag is raised
    // just long enough to close the pass begun at creation.
    flags |= kOwnerDriven;
    endDraw();
    flags &= ~kOwnerDriven;
  }
  // Runs what endDraw did not: the callbacks pending on an owner-driven device, whose pass is not
  // ended here, or those added while endDraw ran the others.
  std::vector<PostPassCallback> callbacks;
  callbacks.swap(postPassCallbacks);
  for (PostPassCallback& callback : callbacks) callback();
  if (ownedDC) {
    // Deleted after the pass has ended, since the DC target still writes to it in EndDraw.
    DeleteDC(ownedDC);
    ownedDC = nullptr;
  }
  flags |= kFinished;
}

D2DDrawDevice::~D2DDrawDevice() {
  finish();
  // Called after the pass has ended but before the members are released.
  if (destroyCallback) destroyCallback(static_cast<ID2DDrawDevice*>(this));
  // Has to come before d2dDevice is reset, because the registry finds its entry by this pointer
  // and hands the pointer on to the bitmaps.
  if ((flags & kOwnsD2DDevice) && d2dDevice) D2DDeviceBitmapRegistry::deviceDestroyed(d2dDevice.Get());
  postPassCallbacks.clear();
  destroyCallback = nullptr;
  states.clear();
  d2dFactory.Reset();
  d2dDevice.Reset();
  maskLayer.Reset();
  scrollBitmap.Reset();
  renderTarget.Reset();
}

// ---------------------------------------------------------------------------
// State operations

void D2DDrawDevice::applyAntialiasing(bool on) {
  renderTarget->SetAntialiasMode(on ? D2D1_ANTIALIAS_MODE_PER_PRIMITIVE : D2D1_ANTIALIAS_MODE_ALIASED);
}

ResultCode D2DDrawDevice::setDrawAntialiased(bool on) {
  beforeTargetUse();
  applyAntialiasing(on);
  // Remembered in the state because restoreGlobalState applies it again from there.
  top().antialiased = on;
  return S_OK;
}

ResultCode D2DDrawDevice::concatTransformMatrix(const Geometry::VTransform<double>& m) {
  beforeTargetUse();
  if (m.isIdentity()) return S_OK;
  const Geometry::VTransform<double> n = top().transform.after(m);
  // Both the new matrix and the product are checked before anything changes, so a refused call
  // leaves the state and the target as they were.
  if (!isD2DTransform(m) || !isD2DTransform(n)) return E_INVALIDARG;
  top().transform = n;
  D2D1_MATRIX_3X2_F matrix = toD2DMatrix(n);
  renderTarget->SetTransform(&matrix);
  return S_OK;
}

// The flag mirrors whether a layer is on the target, so calling this without one is harmless and a
// layer is not popped twice.
void D2DDrawDevice::popMask() {
  if (!(flags & kMaskPushed)) return;
  renderTarget->PopLayer();
  flags &= ~kMaskPushed;
}

void D2DDrawDevice::pushMaskLayer(const State& state, const Geometry::VRect<double>& bounds,
                                  const Geometry::VTransform<double>& transform) {
  D2D1_LAYER_PARAMETERS layer{};
  // Direct2D reads the content bounds under the target's current transform, so the caller sets
  // that transform on the target before calling and passes the same one here. The mask itself gets
  // the identity as its own transform.
  layer.contentBounds = toD2DRect(layerBoundsWithinTargetRange(bounds, transform));
  layer.geometricMask = state.maskGeometry.Get();
  layer.maskAntialiasMode = D2D1_ANTIALIAS_MODE_PER_PRIMITIVE;
  layer.maskTransform = toD2DMatrix(Geometry::VTransform<double>());
  layer.opacity = 1.0f;
  layer.opacityBrush = state.maskBrush.Get();
  layer.layerOptions = D2D1_LAYER_OPTIONS_NONE;
  renderTarget->PushLayer(&layer, maskLayer.Get());
  flags |= kMaskPushed;
}

void D2DDrawDevice::popClip() {
  if (!(flags & kClipPushed)) return;
  renderTarget->PopAxisAlignedClip();
  flags &= ~kClipPushed;
}

// Replaces the pushed clip instead of nesting inside it, so at most one is on the target. The
// rectangle is in target coordinates: setClip and restoreGlobalState both make sure the identity
// transform is set first.
void D2DDrawDevice::pushTargetClip(const Geometry::VRect<double>& rect) {
  popClip();
  D2D1_RECT_F clip = toD2DRect(clipWithinTargetRange(rect));
  renderTarget->PushAxisAlignedClip(&clip, D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
  flags |= kClipPushed;
}

ResultCode D2DDrawDevice::setClip(const Geometry::VRect<double>& rect) {
  beforeTargetUse();
  // Checked before the mask or the clip is touched, so a refused rectangle changes nothing.
  if (!isD2DRect(rect, top().transform)) return E_INVALIDARG;
  State& state = top();
  // The mask layer has to go before the clip is exchanged, because Direct2D wants pushes and pops
  // to nest.
  popMask();
  // A later restore of this level must not bring the mask back, also when
  // the end of an earlier pass already popped its layer.
  state.maskBrush.Reset();
  state.maskGeometry.Reset();
  const bool transformed = !state.transform.isIdentity();
  Geometry::VRect<double> clip = rect;
  if (transformed) {
    D2D1_MATRIX_3X2_F identity = toD2DMatrix(Geometry::VTransform<double>());
    renderTarget->SetTransform(&identity);
    // The clip is stored in target coordinates, so later transform changes do not move it. Under a
    // scale by 2, a rectangle at 10, 10 of size 20 by 20 becomes one at 20, 20 of size 40 by 40.
    clip = Geometry::VTransform<double>::transformBounds(rect, state.transform);
  }
  state.clip = clip;
  pushTargetClip(clip);
  if (transformed) {
    D2D1_MATRIX_3X2_F matrix = toD2DMatrix(state.transform);
    // Pushing the clip needed the identity; drawing goes on under the state's own transform.
    renderTarget->SetTransform(&matrix);
  }
  return S_OK;
}

ResultCode D2DDrawDevice::saveGlobalState() {
  beforeTargetUse();
  ID2D1Factory* f = factory();
  ComPtr<ID2D1DrawingStateBlock> block;
  // On S_FALSE the stack has not grown, so the caller must not pair this call with a restore,
  // which would drop an earlier level.
  if (!f || FAILED(f->CreateDrawingStateBlock(nullptr, nullptr, &block))) return S_FALSE;
  try {
    State copy = top();
    // The copy needs a block of its own: with the shared one, saving below would overwrite what
    // the lower level recorded.
    copy.drawingStateBlock = block;
    states.push_back(std::move(copy));
  } catch (const std::bad_alloc&) {
    return S_FALSE;
  }
  // Saved after the push, the last step that can fail.
  renderTarget->SaveDrawingState(block.Get());
  return S_OK;
}

ResultCode D2DDrawDevice::restoreGlobalState() {
  beforeTargetUse();
  if (states.size() <= 1) return S_FALSE;
  // Popped while the level that may have pushed it is still the current one.
  popMask();
  states.pop_back();
  State& state = top();
  // The block was filled when this level was created, so it misses what changed on the level
  // afterwards. It does not cover clips and layers either. The steps below set all of these again
  // from the state record.
  if (state.drawingStateBlock) renderTarget->RestoreDrawingState(state.drawingStateBlock.Get());

  D2D1_MATRIX_3X2_F identity = toD2DMatrix(Geometry::VTransform<double>());
  renderTarget->SetTransform(&identity);
  if (state.maskBrush || state.maskGeometry) {
    // The level above may have pushed a clip of its own: it must not outlive
    // the restore.
    popClip();
    if (maskLayer) {
      D2D1_MATRIX_3X2_F maskMatrix = toD2DMatrix(state.maskTransform);
      // The mask's bounds are read under the transform that was recorded with the mask, not under
      // the current drawing transform.
      renderTarget->SetTransform(&maskMatrix);
      pushMaskLayer(state, state.clip, state.maskTransform);
    }
  } else {
    flags &= ~kMaskPushed;
    // A clip of 0 by 0 is read as no clip, and drawing is then not limited by one; a clip of 0 by
    // 50 is still pushed.
    if (state.clip.width == 0 && state.clip.height == 0)
      popClip();
    else
      pushTargetClip(state.clip);
  }

  // Set last because the clip and the mask above were pushed under other transforms.
  D2D1_MATRIX_3X2_F matrix = toD2DMatrix(state.transform);
  renderTarget->SetTransform(&matrix);
  // Needed even after restoring the block: if antialiasing was turned on at the bottom level after
  // initialize saved its block, the block brings back aliased drawing and this line turns
  // antialiasing on again.
  applyAntialiasing(state.antialiased);
  return S_OK;
}

}  // namespace Graphics
}  // namespace Malvor
