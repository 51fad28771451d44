/*
 * Makes bitmaps from many kinds of source and lists the installed WIC codecs. Files and byte
 * streams both end in loadFromStream, which bounds the image size, decodes frame 0 and converts it
 * to premultiplied BGRA. The other paths have WIC build a bitmap from a GDI handle or from memory,
 * or fill an empty one through a pixel lock. A finished WIC bitmap becomes the result through
 * WICBitmap::create, mostly by way of wrap.
 */
#include "graphics/d2d/wic_bitmap_factory.h"

#include "foundation/streamwrapper.h"
#include "graphics/common/bitmap_size_limits.h"
#include "graphics/d2d/bitmap_utilities.h"
#include "graphics/d2d/wic_bitmap.h"
#include "graphics/d2d/wic_codec.h"
#include "graphics/interfaces/filepath.h"

#include <shlwapi.h>

#include <cmath>
#include <cstring>
#include <new>
#include <vector>

namespace Malvor {
namespace Graphics {

using Microsoft::WRL::ComPtr;

namespace {


// A bitmap extent WIC can take: a whole number of pixels in 32 bits.
bool isBitmapExtent(double v) { return std::isfinite(v) && v >= 0 && v < 4294967296.0; }

// The byte positions that turn a pixel of the given order into B, G, R, A;
// null for BGRA itself and for unknown codes.
const uint8* toBGRAOrder(uint32 pixelFormat) {
  // Entry i is the source position of output byte i. In the order of case 2 the bytes 10 20 30 40
  // hold A, B, G, R, so {1, 2, 3, 0} yields 20 30 40 10.
  static const uint8 fromARGB[4] = {3, 2, 1, 0};
  static const uint8 fromRGBA[4] = {2, 1, 0, 3};
  static const uint8 fromABGR[4] = {1, 2, 3, 0};
  switch (pixelFormat) {
    case 0: return fromARGB;
    case 1: return fromRGBA;
    case 2: return fromABGR;
    default: return nullptr;
  }
}

// The order that takes B, G, R, A pixels back to the caller's pixelFormat.
const uint8* fromBGRAOrder(uint32 pixelFormat) {
  static const uint8 toARGB[4] = {3, 2, 1, 0};
  static const uint8 toRGBA[4] = {2, 1, 0, 3};
  // This table differs from the one used on the way in: a rotation by one place is undone by
  // rotating the other way, so 20 30 40 10 becomes 10 20 30 40 again. The other two orders are
  // swaps and undo themselves.
  static const uint8 toABGR[4] = {3, 0, 1, 2};
  switch (pixelFormat) {
    case 0: return toARGB;
    case 1: return toRGBA;
    case 2: return toABGR;
    default: return nullptr;
  }
}

// Rearranges every pixel in place: its byte i becomes what was its byte order[i].
void reorderPixels(const PixelDescription& desc, uint8* pixels, const uint8* order) {
  if (!order) return;
  for (uint64 y = 0; y < desc.height; ++y) {
    uint8* pixel = pixels + y * desc.rowBytes;
    for (uint32 x = 0; x < desc.width; ++x, pixel += 4) {
      uint8 b = pixel[order[0]], g = pixel[order[1]], r = pixel[order[2]], a = pixel[order[3]];
      pixel[0] = b;
      pixel[1] = g;
      pixel[2] = r;
      pixel[3] = a;
    }
  }
}

// Whether the description covers only bytes of a buffer of size bytes.
bool descriptionFits(const PixelDescription& desc, int64 size) {
  // createBitmapFromMemory passes the size on as a 32-bit UINT, so a larger one is refused here,
  // before that cast could cut it.
  if (size < 0 || uint64(size) > 0xFFFFFFFFull) return false;
  uint64 rowPixelBytes = uint64(desc.width) * 4;
  if (desc.rowBytes < rowPixelBytes) return false;
  // Without rows nothing is read; otherwise the last row ends here (below
  // 2^64 for any 32-bit height and row length).
  if (desc.height == 0) return true;
  // The last row needs only its pixels, not its padding: 3 by 2 pixels with 16 bytes a row take 16
  // + 12 = 28 bytes, not 32.
  return uint64(desc.height - 1) * desc.rowBytes + rowPixelBytes <= uint64(size);
}

}  // namespace

IBitmapFactory* WICBitmapFactory::create(IWICImagingFactory* factory) {
  if (!factory) return nullptr;
  return static_cast<IBitmapFactoryWin2*>(new (std::nothrow) WICBitmapFactory(factory));
}

IBitmap* WICBitmapFactory::wrap(const ComPtr<IWICBitmap>& bitmap) {
  return WICBitmap::create(factory.Get(), bitmap.Get());
}

IBitmap* WICBitmapFactory::loadFromStream(IStream* stream) {
  // Some decoders allocate for the whole image when they are made: its
  // header is asked first, the frame's own size before the pixels are made.
  if (!stream || namesTooManyPixels(stream)) return nullptr;
  ComPtr<IWICBitmapDecoder> decoder;
  if (FAILED(factory->CreateDecoderFromStream(stream, nullptr, WICDecodeMetadataCacheOnLoad, &decoder))) return nullptr;
  ComPtr<IWICBitmapFrameDecode> frame;
  UINT width = 0, height = 0;
  if (FAILED(decoder->GetFrame(0, &frame)) || FAILED(frame->GetSize(&width, &height)) ||
      !isBitmapSizeWithinBound(width, height))
    return nullptr;
  ComPtr<IWICFormatConverter> converter;
  if (FAILED(factory->CreateFormatConverter(&converter))) return nullptr;
  if (FAILED(converter->Initialize(frame.Get(), GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone, nullptr, 0.0,
                                   WICBitmapPaletteTypeMedianCut)))
    return nullptr;
  ComPtr<IWICBitmap> bitmap;
  if (FAILED(factory->CreateBitmapFromSource(converter.Get(), WICBitmapCacheOnLoad, &bitmap))) return nullptr;
  return wrap(bitmap);
}

IBitmap* WICBitmapFactory::createBitmapFromFile(FUnknown* path) {
  char16 name[IFilePath::kMaxLength];
  if (!readFilePath(path, name)) return nullptr;
  ComPtr<IStream> file;
  // Others may read the file while it is being decoded, but opening it for writing fails until the
  // stream is released.
  if (FAILED(SHCreateStreamOnFileEx(name, STGM_READ | STGM_SHARE_DENY_WRITE, 0, FALSE, nullptr, &file))) return nullptr;
  return loadFromStream(file.Get());
}

IBitmap* WICBitmapFactory::createBitmapFromStream(IBStream* stream) {
  if (!stream) return nullptr;
  auto* wrapper = new (std::nothrow) IStreamWrapper(stream);
  if (!wrapper) return nullptr;
  IBitmap* bitmap = loadFromStream(wrapper);
  wrapper->Release();
  return bitmap;
}

IBitmap* WICBitmapFactory::createBitmap(const Geometry::VSize<double>& size) {
  // The range test comes first because casting NaN or an out-of-range double to an integer is
  // undefined in C++. Fractions are cut off: 10.7 by 5.2 makes 10 by 5 pixels.
  if (!isBitmapExtent(size.width) || !isBitmapExtent(size.height) ||
      !isBitmapSizeWithinBound(uint64(size.width), uint64(size.height)))
    return nullptr;
  ComPtr<IWICBitmap> bitmap;
  if (FAILED(factory->CreateBitmap(UINT(size.width), UINT(size.height), GUID_WICPixelFormat32bppPBGRA,
                                   WICBitmapCacheOnLoad, &bitmap)))
    return nullptr;
  return wrap(bitmap);
}

ResultCode WICBitmapFactory::getCodecs(IObjectList* list) {
  if (!list) return E_INVALIDARG;
  // Codecs are gathered here and reach list only at the end, so a return of E_OUTOFMEMORY leaves
  // list as it was.
  std::vector<IPtr<WICCodec>> codecs;
  // A codec is kept before the list grows, so that a failing growth frees it.
  auto keep = [&codecs](WICCodec* made) {
    // A null codec counts as out of memory too, so one codec that cannot be built ends the whole
    // listing.
    IPtr<WICCodec> codec(made);
    if (!codec) return false;
    try {
      codecs.push_back(codec);
    } catch (const std::bad_alloc&) {
      return false;
    }
    return true;
  };
  ComPtr<IEnumUnknown> components;
  ComPtr<IUnknown> component;
  ULONG fetched = 0;
  // Decoders come first, so that each encoder can then look for a codec of its own container
  // format to join. If the enumerator cannot be made, the pass is skipped and the listing goes on.
  if (SUCCEEDED(factory->CreateComponentEnumerator(WICDecoder, WICComponentEnumerateDefault, &components))) {
    components->Reset();
    while (components->Next(1, component.ReleaseAndGetAddressOf(), &fetched) == S_OK && fetched == 1) {
      ComPtr<IWICBitmapDecoderInfo> info;
      if (SUCCEEDED(component.As(&info)) && !keep(WICCodec::createForDecoder(info.Get()))) return E_OUTOFMEMORY;
    }
  }
  components.Reset();
  if (SUCCEEDED(factory->CreateComponentEnumerator(WICEncoder, WICComponentEnumerateDefault, &components))) {
    components->Reset();
    while (components->Next(1, component.ReleaseAndGetAddressOf(), &fetched) == S_OK && fetched == 1) {
      ComPtr<IWICBitmapEncoderInfo> info;
      if (FAILED(component.As(&info))) continue;
      GUID container;
      WICCodec* partner = nullptr;
      if (SUCCEEDED(info->GetContainerFormat(&container))) {
        for (IPtr<WICCodec>& codec : codecs) {
          // A codec that already has an encoder is passed over, so with one decoder and two
          // encoders for a container the first encoder joins the decoder and the second becomes a
          // codec of its own.
          if (codec->canTakeEncoderOf(container)) {
            partner = codec.get();
            break;
          }
        }
      }
      if (partner)
        partner->setEncoderInfo(info.Get());
      else if (!keep(WICCodec::createForEncoder(info.Get())))
        return E_OUTOFMEMORY;
    }
  }
  for (IPtr<WICCodec>& codec : codecs) list->add(static_cast<IBitmapCodec*>(codec.get()));
  return codecs.empty() ? S_FALSE : S_OK;
}

IBitmap* WICBitmapFactory::createBitmapFromResource(HINSTANCE module, const char16* name) {
  HBITMAP loaded = LoadBitmapW(module, name);
  if (!loaded) return nullptr;
  ComPtr<IWICBitmap> bitmap;
  HRESULT made = factory->CreateBitmapFromHBITMAP(loaded, nullptr, WICBitmapIgnoreAlpha, &bitmap);
  // CreateBitmapFromHBITMAP copies the pixels, so the GDI bitmap can go at once, whether or not
  // the copy was made.
  DeleteObject(loaded);
  if (FAILED(made)) return nullptr;
  return wrap(bitmap);
}

IBitmap* WICBitmapFactory::createBitmapFromHICON(HICON icon) {
  ComPtr<IWICBitmap> bitmap;
  if (!icon || FAILED(factory->CreateBitmapFromHICON(icon, &bitmap))) return nullptr;
  return wrap(bitmap);
}

IBitmap* WICBitmapFactory::createBitmapFromHBITMAP(HBITMAP handle) {
  ComPtr<IWICBitmap> bitmap;
  if (!handle || FAILED(factory->CreateBitmapFromHBITMAP(handle, nullptr, WICBitmapIgnoreAlpha, &bitmap)))
    return nullptr;
  return wrap(bitmap);
}

IBitmap* WICBitmapFactory::createBitmapFromScreen(const Geometry::VRect<double>&) { return nullptr; }

HBITMAP WICBitmapFactory::createHBITMAP(IBitmap* bitmap, bool* callerOwns) {
  QueryPtr<ID2DBitmap> own(bitmap);
  if (!own) return nullptr;
  HBITMAP handle = own->getHBITMAP();
  // The handle belongs to the bitmap, so the caller must not delete it. callerOwns is written only
  // along with a handle and keeps its old value otherwise.
  if (handle && callerOwns) *callerOwns = false;
  return handle;
}

IBitmap* WICBitmapFactory::createBitmapFromDIB(const BITMAPINFOHEADER* header) {
  if (!header || header->biSize < sizeof(BITMAPINFOHEADER)) return nullptr;
  if (header->biBitCount != 32 || header->biCompression != BI_RGB) return nullptr;
  // The height is widened before its sign is dropped, since the lowest 32-bit value has no
  // positive counterpart in 32 bits.
  int64 w = header->biWidth, h = std::llabs(int64(header->biHeight));
  if (w <= 0 || h == 0) return nullptr;
  IPtr<IBitmap> bitmap(createBitmap(Geometry::VSize<double>{double(w), double(h)}));
  if (!bitmap) return nullptr;
  IPtr<IBitmapPixelAccessor> pixels(bitmap->lockPixels(kLockWrite));
  if (!pixels) return nullptr;
  // The rows follow the header, whose own size says where it ends.
  const uint8* source = reinterpret_cast<const uint8*>(header) + header->biSize;
  uint64 rowBytes = uint64(w) * 4;
  bool bottomUp = header->biHeight > 0;
  for (int64 row = 0; row < h; ++row) {
    // A positive biHeight means that the last image row is stored first: with 3 rows, stored row 0
    // goes to row 2 and stored row 2 to row 0.
    uint8* target = pixels->getRow(uint32(bottomUp ? h - 1 - row : row));
    if (!target) return nullptr;
    const uint8* from = source + uint64(row) * rowBytes;
    for (int64 x = 0; x < w; ++x) {
      uint32 value;
      std::memcpy(&value, from + x * 4, 4);
      // The fourth byte of a BI_RGB pixel carries no alpha, so it is set to 255. At full alpha,
      // premultiplied and plain colours are equal, so the other bytes need no change.
      value |= 0xFF000000u;
      std::memcpy(target + x * 4, &value, 4);
    }
  }
  // The lock ends before the caller gets the bitmap; detach then passes on the one reference
  // without releasing it.
  pixels.reset();
  return bitmap.detach();
}

IBitmap* WICBitmapFactory::createBitmapFromRect(IBitmap* source, const Geometry::VRect<double>& rect) {
  return copyBitmapRect(static_cast<IBitmapFactoryWin2*>(this), source, rect);
}

IBitmap* WICBitmapFactory::createBitmapFromMemory(const PixelDescription* desc, uint8* pixels, int64 size,
                                                  void (*release)(uint8* pixels, int64 size, void* context),
                                                  void* context) {
  if (!desc || !pixels || !descriptionFits(*desc, size)) return nullptr;
  reorderPixels(*desc, pixels, toBGRAOrder(desc->pixelFormat));
  const GUID& format = desc->alphaFlag ? GUID_WICPixelFormat32bppPBGRA : GUID_WICPixelFormat32bppBGRA;
  ComPtr<IWICBitmap> copy;
  WICBitmap* bitmap = nullptr;
  if (SUCCEEDED(factory->CreateBitmapFromMemory(desc->width, desc->height, format, desc->rowBytes, UINT(size),
                                                pixels, &copy)))
    bitmap = WICBitmap::create(factory.Get(), copy.Get());
  if (!bitmap) {
    // A refusal leaves the caller's buffer as it came.
    reorderPixels(*desc, pixels, fromBGRAOrder(desc->pixelFormat));
    return nullptr;
  }
  // Only a bitmap that was made takes over the memory: after a null return the release function
  // has not run and the buffer is still the caller's to free.
  bitmap->adoptMemory(pixels, size, release, context);
  return bitmap;
}

int32 WICBitmapFactory::getPreferredPixelFormat() { return int32(kPixelFormatBGRA); }

ResultCode WICBitmapFactory::convertBitmap(IBitmap* source, IBitmap* destination) {
  QueryPtr<ID2DBitmap> from(source), to(destination);
  if (!from || !to) return E_INVALIDARG;
  Geometry::VSize<double> fromSize = from->getSize(), toSize = to->getSize();
  if (fromSize.width != toSize.width || fromSize.height != toSize.height) return E_INVALIDARG;
  from->convertPixelFormat(&GUID_WICPixelFormat32bppPBGRA);
  // Written through a lock of the bitmap itself, so that no Direct2D copy
  // or DIB snapshot of the old pixels survives.
  IPtr<IBitmapPixelAccessor> target(to->lockPixels(kLockPremultiplied | kLockWrite));
  IWICBitmap* pixels = from->getWICBitmap();
  if (!target || !pixels) return E_FAIL;
  WICRect all = {0, 0, int32(fromSize.width), int32(fromSize.height)};
  // The last row counts without padding: 100 by 50 pixels at 400 bytes a row come to 49 * 400 +
  // 400 = 20000. The number means nothing for an empty bitmap, so the checks below must stay ahead
  // of CopyPixels.
  uint64 bytes = uint64(target->getRowBytes()) * uint32(all.Height - 1) + uint64(uint32(all.Width)) * 4;
  uint8* data = target->getRow(0);
  if (!data || all.Width <= 0 || all.Height <= 0 || bytes > 0xFFFFFFFFull) return E_FAIL;
  if (FAILED(pixels->CopyPixels(&all, target->getRowBytes(), UINT(bytes), data))) return E_FAIL;
  return S_OK;
}

ResultCode WICBitmapFactory::getImageSize(IBStream* stream, uint32 size[2]) {
  if (!stream || !size) return S_FALSE;
  if (readPngSize(stream, size)) return S_OK;
  auto* wrapper = new (std::nothrow) IStreamWrapper(stream);
  if (!wrapper) return E_OUTOFMEMORY;
  // Stays S_FALSE when the image is too large or a WIC call fails. S_FALSE passes SUCCEEDED, so
  // callers must compare with S_OK.
  ResultCode result = S_FALSE;
  ComPtr<IWICBitmapDecoder> decoder;
  ComPtr<IWICBitmapFrameDecode> frame;
  UINT w = 0, h = 0;
  // A decoder may allocate for all the pixels its image names as it is made.
  if (!namesTooManyPixels(wrapper) &&
      SUCCEEDED(factory->CreateDecoderFromStream(wrapper, nullptr, WICDecodeMetadataCacheOnDemand, &decoder)) &&
      SUCCEEDED(decoder->GetFrame(0, &frame)) && SUCCEEDED(frame->GetSize(&w, &h))) {
    size[0] = w;
    size[1] = h;
    result = S_OK;
  }
  frame.Reset();
  decoder.Reset();
  wrapper->Release();
  return result;
}

}  // namespace Graphics
}  // namespace Malvor
