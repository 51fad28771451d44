/*
 * Describes one installed codec for listing and makes encoders from it. Each create function
 * stores its info and lets readInfo take the name and extensions from it. An encoder may join a
 * decoder's codec later through canTakeEncoderOf and setEncoderInfo; the name and extensions stay
 * those of the decoder, since readInfo does not run again.
 */
#include "graphics/d2d/wic_codec.h"

#include "graphics/d2d/wic_image_encoder.h"

#include <memory>
#include <new>

namespace Malvor {
namespace Graphics {

using Microsoft::WRL::ComPtr;

WICCodec* WICCodec::createForDecoder(IWICBitmapDecoderInfo* info) {
  if (!info) return nullptr;
  auto* codec = new (std::nothrow) WICCodec;
  if (!codec) return nullptr;
  codec->decoderInfo = info;
  if (!codec->readInfo(info)) {
    codec->release();
    return nullptr;
  }
  return codec;
}

WICCodec* WICCodec::createForEncoder(IWICBitmapEncoderInfo* info) {
  if (!info) return nullptr;
  auto* codec = new (std::nothrow) WICCodec;
  if (!codec) return nullptr;
  codec->encoderInfo = info;
  if (!codec->readInfo(info)) {
    codec->release();
    return nullptr;
  }
  return codec;
}

bool WICCodec::canTakeEncoderOf(const GUID& containerFormat) {
  // With encoderInfo set the answer is false, which keeps a second encoder of the same container
  // from replacing the first.
  if (!decoderInfo || encoderInfo) return false;
  GUID own;
  return SUCCEEDED(decoderInfo->GetContainerFormat(&own)) && IsEqualGUID(own, containerFormat);
}

bool WICCodec::readInfo(IWICBitmapCodecInfo* info) {
  UINT length = 0;
  if (SUCCEEDED(info->GetFriendlyName(0, nullptr, &length)) && length > 0) {
    // The trailing () zeroes the buffer, and the extra element keeps the text terminated.
    std::unique_ptr<WCHAR[]> text(new (std::nothrow) WCHAR[size_t(length) + 1]());
    if (!text) return false;
    if (SUCCEEDED(info->GetFriendlyName(length, text.get(), &length))) {
      name.assign(text.get(), -1, true);
      // A name that holds neither word, or starts with the one found, is kept whole: word is then
      // -1 or 0.
      int32 word = name.findFrom(0, ConstString(L"encoder"), -1, kCaseInsensitive);
      if (word < 0) word = name.findFrom(0, ConstString(L"decoder"), -1, kCaseInsensitive);
      // "PNG Encoder" becomes "PNG": the space before the word goes too.
      if (word > 0) name.remove(uint32(word - 1), -1);
    }
  }
  length = 0;
  // A codec without extensions is still valid: a failed or empty answer returns true, and only a
  // failed allocation returns false.
  if (FAILED(info->GetFileExtensions(0, nullptr, &length)) || length == 0) return true;
  std::unique_ptr<WCHAR[]> list(new (std::nothrow) WCHAR[size_t(length) + 1]());
  if (!list) return false;
  if (FAILED(info->GetFileExtensions(length, list.get(), &length))) return true;
  const WCHAR* piece = list.get();
  // The list ".jpeg,.jpg" gives "jpeg" and then "jpg"; the piece that ends at the terminator is
  // added before the loop stops.
  for (;;) {
    const WCHAR* end = piece;
    while (*end && *end != L',') ++end;
    String extension(piece, int32(end - piece), false);
    extension.eraseChars(L"*.");
    IPtr<StringObject> item(new (std::nothrow) StringObject);
    if (!item) return false;
    item->setWideText(extension.wideText());
    extensions.add(item);
    if (!*end) break;
    piece = end + 1;
  }
  return true;
}

const char16* WICCodec::getName() { return name.wideText(); }

int32 WICCodec::getExtensionCount() { return int32(extensions.count()); }

const char16* WICCodec::getExtension(int32 index) {
  if (index < 0 || index >= int32(extensions.count())) return nullptr;
  StringObject* extension = extensions.at(index).get();
  return extension ? extension->getWideText() : nullptr;
}

void* WICCodec::reservedSlot6() { return nullptr; }

bool WICCodec::isDecoder() { return decoderInfo != nullptr; }

bool WICCodec::isEncoder() { return encoderInfo != nullptr; }

IBitmapEncoder* WICCodec::createEncoder() {
  if (!encoderInfo) return nullptr;
  IWICBitmapEncoder* encoder = nullptr;
  if (FAILED(encoderInfo->CreateInstance(&encoder)) || !encoder) return nullptr;
  return WICImageEncoder::create(encoder);
}

}  // namespace Graphics
}  // namespace Malvor
