/*
 * Makes GDI+ bitmaps from files, streams, resources, icons, handles or a plain size, and turns one
 * back into an HBITMAP. Files, resources, icons and handles pass their native bitmap and its
 * status to GdiPlusBitmap::createFromImage, which takes ownership, disposes of failures and
 * converts other formats to premultiplied pixels. Streams and blank bitmaps are wrapped directly
 * instead. The factory keeps no state between calls.
 */
#include "graphics/gdiplus/gdiplus_bitmap_factory.h"

#include "foundation/ibstream.h"
#include "foundation/streamwrapper.h"
#include "graphics/common/bitmap_size_limits.h"
#include "graphics/d2d/bitmap_utilities.h"
#include "graphics/gdiplus/gdiplus_bitmap.h"
#include "graphics/gdiplus/gdiplus_codec.h"
#include "graphics/interfaces/filepath.h"
#include "graphics/interfaces/recorder.h"

#include <cmath>
#include <new>

namespace Malvor {
namespace Graphics {

using namespace Gdiplus;
using namespace Gdiplus::DllExports;

IBitmap* GdiPlusBitmapFactoryImpl::createBitmapFromFile(FUnknown* path) {
  char16 name[IFilePath::kMaxLength];
  if (!readFilePath(path, name)) return nullptr;
  // GDI+ decodes the whole image as it loads it.
  if (fileNamesTooManyPixels(name)) return nullptr;
  GpBitmap* made = nullptr;
  GpStatus s = GdipCreateBitmapFromFile(name, &made);
  // No status check is needed here: a null or failed bitmap comes back as null and is already
  // disposed of.
  return GdiPlusBitmap::createFromImage(made, s);
}

IBitmap* GdiPlusBitmapFactoryImpl::createBitmapFromStream(IBStream* stream) {
  if (!stream) return nullptr;
  IStream* wrapper = new (std::nothrow) IStreamWrapper(stream);
  if (!wrapper) return nullptr;
  // GDI+ decodes the whole image as it loads it.
  GpImage* image = nullptr;
  // An oversized image is reported as OutOfMemory without being loaded, so that it shares the
  // failure path below.
  GpStatus s = namesTooManyPixels(wrapper) ? OutOfMemory : GdipLoadImageFromStream(wrapper, &image);
  // Gives up this function's own reference, on success and failure alike.
  wrapper->Release();
  if (s != Ok || !image) {
    if (image) GdipDisposeImage(image);
    return nullptr;
  }
  IBitmap* result = nullptr;
  UINT width = 0, height = 0;
  GdipGetImageWidth(image, &width);
  GdipGetImageHeight(image, &height);
  GpBitmap* canvas = nullptr;
  if (isBitmapSizeWithinBound(width, height) &&
      GdipCreateBitmapFromScan0(INT(width), INT(height), 0, PixelFormat32bppARGB, nullptr, &canvas) == Ok && canvas) {
    REAL dpiX = 96, dpiY = 96;
    GdipGetImageHorizontalResolution(image, &dpiX);
    GdipGetImageVerticalResolution(image, &dpiY);
    // GDI+ draws an image at its physical size, so the canvas takes over the resolution before its
    // graphics context is made. On a 96 dpi canvas, an image 300 pixels wide at 300 dpi would
    // cover only 96 pixels.
    GdipBitmapSetResolution(canvas, dpiX, dpiY);
    GpGraphics* graphics = nullptr;
    if (GdipGetImageGraphicsContext(canvas, &graphics) == Ok && graphics) {
      GdipDrawImageI(graphics, image, 0, 0);
      GdipDeleteGraphics(graphics);
    }
    // Wrapped directly because createFromImage would convert the canvas to premultiplied pixels.
    result = new (std::nothrow) GdiPlusBitmap(canvas);
    if (!result) GdipDisposeImage(canvas);
  }
  GdipDisposeImage(image);
  return result;
}

IBitmap* GdiPlusBitmapFactoryImpl::createBitmap(const Geometry::VSize<double>& size) {
  // The negated test also refuses NaN, for which every comparison is false. It must come before
  // the casts, which are undefined for values out of range. Fractions are cut off: 100.7 gives 100
  // pixels, while 0.5 is refused.
  if (!(size.width >= 1 && size.height >= 1 && size.width < 2147483648.0 && size.height < 2147483648.0) ||
      !isBitmapSizeWithinBound(uint64(size.width), uint64(size.height)))
    return nullptr;
  GpBitmap* made = nullptr;
  GpStatus s = GdipCreateBitmapFromScan0(INT(size.width), INT(size.height), 0, PixelFormat32bppARGB, nullptr, &made);
  if (s != Ok || !made) {
    if (made) GdipDisposeImage(made);
    return nullptr;
  }
  IBitmap* bitmap = new (std::nothrow) GdiPlusBitmap(made);
  if (!bitmap) GdipDisposeImage(made);
  return bitmap;
}

ResultCode GdiPlusBitmapFactoryImpl::getCodecs(IObjectList* list) {
  if (!list) return E_INVALIDARG;
  std::vector<IPtr<GdiPlusImageCodec>> codecs;
  try {
    codecs = collectGdiPlusCodecs();
  } catch (const std::bad_alloc&) {
    // Only collecting the codecs is guarded; the list is still untouched when this is returned.
    return E_OUTOFMEMORY;
  }
  if (codecs.empty()) return S_FALSE;
  // The cast picks the interface base through which the list receives the codec.
  for (auto& codec : codecs) list->add(static_cast<IGdiPlusImageCodec*>(codec.get()));
  return S_OK;
}

IBitmap* GdiPlusBitmapFactoryImpl::createBitmapFromResource(HINSTANCE module, const char16* name) {
  if (!name) return nullptr;
  GpBitmap* made = nullptr;
  GpStatus s = GdipCreateBitmapFromResource(module, name, &made);
  return GdiPlusBitmap::createFromImage(made, s);
}

IBitmap* GdiPlusBitmapFactoryImpl::createBitmapFromHICON(HICON icon) {
  if (!icon) return nullptr;
  GpBitmap* made = nullptr;
  GpStatus s = GdipCreateBitmapFromHICON(icon, &made);
  return GdiPlusBitmap::createFromImage(made, s);
}

IBitmap* GdiPlusBitmapFactoryImpl::createBitmapFromHBITMAP(HBITMAP bitmap) {
  if (!bitmap) return nullptr;
  GpBitmap* made = nullptr;
  GpStatus s = GdipCreateBitmapFromHBITMAP(bitmap, nullptr, &made);
  return GdiPlusBitmap::createFromImage(made, s);
}

HBITMAP GdiPlusBitmapFactoryImpl::createHBITMAP(IBitmap* bitmap, bool* callerOwns) {
  QueryPtr<IGdiPlusBitmap> own(bitmap);
  // A bitmap that does not offer IGdiPlusBitmap, such as one from another back end, has no native
  // bitmap to convert and yields null.
  if (!own || !own->getGdiplusBitmap()->get()) return nullptr;
  HBITMAP handle = nullptr;
  if (own->getGdiplusBitmap()->track(GdipCreateHBITMAPFromBitmap(own->getGdiplusBitmap()->get(), &handle, 0)) != Ok)
    return nullptr;
  // The handle is a new GDI object that the caller must delete. On failure the flag is left as it
  // was, so it means something only with a non-null result.
  if (callerOwns) *callerOwns = true;
  return handle;
}

IBitmap* GdiPlusBitmapFactoryImpl::createBitmapFromRect(IBitmap* source, const Geometry::VRect<double>& rect) {
  return copyBitmapRect(this, source, rect);
}

}  // namespace Graphics
}  // namespace Malvor
