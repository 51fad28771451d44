/*
 * Makes GDI bitmaps from files, streams, resources, handles, the screen and caller memory. Where
 * GDI+ builds an image first, the image goes with its status to createFromGdiPlusImage, which
 * disposes of it and answers null on failure. createBitmap and the screen copy make the DIB
 * directly, so they release the object themselves when it has no handle.
 */
#include "graphics/gdi/gdi_bitmap_factory.h"

#include "foundation/ibstream.h"
#include "foundation/streamwrapper.h"
#include "graphics/common/bitmap_size_limits.h"
#include "graphics/d2d/bitmap_utilities.h"
#include "graphics/gdi/gdi_bitmap.h"
#include "graphics/interfaces/filepath.h"

#include <cstdlib>
#include <gdiplus.h>
#include <new>

namespace Malvor {
namespace Graphics {

using namespace Gdiplus;
using namespace Gdiplus::DllExports;

namespace {

// The upper bound keeps the later cast to int32 defined, and a NaN fails the test. 0.5 is refused,
// while 1.9 passes and is cut to 1.
bool isPixelCount(double v) { return v >= 1 && v < 2147483648.0; }

// The size of a DIB section we are willing to ask for: its bytes must be
// countable in a signed 32-bit size.
bool fitsDib(int64 width, int64 height) {
  return width >= 1 && height >= 1 && isBitmapSizeWithinBound(uint64(width), uint64(height));
}

}  // namespace

IBitmap* GdiBitmapFactoryImpl::createBitmapFromFile(FUnknown* path) {
  char16 name[IFilePath::kMaxLength];
  if (!readFilePath(path, name)) return nullptr;
  // GDI+ decodes the whole image as it loads it.
  if (fileNamesTooManyPixels(name)) return nullptr;
  GpBitmap* made = nullptr;
  GpStatus s = GdipCreateBitmapFromFile(name, &made);
  return GdiBitmap::createFromGdiPlusImage(made, s);
}

IBitmap* GdiBitmapFactoryImpl::createBitmapFromStream(IBStream* stream) {
  if (!stream) return nullptr;
  IStream* wrapper = new (std::nothrow) IStreamWrapper(stream);
  if (!wrapper) return nullptr;
  GpBitmap* made = nullptr;
  // GDI+ decodes the whole image as it loads it.
  GpStatus s = namesTooManyPixels(wrapper) ? OutOfMemory : GdipCreateBitmapFromStream(wrapper, &made);
  // Given up on both paths, refused or decoded. A refused size leaves made null, so the result is
  // null as well.
  wrapper->Release();
  return GdiBitmap::createFromGdiPlusImage(made, s);
}

IBitmap* GdiBitmapFactoryImpl::createBitmap(const Geometry::VSize<double>& size) {
  // isPixelCount comes first because converting a huge or NaN double to int64 is undefined.
  if (!isPixelCount(size.width) || !isPixelCount(size.height) || !fitsDib(int64(size.width), int64(size.height)))
    return nullptr;
  IGdiBitmap* bitmap = GdiBitmap::create(int32(size.width), int32(size.height));
  // create can return an object without a DIB, so the handle is checked too and such an object is
  // released.
  if (!bitmap || !bitmap->getHBITMAP()) {
    if (bitmap) bitmap->release();
    return nullptr;
  }
  return bitmap;
}

ResultCode GdiBitmapFactoryImpl::getCodecs(IObjectList* list) {
  if (!gdiPlusBitmapFactory) return S_FALSE;
  return gdiPlusBitmapFactory->getCodecs(list);
}

IBitmap* GdiBitmapFactoryImpl::createBitmapFromResource(HINSTANCE module, const char16* name) {
  if (!name) return nullptr;
  GpBitmap* made = nullptr;
  GpStatus s = GdipCreateBitmapFromResource(module, name, &made);
  return GdiBitmap::createFromGdiPlusImage(made, s);
}

// The icon's colour bitmap is read as straight-alpha ARGB when it has 32
// bits per pixel so that its alpha channel survives.
IBitmap* GdiBitmapFactoryImpl::createBitmapFromHICON(HICON icon) {
  if (!icon) return nullptr;
  ICONINFO info = {};
  // GetIconInfo hands over new copies of both bitmaps, which is why they are deleted at the end
  // whatever happened in between.
  if (!GetIconInfo(icon, &info)) return nullptr;
  IBitmap* result = nullptr;
  BITMAP described = {};
  // A monochrome icon has no colour bitmap and gives null.
  if (info.hbmColor && GetObjectW(info.hbmColor, sizeof(described), &described)) {
    GpBitmap* colour = nullptr;
    if (GdipCreateBitmapFromHBITMAP(info.hbmColor, nullptr, &colour) == Ok && colour) {
      UINT width = 0, height = 0;
      Gdiplus::PixelFormat format = 0;
      GdipGetImageWidth(colour, &width);
      GdipGetImageHeight(colour, &height);
      GdipGetImagePixelFormat(colour, &format);
      // Any other depth is converted to ARGB by the lock; a 32-bit format is locked as it stands,
      // so its fourth byte reaches the ARGB wrapper unchanged.
      if (GetPixelFormatSize(format) != 32) format = PixelFormat32bppARGB;
      GpRect all(0, 0, INT(width), INT(height));
      BitmapData locked = {};
      if (GdipBitmapLockBits(colour, &all, ImageLockModeRead, format, &locked) == Ok) {
        GpBitmap* wrapped = nullptr;
        // The wrapper reads the locked memory without a copy, so it must be drawn and disposed of
        // before the unlock; createFromGdiPlusImage does both before it returns.
        GpStatus s = GdipCreateBitmapFromScan0(INT(locked.Width), INT(locked.Height), locked.Stride,
                                               PixelFormat32bppARGB, static_cast<BYTE*>(locked.Scan0), &wrapped);
        result = GdiBitmap::createFromGdiPlusImage(wrapped, s);
        GdipBitmapUnlockBits(colour, &locked);
      }
      GdipDisposeImage(colour);
    }
  }
  if (info.hbmColor) DeleteObject(info.hbmColor);
  if (info.hbmMask) DeleteObject(info.hbmMask);
  return result;
}

IBitmap* GdiBitmapFactoryImpl::createBitmapFromHBITMAP(HBITMAP bitmap) {
  if (!bitmap) return nullptr;
  GpBitmap* made = nullptr;
  GpStatus s = GdipCreateBitmapFromHBITMAP(bitmap, nullptr, &made);
  return GdiBitmap::createFromGdiPlusImage(made, s);
}

IBitmap* GdiBitmapFactoryImpl::createBitmapFromScreen(const Geometry::VRect<double>& rect) {
  // A position may be negative, as on a monitor left of or above the primary one. It is bounded so
  // that the casts to int32 are defined.
  if (!isPixelCount(rect.width) || !isPixelCount(rect.height) || !fitsDib(int64(rect.width), int64(rect.height)) ||
      !(rect.x > -2147483648.0 && rect.x < 2147483648.0 && rect.y > -2147483648.0 && rect.y < 2147483648.0))
    return nullptr;
  HDC screen = GetDC(nullptr);
  if (!screen) return nullptr;
  IGdiBitmap* bitmap = GdiBitmap::create(int32(rect.width), int32(rect.height));
  bool copied = false;
  if (bitmap && bitmap->getHBITMAP()) {
    // BitBlt brings no meaningful alpha, so the copied bytes must not be read as transparency.
    bitmap->setAlphaValid(false);
    HDC memory = CreateCompatibleDC(screen);
    HGDIOBJ previous = SelectObject(memory, bitmap->getHBITMAP());
    copied = BitBlt(memory, 0, 0, int32(rect.width), int32(rect.height), screen, int32(rect.x), int32(rect.y),
                    SRCCOPY) != FALSE;
    SelectObject(memory, previous);
    DeleteDC(memory);
  }
  ReleaseDC(nullptr, screen);
  if (copied) return bitmap;
  if (bitmap) bitmap->release();
  return nullptr;
}

// The handle still belongs to the bitmap, so the caller must not delete it and may use it only
// while the bitmap lives. A bitmap of another kind gives null.
HBITMAP GdiBitmapFactoryImpl::createHBITMAP(IBitmap* bitmap, bool* callerOwns) {
  if (callerOwns) *callerOwns = false;
  QueryPtr<IGdiBitmap> own(bitmap);
  return own ? own->getHBITMAP() : nullptr;
}

// The copy's alpha means as much as the source's: bytes a screen copy or GDI
// left at 0 would otherwise be taken for transparency.
IBitmap* GdiBitmapFactoryImpl::createBitmapFromRect(IBitmap* source, const Geometry::VRect<double>& rect) {
  IBitmap* copy = copyBitmapRect(this, source, rect);
  QueryPtr<IGdiBitmap> from(source), to(copy);
  if (from && to && !from->isAlphaValid()) to->setAlphaValid(false);
  return copy;
}

IBitmap* GdiBitmapFactoryImpl::createBitmapFromMemory(const PixelDescription* desc, uint8* pixels, int64 size,
                                                      ReleasePixelsFunction release, void* context) {
  if (!pixels) return nullptr;
  // Every answer hands the memory back, a refusal too.
  auto handBack = [&] {
    if (release)
      release(pixels, size, context);
    else
      std::free(pixels);
  };
  if (!desc || size < 0 || size > 0xFFFFFFFFll) {
    handBack();
    return nullptr;
  }
  int64 width = desc->width, height = desc->height, rowBytes = desc->rowBytes;
  // The last row needs no padding: width 10, height 3 and rowBytes 64 need 2 * 64 + 40 = 168
  // bytes, not 192.
  if (!fitsDib(width, height) || rowBytes < width * 4 || rowBytes > 0x7FFFFFFF ||
      (height - 1) * rowBytes + width * 4 > size) {
    handBack();
    return nullptr;
  }
  if (desc->pixelFormat != uint32(getPreferredPixelFormat())) {
    int a, r, g, b;
    // Each letter holds the place of that channel within the source pixel. In format 0 the bytes
    // 255, 10, 20, 30 become 30, 20, 10, 255. A format not listed keeps its byte order.
    switch (desc->pixelFormat) {
      case 0: a = 0, r = 1, g = 2, b = 3; break;
      case 1: a = 3, r = 0, g = 1, b = 2; break;
      case 2: a = 0, r = 3, g = 2, b = 1; break;
      default: a = 3, r = 2, g = 1, b = 0; break;
    }
    for (int64 y = 0; y < height; ++y) {
      uint8* p = pixels + y * rowBytes;
      for (int64 x = 0; x < width; ++x, p += 4) {
        // Copied first because the pixel is rewritten in place, in the caller's own memory.
        uint8 in[4] = {p[0], p[1], p[2], p[3]};
        p[0] = in[b], p[1] = in[g], p[2] = in[r], p[3] = in[a];
      }
    }
  }
  GpBitmap* wrapped = nullptr;
  GpStatus s = GdipCreateBitmapFromScan0(INT(width), INT(height), INT(rowBytes),
                                         desc->alphaFlag ? PixelFormat32bppARGB : PixelFormat32bppPARGB, pixels,
                                         &wrapped);
  IBitmap* result = GdiBitmap::createFromGdiPlusImage(wrapped, s);
  // Only now may the memory go: the wrapper read from it until the drawing was done.
  handBack();
  return result;
}

ResultCode GdiBitmapFactoryImpl::getImageSize(IBStream* stream, uint32 size[2]) {
  if (!stream || !size) return E_INVALIDARG;
  // A stream whose size readPngSize cannot tell gives E_NOTIMPL, not an argument error.
  return readPngSize(stream, size) ? S_OK : E_NOTIMPL;
}

}  // namespace Graphics
}  // namespace Malvor
