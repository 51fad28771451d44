/*
 * Keeps one WIC bitmap as the master pixels and derives from it a DIB snapshot for GDI and one
 * Direct2D copy for each device. Locking the pixels drops both kinds of copy, and a format
 * conversion replaces the master and drops the Direct2D copies. Drawing uses the device's copy
 * when the target can take the bitmap's size, and otherwise goes through software-scaled tiles
 * that are bitmaps of this same class. The device registry is told of each Direct2D copy, so that
 * a device's copy can be dropped through forgetDevice.
 */
#include "graphics/d2d/wic_bitmap.h"

#include "graphics/d2d/d2d_conversions.h"
#include "graphics/d2d/d2d_device_bitmap_registry.h"
#include "graphics/d2d/d2d_native_interfaces.h"
#include "graphics/d2d/screen_dc.h"
#include "graphics/d2d/wic_bitmap_accessor.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>

namespace Malvor {
namespace Graphics {

using Microsoft::WRL::ComPtr;

namespace {

// A new WIC bitmap that holds the pixels of source in the given format, or
// null.
ComPtr<IWICBitmap> convertedCopy(IWICImagingFactory* factory, IWICBitmapSource* source, const GUID& format) {
  ComPtr<IWICFormatConverter> converter;
  if (FAILED(factory->CreateFormatConverter(&converter))) return nullptr;
  if (FAILED(
          converter->Initialize(source, format, WICBitmapDitherTypeNone, nullptr, 0.0, WICBitmapPaletteTypeMedianCut)))
    return nullptr;
  ComPtr<IWICBitmap> copy;
  // Loading at once gives the copy its own pixels, so it needs neither the converter nor the
  // source later.
  if (FAILED(factory->CreateBitmapFromSource(converter.Get(), WICBitmapCacheOnLoad, &copy))) return nullptr;
  return copy;
}

// The part of destRect that the target can show: the target's extent taken
// back through its transform. Empty (width or height 0) when none shows.
Geometry::VRect<double> visiblePart(ID2D1RenderTarget* target, const Geometry::VRect<double>& destRect) {
  D2D1_MATRIX_3X2_F m;
  target->GetTransform(&m);
  D2D1_SIZE_F size = target->GetSize();
  double det = double(m._11) * m._22 - double(m._12) * m._21;
  // A transform that cannot be inverted flattens everything to a line or a point, so nothing
  // shows.
  if (det == 0 || !std::isfinite(det)) return {destRect.x, destRect.y, 0, 0};
  // The inverse of the 3x2 matrix, applied to the corners of the target.
  double a = m._22 / det, b = -m._12 / det, c = -m._21 / det, d = m._11 / det;
  // Translation of the inverse. With a scale of 2, a shift of 10 in x and a target 200 wide, a is
  // 0.5 and ex is -5, so the target spans x from -5 to 95 in the caller's units.
  double ex = -(m._31 * a + m._32 * c), ey = -(m._31 * b + m._32 * d);
  double left = std::numeric_limits<double>::infinity(), top = left, right = -left, bottom = -left;
  // All four corners are needed because a rotation or a flip can make any of them the extreme.
  // Under rotation the box is larger than the part that shows, which costs extra tiles but loses
  // nothing.
  for (double px : {0.0, double(size.width)}) {
    for (double py : {0.0, double(size.height)}) {
      double x = px * a + py * c + ex, y = px * b + py * d + ey;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  double x0 = std::max(left, destRect.x), x1 = std::min(right, destRect.x + destRect.width);
  double y0 = std::max(top, destRect.y), y1 = std::min(bottom, destRect.y + destRect.height);
  // Written as negations so that a NaN edge also counts as empty.
  if (!(x1 > x0) || !(y1 > y0)) return {destRect.x, destRect.y, 0, 0};
  return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace

WICBitmap* WICBitmap::create(IWICImagingFactory* factory, IWICBitmap* wicBitmap) {
  if (!wicBitmap) return nullptr;
  return new (std::nothrow) WICBitmap(factory, wicBitmap);
}

// The size is read once here and used for every later lock, snapshot and size check; format
// conversions keep it.
WICBitmap::WICBitmap(IWICImagingFactory* factory, IWICBitmap* wicBitmap) : factory(factory), wicBitmap(wicBitmap) {
  UINT w = 0, h = 0;
  if (SUCCEEDED(wicBitmap->GetSize(&w, &h))) {
    width = w;
    height = h;
  }
}

// The WIC bitmap goes before the adopted memory, since it may still refer to those pixels. The
// registry entry goes too, so that no device is left with a pointer to a dead bitmap.
WICBitmap::~WICBitmap() {
  deleteHBITMAP();
  wicBitmap.Reset();
  links.removeAll();
  D2DDeviceBitmapRegistry::remove(this);
  if (memorySize != 0) {
    if (memoryRelease)
      memoryRelease(memoryData, memorySize, memoryContext);
    else
      free(memoryData);
  }
}

// Takes ownership of the pixels until the destructor. Without a release function they are given to
// free(), so they must then come from malloc; a size of 0 means that nothing is released.
void WICBitmap::adoptMemory(uint8* pixels, int64 size, BitmapMemoryRelease release, void* context) {
  memoryData = pixels;
  memorySize = size;
  memoryRelease = release;
  memoryContext = context;
}

// Handles given out by getHBITMAP are borrowed and become invalid here.
void WICBitmap::deleteHBITMAP() {
  if (!hbitmap) return;
  DeleteObject(hbitmap);
  hbitmap = nullptr;
}

Geometry::VSize<double>* WICBitmap::getSize(Geometry::VSize<double>* result) {
  result->width = width;
  result->height = height;
  return result;
}

IBitmapPixelAccessor* WICBitmap::lockPixels(uint32 mode) {
  // A DIB snapshot never outlives a lock, and no Direct2D copy survives one.
  deleteHBITMAP();
  unregisterAll();
  if (!wicBitmap) return nullptr;
  // The lock exposes the stored pixels directly, so the master itself must have the requested
  // alpha form before it is locked. A later draw or snapshot converts it back to premultiplied if
  // needed.
  const GUID& format = (mode & kLockPremultiplied) ? GUID_WICPixelFormat32bppPBGRA : GUID_WICPixelFormat32bppBGRA;
  if (!convertPixelFormat(&format)) return nullptr;
  WICRect all = {0, 0, int32(width), int32(height)};
  DWORD flags = WICBitmapLockRead | ((mode & kLockWrite) ? WICBitmapLockWrite : 0);
  IWICBitmapLock* lock = nullptr;
  if (FAILED(wicBitmap->Lock(&all, flags, &lock)) || !lock) return nullptr;
  return WICBitmapAccessor::create(lock, (mode & kLockWrite) != 0);
}

HBITMAP WICBitmap::getHBITMAP() {
  if (hbitmap) return hbitmap;
  if (!convertPixelFormat(&GUID_WICPixelFormat32bppPBGRA) || !wicBitmap) return nullptr;
  int32 w = int32(width), h = int32(height);
  // CopyPixels counts in 32 bits; a larger snapshot cannot be made.
  uint64 stride = uint64(uint32(w)) * 4;
  // 32-bit rows need no padding, so the stride is also the DIB's: 100 by 50 pixels give 400 bytes
  // a row and 20000 in all. At 32768 by 32768 the total is 4294967296, one more than a UINT holds,
  // and the snapshot is refused.
  uint64 bytes = stride * uint32(h);
  if (w <= 0 || h <= 0 || bytes > std::numeric_limits<UINT>::max()) return nullptr;
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = w;
  // A negative height makes the DIB top-down, the row order CopyPixels writes.
  info.bmiHeader.biHeight = -h;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP section = CreateDIBSection(screenDC(), &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!section || !bits) {
    if (section) DeleteObject(section);
    return nullptr;
  }
  if (FAILED(wicBitmap->CopyPixels(nullptr, UINT(stride), UINT(bytes), static_cast<BYTE*>(bits)))) {
    DeleteObject(section);
    return nullptr;
  }
  // Kept only once filled, so a failed copy is never returned by a later call.
  hbitmap = section;
  return hbitmap;
}

IWICBitmap* WICBitmap::getWICBitmap() { return wicBitmap.Get(); }

// The result is borrowed: the link keeps it until the device is forgotten, the pixels are locked
// or the format changes.
ID2D1Bitmap* WICBitmap::getD2DBitmap(ID2D1RenderTarget* target, ID2D1Device* device) {
  for (int32 i = 0; i < int32(links.count()); ++i) {
    D2D1BitmapLink* link = links.at(i).get();
    if (link && link->device == device) return link->bitmap.Get();
  }
  if (!target || !wicBitmap) return nullptr;
  // An existing link means the master is already premultiplied, as a conversion to another format
  // would have removed the links.
  if (links.count() == 0 && !convertPixelFormat(&GUID_WICPixelFormat32bppPBGRA)) return nullptr;
  ComPtr<ID2D1Bitmap> copy;
  if (FAILED(target->CreateBitmapFromWicBitmap(wicBitmap.Get(), nullptr, &copy)) || !copy) return nullptr;
  IPtr<D2D1BitmapLink> link(new (std::nothrow) D2D1BitmapLink(copy.Get(), device));
  // Registered first: a copy the registry does not know would outlive its device.
  if (!link || !D2DDeviceBitmapRegistry::add(device, this) || !links.add(link)) return nullptr;
  return copy.Get();
}

int32 WICBitmap::forgetDevice(ID2D1Device* device) {
  for (int32 i = 0; i < int32(links.count()); ++i) {
    D2D1BitmapLink* link = links.at(i).get();
    if (link && link->device == device) {
      // One removal is enough, because getD2DBitmap reuses a device's link and so makes no second
      // one.
      links.removeAt(i);
      return 1;
    }
  }
  return 0;
}

int32 WICBitmap::unregisterAll() {
  links.removeAll();
  D2DDeviceBitmapRegistry::remove(this);
  return 0;
}

// True also when there is no bitmap or its format cannot be read, so callers check wicBitmap
// themselves. False means the conversion failed and the old master is still in place.
bool WICBitmap::convertPixelFormat(const GUID* wicPixelFormat) {
  if (!wicBitmap || !wicPixelFormat) return true;
  GUID current;
  if (FAILED(wicBitmap->GetPixelFormat(&current))) return true;
  if (IsEqualGUID(current, *wicPixelFormat)) return true;
  ComPtr<IWICBitmap> converted = convertedCopy(factory.Get(), wicBitmap.Get(), *wicPixelFormat);
  if (!converted) return false;
  wicBitmap = converted;
  // The Direct2D copies were made from the replaced master.
  unregisterAll();
  return true;
}

ResultCode WICBitmap::drawToRenderTarget(ID2D1RenderTarget* target, ID2DDrawDevice* device,
                                         const Geometry::VRect<double>& sourceRect,
                                         const Geometry::VRect<double>& destRect, double alpha) {
  if (!target) return E_FAIL;
  uint32 maxSize = target->GetMaximumBitmapSize();
  if (maxSize >= width && maxSize >= height) {
    ID2D1Bitmap* copy = getD2DBitmap(target, device ? device->getD2DDevice() : nullptr);
    if (!copy) return E_FAIL;
    D2D1_RECT_F dest = toD2DRect(destRect), source = toD2DRect(sourceRect);
    target->DrawBitmap(copy, &dest, float(alpha), D2D1_BITMAP_INTERPOLATION_MODE_LINEAR, &source);
    return S_OK;
  }
  return drawThroughScaledCopies(target, device, maxSize, sourceRect, destRect, alpha);
}

// A bitmap too large for the target is scaled by software into copies of
// the destination's size, each of which the target can take. The copies
// cover only what the target shows, in tiles of at most the maximum size,
// so every copy draws directly and the recursion ends after one step.
ResultCode WICBitmap::drawThroughScaledCopies(ID2D1RenderTarget* target, ID2DDrawDevice* device, uint32 maxSize,
                                              const Geometry::VRect<double>& sourceRect,
                                              const Geometry::VRect<double>& destRect, double alpha) {
  if (maxSize == 0 || !(destRect.width > 0) || !(destRect.height > 0) || !std::isfinite(destRect.width) ||
      !std::isfinite(destRect.height))
    return E_FAIL;
  ComPtr<ID2D1Factory> d2dFactory;
  target->GetFactory(&d2dFactory);
  if (!d2dFactory || !convertPixelFormat(&GUID_WICPixelFormat32bppPBGRA) || !wicBitmap) return E_FAIL;

  Geometry::VRect<double> shown = visiblePart(target, destRect);
  if (shown.width <= 0 || shown.height <= 0) return S_OK;
  // Tiles start at whole units from the destination's origin.
  double fromX = std::floor(shown.x - destRect.x),
         toX = std::min(std::ceil(shown.x + shown.width - destRect.x), destRect.width);
  // For a destination at y 10 with height 50, shown from 12.5 to 40.2, the tiles run from 2 to 31.
  double fromY = std::floor(shown.y - destRect.y),
         toY = std::min(std::ceil(shown.y + shown.height - destRect.y), destRect.height);
  double scaleX = sourceRect.width / destRect.width, scaleY = sourceRect.height / destRect.height;

  WICRect all = {0, 0, int32(width), int32(height)};
  ComPtr<IWICBitmapLock> sourceLock;
  // Held across all tiles, as each shared bitmap reads its pixels through this lock. Any
  // conversion has to come before it.
  if (FAILED(wicBitmap->Lock(&all, WICBitmapLockRead, &sourceLock))) return E_FAIL;

  const double step = maxSize;
  // With a maximum of 4096 and 10000 units shown, tiles start at 0, 4096 and 8192 and the last is
  // 1808 wide. From a source 20000 wide, scaleX is 2 and the second tile reads 8192 to 16384.
  for (double ty = fromY; ty < toY; ty += step) {
    for (double tx = fromX; tx < toX; tx += step) {
      double tileWidth = std::min(step, toX - tx), tileHeight = std::min(step, toY - ty);
      // Rounded up to whole pixels, while tileDest keeps the fractional size, so neighbouring
      // tiles meet without overlap. The step is whole, so rounding cannot exceed the maximum.
      UINT copyWidth = UINT(std::ceil(tileWidth)), copyHeight = UINT(std::ceil(tileHeight));
      ComPtr<IWICBitmap> scaled;
      if (FAILED(factory->CreateBitmap(copyWidth, copyHeight, GUID_WICPixelFormat32bppPBGRA, WICBitmapCacheOnLoad,
                                       &scaled)))
        return E_FAIL;
      D2D1_RENDER_TARGET_PROPERTIES properties =
          D2D1::RenderTargetProperties(D2D1_RENDER_TARGET_TYPE_SOFTWARE,
                                       D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED));
      ComPtr<ID2D1RenderTarget> software;
      if (FAILED(d2dFactory->CreateWicBitmapRenderTarget(scaled.Get(), &properties, &software))) return E_FAIL;
      ComPtr<ID2D1Bitmap> shared;
      if (FAILED(software->CreateSharedBitmap(__uuidof(IWICBitmapLock), sourceLock.Get(), nullptr, &shared)))
        return E_FAIL;
      D2D1_RECT_F into = D2D1::RectF(0, 0, float(copyWidth), float(copyHeight));
      D2D1_RECT_F from = D2D1::RectF(float(sourceRect.x + tx * scaleX), float(sourceRect.y + ty * scaleY),
                                     float(sourceRect.x + (tx + tileWidth) * scaleX),
                                     float(sourceRect.y + (ty + tileHeight) * scaleY));
      software->BeginDraw();
      software->DrawBitmap(shared.Get(), &into, 1.0f, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR, &from);
      if (FAILED(software->EndDraw())) return E_FAIL;
      shared.Reset();
      software.Reset();

      IPtr<WICBitmap> tile(WICBitmap::create(factory.Get(), scaled.Get()));
      if (!tile) return E_FAIL;
      Geometry::VRect<double> tileDest = {destRect.x + tx, destRect.y + ty, tileWidth, tileHeight};
      // Alpha is applied only here; the software pass draws at full opacity, or it would count
      // twice.
      ResultCode drawn =
          tile->drawToRenderTarget(target, device, {0, 0, double(copyWidth), double(copyHeight)}, tileDest, alpha);
      // A failure ends the drawing, and tiles already drawn stay on the target.
      if (drawn != S_OK) return drawn;
    }
  }
  return S_OK;
}

}  // namespace Graphics
}  // namespace Malvor
