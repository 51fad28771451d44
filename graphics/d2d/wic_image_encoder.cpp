/*
 * Collects bitmaps first and encodes them in one pass: addFrame only stores references, and the
 * WIC work starts in commit. There the stream is wrapped for WIC, the encoder is initialised on
 * it, the queued frames are written in order and the image is committed last. Once commit has its
 * stream wrapper, it empties both lists and releases the encoder whatever the outcome, so later
 * calls to addFrame or commit return E_FAIL.
 */
#include "graphics/d2d/wic_image_encoder.h"

#include "foundation/streamwrapper.h"

#include <new>

namespace Malvor {
namespace Graphics {

using Microsoft::WRL::ComPtr;

WICImageEncoder* WICImageEncoder::create(IWICBitmapEncoder* encoder) {
  if (!encoder) return nullptr;
  return new (std::nothrow) WICImageEncoder(encoder);
}

ResultCode WICImageEncoder::reservedSlot3() { return E_NOTIMPL; }

ResultCode WICImageEncoder::addFrame(IBitmap* bitmap, IAttributes* frameOptions) {
  if (!encoder) return E_FAIL;
  QueryPtr<ID2DBitmap> frame(bitmap);
  if (!frame || !frame->getWICBitmap()) return E_INVALIDARG;
  if (!frames.add(frame)) return E_OUTOFMEMORY;
  // Both lists must keep the same length, because encodeFrame reads them with one index; if this
  // add fails, the bitmap just added comes out again.
  if (!options.add(IPtr<FUnknown>::share(reinterpret_cast<FUnknown*>(frameOptions)))) {
    frames.removeAt(int32(frames.count()) - 1);
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

ResultCode WICImageEncoder::commit(IBStream* stream) {
  if (!encoder) return E_FAIL;
  auto* output = new (std::nothrow) IStreamWrapper(stream);
  if (!output) return E_OUTOFMEMORY;
  HRESULT status = encodeFrames(output);
  output->Release();
  frames.removeAll();
  options.removeAll();
  encoder.Reset();
  return SUCCEEDED(status) ? S_OK : S_FALSE;
}

// The first failure decides: a frame that could not be written is not made
// good by a later one that could, and the image is then not committed.
HRESULT WICImageEncoder::encodeFrames(IStream* output) {
  HRESULT status = encoder->Initialize(output, WICBitmapEncoderNoCache);
  if (FAILED(status)) return status;
  for (int32 i = 0; i < int32(frames.count()); ++i) {
    HRESULT frameStatus = encodeFrame(i);
    if (SUCCEEDED(status)) status = frameStatus;
  }
  if (FAILED(status)) return status;
  return encoder->Commit();
}

HRESULT WICImageEncoder::encodeFrame(int32 index) {
  ComPtr<IWICBitmapFrameEncode> frame;
  ComPtr<IPropertyBag2> bag;
  // A property bag is requested only for a frame with options; otherwise Initialize gets null and
  // the codec's defaults apply.
  HRESULT made = encoder->CreateNewFrame(&frame, options.at(index) ? bag.GetAddressOf() : nullptr);
  if (FAILED(made)) return made;
  if (!frame) return E_FAIL;
  HRESULT status = frame->Initialize(bag.Get());
  if (SUCCEEDED(status)) status = frame->WriteSource(frames.at(index)->getWICBitmap(), nullptr);
  if (SUCCEEDED(status)) status = frame->Commit();
  return status;
}

}  // namespace Graphics
}  // namespace Malvor
