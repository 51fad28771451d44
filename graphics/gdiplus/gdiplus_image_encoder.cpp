/*
 * Collects bitmaps as frames and writes them to a stream with the GDI+ encoder chosen at
 * construction. addFrame keeps a GDI+ bitmap by reference and turns any other into a GDI+ bitmap
 * over a private pixel block, so commit handles one kind only. commit saves a lone frame directly,
 * or several as a multi-frame sequence, then empties the lists whether or not the writing
 * succeeded.
 */
#include "graphics/gdiplus/gdiplus_image_encoder.h"

#include "foundation/ibstream.h"
#include "foundation/streamwrapper.h"
#include "graphics/common/bitmap_size_limits.h"
#include "graphics/gdiplus/gdiplus_bitmap.h"
#include "graphics/interfaces/graphicstypes.h"

#include <cstring>
#include <new>

namespace Malvor {
namespace Graphics {

using namespace Gdiplus;
using namespace Gdiplus::DllExports;

namespace {

template <class List>
void makeRoomForOne(List& list) {
  // Growing to twice the size plus one (0, 1, 3, 7) keeps repeated additions cheap, and the
  // push_back that follows cannot allocate.
  if (list.size() == list.capacity()) list.reserve(list.size() * 2 + 1);
}

}  // namespace

bool GdiPlusImageEncoder::reserveFrame(bool copied) {
  try {
    makeRoomForOne(frames);
    makeRoomForOne(frameOptions);
    if (copied) makeRoomForOne(pixelBlocks);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

ResultCode GdiPlusImageEncoder::queryInterface(const uint8 iid[16], void** obj) {
  if (!queryArgumentsValid(iid, obj)) return E_INVALIDARG;
  if (fuidBytesEqual(iid, fuidData(IBitmapEncoder::iid))) {
    addRef();
    *obj = static_cast<IBitmapEncoder*>(this);
    return S_OK;
  }
  return FObject::queryInterface(iid, obj);
}

ResultCode GdiPlusImageEncoder::addFrame(IBitmap* bitmap, IAttributes* options) {
  if (!bitmap) return E_INVALIDARG;
  QueryPtr<IGdiPlusBitmap> own(bitmap);
  // Such a frame is shared, not copied, so changes made to the bitmap before commit reach the
  // file.
  if (own && own->getGdiplusBitmap()->get()) {
    if (!reserveFrame(false)) return E_OUTOFMEMORY;
    frames.push_back(own);
    frameOptions.push_back(IPtr<IAttributes>::share(options));
    return S_OK;
  }

  IPtr<IBitmapPixelAccessor> pixels(bitmap->lockPixels(kLockPremultiplied));
  if (!pixels || pixels->getPixelFormat() != kPixelFormatBGRA) return E_INVALIDARG;
  Geometry::VSize<double> size = bitmap->getSize();
  // Written as a negated conjunction so that a NaN size fails too. The upper limits keep the casts
  // to int32 below defined.
  if (!(size.width >= 1 && size.height >= 1 && size.width < 2147483648.0 && size.height < 2147483648.0) ||
      !isBitmapSizeWithinBound(uint64(size.width), uint64(size.height)))
    return E_INVALIDARG;
  const auto width = int32(size.width), height = int32(size.height);
  const uint32 rowBytes = pixels->getRowBytes();
  // A row must hold its pixels, 400 bytes for a width of 100, and the stride must fit the signed
  // INT that GDI+ takes.
  if (rowBytes < uint64(width) * 4 || rowBytes > 0x7FFFFFFF) return E_INVALIDARG;
  const uint64 total = uint64(rowBytes) * uint64(height);
  std::unique_ptr<uint8[]> block(new (std::nothrow) uint8[total]);
  if (!block || !reserveFrame(true)) return E_OUTOFMEMORY;
  for (int32 y = 0; y < height; ++y) {
    const uint8* row = pixels->getRow(uint32(y));
    if (!row) return E_INVALIDARG;
    // Whole rows are copied, padding included, so the source stride also describes the block.
    std::memcpy(block.get() + uint64(y) * rowBytes, row, rowBytes);
  }
  GpBitmap* copy = nullptr;
  // GDI+ does not copy these pixels: the new bitmap reads the block for as long as it exists.
  GpStatus s = GdipCreateBitmapFromScan0(width, height, INT(rowBytes), PixelFormat32bppPARGB, block.get(), &copy);
  if (s != Ok || !copy) {
    if (copy) GdipDisposeImage(copy);
    return E_FAIL;
  }
  IPtr<IGdiPlusBitmap> frame(new (std::nothrow) GdiPlusBitmap(copy));
  if (!frame) {
    // No wrapper took ownership of the bitmap, so it is disposed of here, while block is still
    // alive.
    GdipDisposeImage(copy);
    return E_OUTOFMEMORY;
  }
  frames.push_back(frame);
  frameOptions.push_back(IPtr<IAttributes>::share(options));
  // Moving the pointer leaves the pixels at the address GDI+ was given.
  pixelBlocks.push_back(std::move(block));
  return S_OK;
}

ResultCode GdiPlusImageEncoder::commit(IBStream* stream) {
  if (!stream) return E_INVALIDARG;
  if (frames.empty()) return E_FAIL;

  IStream* wrapper = new (std::nothrow) IStreamWrapper(stream);
  if (!wrapper) return E_OUTOFMEMORY;
  EncoderParameters parameters;
  parameters.Count = 1;
  LONG flag = 0;
  parameters.Parameter[0].Guid = EncoderSaveFlag;
  parameters.Parameter[0].NumberOfValues = 1;
  parameters.Parameter[0].Type = EncoderParameterValueTypeLong;
  // GDI+ reads flag through this pointer, so assigning flag changes what the next call does
  // without rebuilding parameters.
  parameters.Parameter[0].Value = &flag;

  GdiPlusNativeBitmap* first = frames[0]->getGdiplusBitmap();
  bool anyFailed = false;
  auto track = [&](GpStatus s) {
    if (s != Ok) {
      anyFailed = true;
      first->track(s);
    }
  };
  if (frames.size() == 1) {
    track(GdipSaveImageToStream(first->image(), wrapper, &encoderClsid, nullptr));
  } else {
    flag = EncoderValueMultiFrame;
    // The order is fixed: the first save opens the multi-frame file, each GdipSaveAddImage appends
    // a page to it through the first image, and the flush ends it.
    track(GdipSaveImageToStream(first->image(), wrapper, &encoderClsid, &parameters));
    for (size_t i = 1; i < frames.size(); ++i) {
      GdiPlusNativeBitmap* frame = frames[i]->getGdiplusBitmap();
      flag = EncoderValueFrameDimensionPage;
      // A frame whose bitmap is gone counts as a failure, and the remaining pages are still tried.
      track(frame->get() ? GdipSaveAddImage(first->image(), frame->image(), &parameters) : InvalidParameter);
    }
    flag = EncoderValueFlush;
    track(GdipSaveAdd(first->image(), &parameters));
  }
  // The frames go before the pixel blocks they draw on. first dangles from here on, so track must
  // not be called again.
  frames.clear();
  frameOptions.clear();
  pixelBlocks.clear();
  wrapper->Release();
  return anyFailed ? S_FALSE : S_OK;
}

}  // namespace Graphics
}  // namespace Malvor
