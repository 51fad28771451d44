/*
 * Runs drawing passes into GPU textures and lends out the Direct3D immediate context between them.
 * One state field governs it: beginDraw and lock both start from idle, so a pass and a lock
 * exclude each other, and endDraw or unlock leads back. During a pass the target's Direct2D bitmap
 * is acquired, bound to the context and kept until dropTarget returns it. A separate function
 * answers which texture formats the devices can use.
 */
#include "graphics/d2d/d2d_texture_draw_device.h"

#include "graphics/color/adapter_format_cache.h"
#include "graphics/color/texture_dxgi_bitmap_impl.h"

#include <new>

namespace Malvor {
namespace Graphics {

ID2DTextureDrawDevice* D2DTextureDrawDevice::create(ID2D1Device* d2dDevice, IUnknown* device,
                                                    const Geometry::VSize<int32>* size, uint32 format, bool) {
  if (format != 3 && format != 15 && format != 16) return nullptr;
  if (!d2dDevice || !device) return nullptr;
  IPtr<D2DTextureDrawDevice> made(new (std::nothrow) D2DTextureDrawDevice);
  if (!made) return nullptr;
  // From here on a failed step can simply return, since the IPtr destroys the half-built device,
  // whose state is still idle.
  if (FAILED(d2dDevice->CreateDeviceContext(D2D1_DEVICE_CONTEXT_OPTIONS_NONE, &made->context))) return nullptr;
  made->deviceObject = device;
  // The size matters only for the device's own texture, so a null size is accepted and stored as 0
  // by 0.
  made->width = size ? size->width : 0;
  made->height = size ? size->height : 0;
  made->format = format;
  if (FAILED(device->QueryInterface(__uuidof(ID3D11Device), reinterpret_cast<void**>(made->d3dDevice.GetAddressOf()))))
    return nullptr;
  made->d3dDevice->GetImmediateContext(&made->immediate);
  if (!made->immediate || FAILED(made->immediate.As(&made->multithread))) return nullptr;
  // Turns on the critical section that lock and unlock enter and leave, so that Direct3D calls
  // from other threads wait meanwhile.
  made->multithread->SetMultithreadProtected(TRUE);
  made->inner = D2DDrawDevice::createForTextureTarget(made->context.Get(), made->d3dDevice.Get());
  if (!made->inner) return nullptr;
  return made.detach();
}

D2DTextureDrawDevice::~D2DTextureDrawDevice() {
  // Leave belongs on the thread that entered, so a locked device has to be destroyed on the thread
  // that locked it.
  if (state == kLocked) multithread->Leave();
  if (state == kDrawing) {
    inner->endDraw();
    context->SetTarget(nullptr);
    dropTarget();
  }
}

IDrawDevice* D2DTextureDrawDevice::getDrawDevice() {
  if (state == kLocked) return nullptr;
  // The pointer is lent without an added reference and names the same inner device in every pass.
  return static_cast<IPermanentDrawDevice*>(inner.get());
}

ResultCode D2DTextureDrawDevice::beginDraw(IDrawDeviceTextureV2::ITexture* target) {
  if (state != kIdle) return S_FALSE;
  if (currentTarget || currentTargetBitmap) return E_FAIL;
  if (!target) {
    // Made on the first pass without a target and kept, so later passes without one draw into the
    // same texture.
    if (!ownTexture) {
      Geometry::VSize<int32> size{width, height};
      ownTexture = IPtr<IDrawDeviceTextureV2::ITexture>(createTexture(&size, kTextureGpu));
    }
    if (!ownTexture) return E_OUTOFMEMORY;
    target = ownTexture.get();
  }
  IPtr<ID2DDXGIBitmap> bitmaps = QueryPtr<ID2DDXGIBitmap>(target);
  if (!bitmaps || bitmaps->getUsage() != kTextureGpu) return E_INVALIDARG;
  ID2D1Bitmap1* bitmap = nullptr;
  // Asks for at most one bitmap and gets the number acquired. Any count but 1 ends the pass before
  // it starts, and a count other than 0 must be handed back first.
  uint32 planes = bitmaps->acquireD2DBitmaps(context.Get(), true, &bitmap, 1);
  if (planes != 1) {
    if (planes != 0) bitmaps->releaseD2DBitmaps();
    return E_INVALIDARG;
  }
  // The target has to be bound before the inner device begins, as its drawing goes to whatever the
  // context holds.
  context->SetTarget(bitmap);
  currentTarget = bitmaps;
  currentTargetBitmap = bitmap;
  state = kDrawing;
  inner->beginDraw();
  return S_OK;
}

ResultCode D2DTextureDrawDevice::endDraw(IDrawDeviceTextureV2::ITexture* copyTarget) {
  if (state != kDrawing) return S_FALSE;
  IPtr<ID2DDXGIBitmap> copyBitmaps = copyTarget ? QueryPtr<ID2DDXGIBitmap>(copyTarget) : IPtr<ID2DDXGIBitmap>();
  // When the copy target is the texture just drawn, there is nothing to copy and the result stays
  // that of the inner device.
  bool copyIsCurrent = copyBitmaps && copyBitmaps.get() == currentTarget.get();
  ResultCode result = inner->endDraw();
  // Unbound before the copy and before dropTarget, so the context no longer holds the bitmap when
  // it is given back.
  context->SetTarget(nullptr);
  if (result == S_OK && copyTarget && !copyIsCurrent) {
    ID2D1Bitmap1* copy = nullptr;
    if (!copyBitmaps) {
      result = E_INVALIDARG;
    } else if (uint32 planes = copyBitmaps->acquireD2DBitmaps(context.Get(), true, &copy, 1); planes != 1) {
      if (planes != 0) copyBitmaps->releaseD2DBitmaps();
      result = E_INVALIDARG;
    } else {
      D2D1_SIZE_U pixels = copy->GetPixelSize();
      D2D1_POINT_2U origin{0, 0};
      D2D1_RECT_U area{0, 0, pixels.width, pixels.height};
      // The copy must precede dropTarget, which lets go of the source bitmap. The area is measured
      // on the copy target: one of 256 by 128 pixels asks for {0, 0, 256, 128}.
      result = copy->CopyFromBitmap(&origin, currentTargetBitmap.Get(), &area);
      copyBitmaps->releaseD2DBitmaps();
    }
  }
  // Reached after a failed pass or copy too, so the device always returns to idle and can begin
  // again.
  dropTarget();
  return result;
}

void D2DTextureDrawDevice::dropTarget() {
  // The device's own bitmap reference goes first, then the acquisition on the texture, then the
  // texture itself.
  currentTargetBitmap.Reset();
  if (currentTarget) currentTarget->releaseD2DBitmaps();
  currentTarget.reset();
  state = kIdle;
}

IDrawDeviceTextureV2::ITexture* D2DTextureDrawDevice::createTexture(const Geometry::VSize<int32>* size,
                                                                    uint8 usage) {
  if (!size) return nullptr;
  const int32 extent[2] = {size->width, size->height};
  IDrawDeviceTextureV2::ITexture* made = nullptr;
  // The result needs no check: made stays null unless create fills it in.
  TextureDXGIBitmapImpl::create(d3dDevice.Get(), extent, format, usage, &made);
  return made;
}

ResultCode D2DTextureDrawDevice::lock(ID3D11DeviceContext** out) {
  if (state != kIdle) return E_NOINTERFACE;
  if (!out) return E_INVALIDARG;
  // Entered before the state changes and held until unlock or destruction. The context given out
  // carries no added reference.
  multithread->Enter();
  state = kLocked;
  *out = immediate.Get();
  return S_OK;
}

ResultCode D2DTextureDrawDevice::unlock() {
  if (state != kLocked) return S_FALSE;
  multithread->Leave();
  state = kIdle;
  return S_OK;
}

namespace {

ResultCode direct2DSupports(ID2D1Device* d2dDevice, uint32 textureFormat) {
  Microsoft::WRL::ComPtr<ID2D1DeviceContext> context;
  if (!d2dDevice || FAILED(d2dDevice->CreateDeviceContext(D2D1_DEVICE_CONTEXT_OPTIONS_NONE, &context)))
    return E_NOINTERFACE;
  const TextureFormat* storage = storageFormatForPublicCode(textureFormat);
  // Any answer other than S_OK, errors included, becomes S_FALSE. A format without a storage
  // format is asked about as code 0.
  return TextureDXGIBitmapImpl::isFormatSupported(context.Get(), storage ? storage->code : 0) == S_OK ? S_OK
                                                                                                       : S_FALSE;
}

}  // namespace

ResultCode checkTextureFormatSupport(ID2D1Device* d2dDevice, IUnknown* device, uint32 textureFormat, uint32 query) {
  switch (query) {
    case 1:
      return direct2DSupports(d2dDevice, textureFormat);
    case 2: {
      Microsoft::WRL::ComPtr<IDXGIDevice> dxgiDevice;
      if (device) device->QueryInterface(__uuidof(IDXGIDevice), reinterpret_cast<void**>(dxgiDevice.GetAddressOf()));
      AdapterFormatCache& cache = AdapterFormatCache::instance();
      // The probe has to come before the lookups below, which read what is stored under the
      // adapter it returns. A device without IDXGIDevice is passed on as null.
      LUID adapter = cache.probe(d2dDevice, dxgiDevice.Get());
      // The proven list holds storage codes, so the request is mapped first.
      const TextureFormat* storage = storageFormatForPublicCode(textureFormat);
      if (!storage) return S_FALSE;
      if (cache.proves(storage->code, adapter)) return S_OK;
      // Nothing proven for the adapter (an empty probe, or none stored): the
      // device context's own word is all there is.
      if (cache.isEmpty(adapter) || !cache.hasEntry(adapter)) return direct2DSupports(d2dDevice, textureFormat);
      // The adapter has proven formats and this one is not among them, so the list is taken as the
      // full answer.
      return S_FALSE;
    }
    case 3: {
      Microsoft::WRL::ComPtr<ID3D11Device> d3dDevice;
      if (!device ||
          FAILED(device->QueryInterface(__uuidof(ID3D11Device), reinterpret_cast<void**>(d3dDevice.GetAddressOf()))))
        return E_NOINTERFACE;
      // Feature levels are ordered numbers: 10_1 gives S_FALSE, 11_0 and 11_1 give S_OK.
      return d3dDevice->GetFeatureLevel() >= D3D_FEATURE_LEVEL_11_0 ? S_OK : S_FALSE;
    }
    default:
      return S_FALSE;
  }
}

}  // namespace Graphics
}  // namespace Malvor
