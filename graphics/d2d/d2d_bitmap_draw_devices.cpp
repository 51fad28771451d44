/*
 * Builds draw devices that render into the WIC pixels of a library bitmap. The bitmap is first
 * brought to premultiplied BGRA; then a GPU device is tried if asked for, with a plain software
 * target as the fallback. The software devices draw straight on the WIC pixels, while the GPU
 * device draws into a copy and writes it back in its destructor. Each device has its pass begun on
 * creation, and finish, run at destruction, ends it.
 */
#include "graphics/d2d/d2d_bitmap_draw_devices.h"

#include "graphics/interfaces/batches.h"
#include "graphics/interfaces/bitmap.h"
#include "platform/com_adopt.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace Malvor {
namespace Graphics {

namespace {

using Microsoft::WRL::ComPtr;

constexpr D2D1_PIXEL_FORMAT kPremultipliedBGRA{DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED};

// At 96 dpi one Direct2D unit is one pixel, so drawing coordinates are pixel coordinates.
D2D1_BITMAP_PROPERTIES1 bitmapProperties(D2D1_BITMAP_OPTIONS options) {
  D2D1_BITMAP_PROPERTIES1 properties{};
  properties.pixelFormat = kPremultipliedBGRA;
  properties.dpiX = properties.dpiY = 96.0f;
  properties.bitmapOptions = options;
  return properties;
}

ComPtr<ID2D1RenderTarget> softwareTarget(ID2D1Factory* factory, IWICBitmap* pixels, bool gdiCompatible) {
  D2D1_RENDER_TARGET_PROPERTIES properties{};
  properties.type = D2D1_RENDER_TARGET_TYPE_SOFTWARE;
  properties.pixelFormat = kPremultipliedBGRA;
  if (gdiCompatible) properties.usage = D2D1_RENDER_TARGET_USAGE_GDI_COMPATIBLE;
  ComPtr<ID2D1RenderTarget> target;
  if (!factory || FAILED(factory->CreateWicBitmapRenderTarget(pixels, &properties, &target))) return nullptr;
  return target;
}

}  // namespace

// ---------------------------------------------------------------------------
// Creation

IDrawDevice* D2DDrawDevice::createForBitmap(ID2D1Factory* factory, ID2D1Device* device, IBitmap* bitmap,
                                            int32 mode) {
  QueryPtr<ID2DBitmap> native(bitmap);
  if (!native || !native->getWICBitmap()) return nullptr;
  native->convertPixelFormat(&GUID_WICPixelFormat32bppPBGRA);
  // A conversion replaces the WIC bitmap: only the one after it is drawn into.
  IWICBitmap* pixels = native->getWICBitmap();
  if (!pixels) return nullptr;
  // Its pixels are about to change: no device may keep drawing an old copy.
  native->unregisterAll();

  if (mode == kBitmapGpu && device) {
    // This device draws on the caller's Direct2D device, so it does not get kOwnsD2DDevice: its
    // end must not make bitmaps drop the copies they keep for that device. When it cannot be made,
    // control falls through to the software target.
    if (D2DBitmapDrawDevice* gpu = D2DBitmapDrawDevice::create(device, native.get()))
      return static_cast<IPermanentDrawDevice*>(gpu);
  }
  ComPtr<ID2D1RenderTarget> target = softwareTarget(factory, pixels, mode == kBitmapGdiCompatible);
  if (!target) return nullptr;
  if (mode == kBitmapGdiCompatible) {
    GDIInterOpDrawDevice* interop = GDIInterOpDrawDevice::create(target.Get());
    if (!interop) return nullptr;
    // With this flag the destructor reports the Direct2D device, if the target has one, to the
    // registry, so that bitmaps drop their copies for it.
    static_cast<D2DDrawDevice*>(interop)->flags |= kOwnsD2DDevice;
    return static_cast<IPermanentDrawDevice*>(interop);
  }
  D2DDrawDevice* plain = new (std::nothrow) D2DDrawDevice;
  if (!plain) return nullptr;
  plain->initialize(target.Get(), false);
  plain->flags |= kOwnsD2DDevice;
  plain->beginOwnPass();
  return static_cast<IPermanentDrawDevice*>(plain);
}

// ---------------------------------------------------------------------------
// GPU bitmap device

D2DBitmapDrawDevice* D2DBitmapDrawDevice::create(ID2D1Device* device, ID2DBitmap* source) {
  ComPtr<ID2D1DeviceContext> context;
  if (FAILED(device->CreateDeviceContext(D2D1_DEVICE_CONTEXT_OPTIONS_NONE, &context))) return nullptr;
  const D2D1_BITMAP_PROPERTIES1 properties =
      bitmapProperties(D2D1_BITMAP_OPTIONS_TARGET | D2D1_BITMAP_OPTIONS_CANNOT_DRAW);
  ComPtr<ID2D1Bitmap1> target;
  // The GPU bitmap starts with the current WIC pixels, so new drawing lands on top of the existing
  // picture.
  if (FAILED(context->CreateBitmapFromWicBitmap(source->getWICBitmap(), &properties, &target))) return nullptr;
  D2DBitmapDrawDevice* made = new (std::nothrow) D2DBitmapDrawDevice;
  if (!made) return nullptr;
  // A plain pointer is enough: renderTarget, set by initialize below, holds the reference for as
  // long as the device lives.
  made->context = context.Get();
  made->source = IPtr<ID2DBitmap>::share(source);
  made->target = target;
  context->SetTarget(target.Get());
  made->initialize(context.Get(), false);
  made->beginOwnPass();
  return made;
}

D2DBitmapDrawDevice::~D2DBitmapDrawDevice() {
  if (context && source) {
    // The pass has to end before the pixels are read. The base destructor calls finish as well,
    // but by then the target bitmap is gone; its call returns at once because the device is
    // already finished.
    finish();
    copyBack();
  }
  target.Reset();
  source.reset();
}

void D2DBitmapDrawDevice::copyBack() {
  // Whatever fails here leaves the bitmap with its previous pixels or a part
  // of the new ones; the device still goes cleanly.
  IPtr<IBitmapPixelAccessor> accessor(source->lockPixels(kLockPremultiplied | kLockWrite));
  if (!accessor) return;
  const uint32 rowBytes = accessor->getRowBytes();
  const Geometry::VSize<double> size = source->getSize();
  const double width = std::trunc(size.width), height = std::trunc(size.height);
  // Written as a negated test so that NaN is refused too; the upper bound keeps the casts to
  // UINT32 in range.
  if (!(width > 0 && height > 0 && width <= 0x7fffffff && height <= 0x7fffffff)) return;
  const D2D1_SIZE_U pixels{UINT32(width), UINT32(height)};
  const D2D1_BITMAP_PROPERTIES1 properties =
      bitmapProperties(D2D1_BITMAP_OPTIONS_CPU_READ | D2D1_BITMAP_OPTIONS_CANNOT_DRAW);
  // A target bitmap cannot be mapped by the CPU, so the pixels go through a second bitmap that
  // can.
  ComPtr<ID2D1Bitmap1> readable;
  if (FAILED(context->CreateBitmap(pixels, nullptr, 0, &properties, &readable))) return;
  if (FAILED(readable->CopyFromBitmap(nullptr, target.Get(), nullptr))) return;
  D2D1_MAPPED_RECT mapped{};
  if (FAILED(readable->Map(D2D1_MAP_OPTIONS_READ, &mapped))) return;
  uint8* firstRow = accessor->getRow(0);
  // With equal strides one block copy does. Otherwise each row is copied alone: a bitmap row of
  // 400 bytes against a mapped pitch of 512 copies 400 bytes and skips the 112 bytes of padding.
  if (firstRow && rowBytes == mapped.pitch) {
    std::memcpy(firstRow, mapped.bits, size_t(mapped.pitch) * pixels.height);
  } else {
    // Never more per row than either side holds.
    const size_t rowLength = std::min<size_t>(rowBytes, mapped.pitch);
    for (UINT32 y = 0; y < pixels.height; ++y) {
      uint8* row = accessor->getRow(y);
      if (!row) break;
      std::memcpy(row, mapped.bits + size_t(y) * mapped.pitch, rowLength);
    }
  }
  readable->Unmap();
}

// ---------------------------------------------------------------------------
// GDI-compatible software device

GDIInterOpDrawDevice* GDIInterOpDrawDevice::create(ID2D1RenderTarget* target) {
  GDIInterOpDrawDevice* made = new (std::nothrow) GDIInterOpDrawDevice;
  if (!made) return nullptr;
  made->initialize(target, false);
  made->beginOwnPass();
  return made;
}

// The context must go back here: in the base destructor, where the pass ends, a virtual call no
// longer reaches this class's beforeTargetUse.
GDIInterOpDrawDevice::~GDIInterOpDrawDevice() { giveBackDC(); }

HDC GDIInterOpDrawDevice::getDC() {
  // A context still out is returned first, so at most one is lent at a time.
  giveBackDC();
  ComPtr<ID2D1GdiInteropRenderTarget> interop;
  if (FAILED(renderTarget.As(&interop))) return nullptr;
  HDC dc = nullptr;
  // COPY mode hands over the pixels drawn so far, so GDI output adds to them.
  if (FAILED(interop->GetDC(D2D1_DC_INITIALIZE_MODE_COPY, &dc)) || !dc) return nullptr;
  // Set only after GetDC succeeded, so giveBackDC does not release a context that was not lent.
  lender = interop;
  return dc;
}

void GDIInterOpDrawDevice::giveBackDC() {
  if (!lender) return;
  // A null rectangle tells Direct2D that GDI may have changed the whole area.
  lender->ReleaseDC(nullptr);
  lender.Reset();
}

}  // namespace Graphics
}  // namespace Malvor
