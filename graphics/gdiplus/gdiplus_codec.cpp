/*
 * Builds one codec object per GDI+ image format from the library's decoder and encoder tables.
 * Decoders become objects first; an encoder then joins the object with the same format GUID, or
 * becomes an object of its own. The stored CLSIDs decide later whether a codec reports a decoder
 * or an encoder, and which one createEncoder hands on.
 */
#include "graphics/gdiplus/gdiplus_codec.h"

#include "graphics/gdiplus/gdiplus_image_encoder.h"

#include <cwchar>
#include <memory>
#include <new>

namespace Malvor {
namespace Graphics {

using namespace Gdiplus;
using namespace Gdiplus::DllExports;

GdiPlusImageCodec::GdiPlusImageCodec(const ImageCodecInfo& info, bool asDecoder) : format(info.FormatID) {
  (asDecoder ? decoderClsid : encoderClsid) = info.Clsid;
  if (info.CodecName) name.assign(info.CodecName);
  // "*.JPG;*.JPEG" gives jpg and jpeg.
  const WCHAR* list = info.FilenameExtension;
  // For "*.JPG;*.JPEG" the first pass takes 5 characters and steps past the semicolon; the second
  // finds none, takes the remaining 6 and sets list to null. A null or empty list gives no
  // extensions.
  while (list && *list) {
    const WCHAR* end = std::wcschr(list, L';');
    size_t n = end ? size_t(end - list) : std::wcslen(list);
    std::wstring piece;
    for (size_t i = 0; i < n; ++i)
      if (list[i] != L'*' && list[i] != L'.') piece += list[i];
    IPtr<StringObject> extension(new StringObject);
    extension->text().assign(piece.c_str());
    extension->text().toLower();
    extensions.push_back(extension);
    list = end ? end + 1 : nullptr;
  }
}

ResultCode GdiPlusImageCodec::queryInterface(const uint8 iid[16], void** obj) {
  if (!queryArgumentsValid(iid, obj)) return E_INVALIDARG;
  // One pointer serves both ids, since IGdiPlusImageCodec derives from IBitmapCodec.
  if (fuidBytesEqual(iid, fuidData(IBitmapCodec::iid)) || fuidBytesEqual(iid, fuidData(IGdiPlusImageCodec::iid))) {
    addRef();
    *obj = static_cast<IGdiPlusImageCodec*>(this);
    return S_OK;
  }
  return FObject::queryInterface(iid, obj);
}

const char16* GdiPlusImageCodec::getExtension(int32 index) {
  // The sign is tested first, because a negative index cast to size_t would become huge.
  if (index < 0 || size_t(index) >= extensions.size()) return nullptr;
  return extensions[size_t(index)]->text().wideText();
}

IBitmapEncoder* GdiPlusImageCodec::createEncoder() {
  if (!isEncoder()) return nullptr;
  return new (std::nothrow) GdiPlusImageEncoder(encoderClsid);
}

bool GdiPlusImageCodec::addEncoder(const ImageCodecInfo& info) {
  // False tells collectGdiPlusCodecs to try the next codec. A second encoder of the same format
  // replaces the first one's CLSID.
  if (info.FormatID != format) return false;
  encoderClsid = info.Clsid;
  return true;
}

namespace {
// A GDI+ codec table read into one block: the records and the strings they
// point into.
std::unique_ptr<uint8[]> readCodecTable(bool decoders, UINT& count) {
  UINT size = 0;
  count = 0;
  GpStatus s = decoders ? GdipGetImageDecodersSize(&count, &size) : GdipGetImageEncodersSize(&count, &size);
  // The callers index count records, so a smaller block is refused. Each failure sets count to 0,
  // which keeps their loops off the null table.
  if (s != Ok || count == 0 || size < count * sizeof(ImageCodecInfo)) {
    count = 0;
    return nullptr;
  }
  auto block = std::make_unique<uint8[]>(size);
  auto* infos = reinterpret_cast<ImageCodecInfo*>(block.get());
  s = decoders ? GdipGetImageDecoders(count, size, infos) : GdipGetImageEncoders(count, size, infos);
  if (s != Ok) {
    count = 0;
    return nullptr;
  }
  return block;
}
}  // namespace

std::vector<IPtr<GdiPlusImageCodec>> collectGdiPlusCodecs() {
  std::vector<IPtr<GdiPlusImageCodec>> codecs;
  UINT decoderCount = 0, encoderCount = 0;
  auto decoders = readCodecTable(true, decoderCount);
  auto encoders = readCodecTable(false, encoderCount);
  auto* decoderInfos = reinterpret_cast<const ImageCodecInfo*>(decoders.get());
  auto* encoderInfos = reinterpret_cast<const ImageCodecInfo*>(encoders.get());
  for (UINT i = 0; i < decoderCount; ++i) codecs.emplace_back(new GdiPlusImageCodec(decoderInfos[i], true));
  for (UINT i = 0; i < encoderCount; ++i) {
    bool taken = false;
    // Codecs added for earlier encoders are searched too.
    for (auto& codec : codecs)
      if ((taken = codec->addEncoder(encoderInfos[i]))) break;
    if (!taken) codecs.emplace_back(new GdiPlusImageCodec(encoderInfos[i], false));
  }
  return codecs;
}

}  // namespace Graphics
}  // namespace Malvor
