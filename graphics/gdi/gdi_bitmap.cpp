/*
 * Keeps an image in a 32-bit DIB section that GDI can draw on and code can read directly, with
 * colours stored premultiplied. GDI drawing does not maintain the alpha bytes, so one flag tells
 * whether they mean anything. A lock hands out the stored memory itself: a straight-alpha lock
 * converts it in place, and the accessor's destructor converts it back. While such a lock is open
 * the memory holds straight colours, so nothing else should read it as premultiplied.
 */
#include "graphics/gdi/gdi_bitmap.h"

#include "graphics/common/bitmap_size_limits.h"
#include "graphics/interfaces/graphicstypes.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace Malvor {
namespace Graphics {

using namespace Gdiplus;
using namespace Gdiplus::DllExports;

GdiBitmap::GdiBitmap(int32 w, int32 h) : width(w), height(std::abs(h)) {
  BITMAPINFOHEADER header = {};
  header.biSize = sizeof(BITMAPINFOHEADER);
  header.biWidth = w;
  // A negative height makes the DIB top-down, so row 0 starts at bits and getRow can count
  // forward.
  header.biHeight = -height;
  header.biPlanes = 1;
  header.biBitCount = 32;
  header.biCompression = BI_RGB;
  void* made = nullptr;
  hbitmap = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS, &made, nullptr, 0);
  if (hbitmap) bits = static_cast<uint8*>(made);
}

GdiBitmap::~GdiBitmap() {
  if (hbitmap) DeleteObject(hbitmap);
}

IGdiBitmap* GdiBitmap::create(int32 width, int32 height) { return new (std::nothrow) GdiBitmap(width, height); }

// Takes over the image: each path that gets one disposes of it. The pixels are drawn into a new
// DIB, so the bitmap does not depend on the image afterwards.
IGdiBitmap* GdiBitmap::createFromGdiPlusImage(GpBitmap* image, GpStatus madeStatus) {
  if (!image) return nullptr;
  if (madeStatus != Ok) {
    GdipDisposeImage(image);
    return nullptr;
  }
  UINT w = 0, h = 0;
  GdipGetImageWidth(image, &w);
  GdipGetImageHeight(image, &h);
  if (!isBitmapSizeWithinBound(w, h)) {
    GdipDisposeImage(image);
    return nullptr;
  }
  auto* bitmap = new (std::nothrow) GdiBitmap(int32(w), int32(h));
  if (!bitmap || !bitmap->hbitmap) {
    if (bitmap) bitmap->release();
    GdipDisposeImage(image);
    return nullptr;
  }
  Gdiplus::PixelFormat format = 0;
  GdipGetImagePixelFormat(image, &format);
  // When the source format has no alpha channel, the alpha bytes must not be read as transparency.
  if (!(format & (PixelFormatAlpha | PixelFormatPAlpha))) bitmap->flags &= ~alphaValid;
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ previous = SelectObject(dc, bitmap->hbitmap);
  GpGraphics* graphics = nullptr;
  if (GdipCreateFromHDC(dc, &graphics) == Ok && graphics) {
    GdipDrawImageRectRect(graphics, image, 0, 0, REAL(w), REAL(h), 0, 0, REAL(w), REAL(h), UnitPixel, nullptr,
                          nullptr, nullptr);
    GdipDeleteGraphics(graphics);
  }
  SelectObject(dc, previous);
  DeleteDC(dc);
  GdipDisposeImage(image);
  return bitmap;
}

Geometry::VSize<double>* GdiBitmap::getSize(Geometry::VSize<double>* result) {
  result->width = width;
  result->height = height;
  return result;
}

IBitmapPixelAccessor* GdiBitmap::lockPixels(uint32 mode) {
  if (!hbitmap) return nullptr;
  // GDI batches its drawing; without the flush, pending drawing could land after the caller has
  // read or written the bits.
  GdiFlush();
  // A write gives the alpha channel meaning: what the writer leaves alone
  // must then read as opaque, not as the zero alpha GDI left.
  auto* accessor = new (std::nothrow) GdiBitmapAccessor(this, mode);
  // Checked before the pixels are touched: without an accessor nothing would convert them back.
  if (!accessor) return nullptr;
  if (mode & kLockWrite) validateAlpha();
  if (!(mode & kLockPremultiplied) && isAlphaValid()) GdiBitmapAccessor::convertStraight(bits, int64(width) * height);
  return accessor;
}

void GdiBitmap::setAlphaValid(bool valid) {
  if (valid)
    flags |= alphaValid;
  else
    flags &= ~alphaValid;
}

int32 GdiBitmap::setUsageFlags(uint8 usage) {
  if (usage & IBitmapUsageInfo::kAlphaUnused) flags &= ~alphaValid;
  return 0;
}

void GdiBitmap::fixAlphaInRect(const Geometry::VRect<int32>& rect) {
  if (!isAlphaValid() || !bits) return;
  int64 left = std::max<int64>(rect.x, 0), top = std::max<int64>(rect.y, 0);
  // The 64-bit sums keep the edge right when x + width passes the int32 range.
  int64 right = std::min<int64>(width, int64(rect.x) + rect.width);
  int64 bottom = std::min<int64>(height, int64(rect.y) + rect.height);
  if (right <= left || bottom <= top) return;
  GdiFlush();
  // Colour with alpha 0 does not occur in premultiplied pixels, so it marks drawing that left
  // alpha out and is made opaque. A pixel with all four bytes 0 reads as untouched and stays
  // transparent.
  for (int64 y = top; y < bottom; ++y) {
    uint8* p = bits + (y * width + left) * 4;
    for (int64 x = left; x < right; ++x, p += 4)
      if (p[3] == 0 && (p[0] | p[1] | p[2])) p[3] = 255;
  }
}

void GdiBitmap::validateAlpha() {
  // Leaving early keeps real alpha values from being overwritten with 255.
  if (isAlphaValid()) return;
  if (bits) {
    GdiFlush();
    int64 count = int64(width) * height;
    for (int64 i = 0; i < count; ++i) bits[i * 4 + 3] = 255;
  }
  flags |= alphaValid;
}

void GdiBitmap::fill(uint32 color) {
  if (bits) {
    GdiFlush();
    int64 count = int64(width) * height;
    uint32 a = color >> 24, r = (color >> 16) & 0xFF, g = (color >> 8) & 0xFF, b = color & 0xFF;
    if (a == 0) {
      std::memset(bits, 0, size_t(count) * 4);
    } else {
      // The colour comes in straight and is stored premultiplied: 0x80FF0000 has alpha 128, red
      // becomes 255 * 128 / 255 = 128, and the pixel is 0x80800000.
      if (a != 255) {
        r = r * a / 255;
        g = g * a / 255;
        b = b * a / 255;
      }
      uint32 pixel = a << 24 | r << 16 | g << 8 | b;
      auto* out = reinterpret_cast<uint32*>(bits);
      std::fill(out, out + count, pixel);
    }
  }
  flags |= alphaValid;
}

GdiBitmapAccessor::GdiBitmapAccessor(GdiBitmap* locked, uint32 lockMode)
    : bitmap(IPtr<GdiBitmap>::share(locked)),
      mode(lockMode),
      bits(locked->pixels()),
      width(locked->pixelWidth()),
      height(locked->pixelHeight()) {}

GdiBitmapAccessor::~GdiBitmapAccessor() {
  // The member reference is let go only after this body, so the DIB still exists while it is
  // converted.
  if (!bits) return;
  if ((mode & kLockWrite) && !bitmap->isAlphaValid()) bitmap->setAlphaValid(true);
  if (!(mode & kLockPremultiplied) && bitmap->isAlphaValid()) convertPremultiplied(bits, int64(width) * height);
}

uint8* GdiBitmapAccessor::getRow(uint32 y) {
  if (!bits || int64(y) >= height) return nullptr;
  return bits + int64(y) * width * 4;
}

void GdiBitmapAccessor::convertPremultiplied(uint8* p, int64 count) {
  for (int64 i = 0; i < count; ++i, p += 4) {
    uint32 a = p[3];
    if (a == 0) {
      p[0] = p[1] = p[2] = 0;
    } else if (a != 255) {
      for (int c = 0; c < 3; ++c) p[c] = uint8(p[c] * a / 255);
    }
  }
}

// Rounds up so that premultiplying again gives the stored bytes back; a
// colour byte above its alpha (not premultiplied) would exceed 255 and is
// held at 255.
void GdiBitmapAccessor::convertStraight(uint8* p, int64 count) {
  // A stored 50 with alpha 100 gives (12750 + 99) / 100 = 128, and 128 * 100 / 255 is 50 again;
  // rounding down to 127 would return 49.
  for (int64 i = 0; i < count; ++i, p += 4) {
    uint32 a = p[3];
    if (a == 0 || a == 255) continue;
    for (int c = 0; c < 3; ++c) p[c] = uint8(std::min<uint32>(255, (p[c] * 255 + a - 1) / a));
  }
}

}  // namespace Graphics
}  // namespace Malvor
