// Bitmaps in a written recording: PNG through a codec of the back end, as
// Base64 text.
#include "foundation/memorystream.h"
#include "foundation/utf.h"
#include "graphics/interfaces/codec.h"
#include "graphics/recorder/base64.h"
#include "graphics/recorder/record_device.h"

#include <cctype>

namespace Malvor {
namespace Graphics {

namespace {

// Turns a bitmap into text in two steps that share no state. findPngCodec has the bitmap factory
// fill a list and picks a codec by its file extension; encodeBitmapPngBase64 then writes one frame
// through that codec into a memory stream and converts the bytes. A null codec from the first step
// may go straight into the second, which answers it with an empty string.
bool isPngExtension(const char16* extension) {
  if (!extension) return false;
  const Core::String text = Core::utf16ToUtf8(extension);
  // Counts UTF-8 bytes, and keeps the three indexes below in range.
  if (text.size() != 3) return false;
  // The uint8 cast matters: tolower is undefined for negative values, which a plain char above 127
  // can be.
  return std::tolower(uint8(text[0])) == 'p' && std::tolower(uint8(text[1])) == 'n' &&
         std::tolower(uint8(text[2])) == 'g';
}

}  // namespace

IPtr<IBitmapCodec> RecordDevice::findPngCodec(IResourceFactory* resources, IBitmapFactory* bitmaps) {
  if (!resources || !bitmaps) return IPtr<IBitmapCodec>();
  IPtr<IObjectList> list;
  if (resources->createInstance(fuidData(IObjectList::iid), reinterpret_cast<void**>(list.outPtr())) != S_OK ||
      !list)
    return IPtr<IBitmapCodec>();
  if (bitmaps->getCodecs(list.get()) != S_OK) return IPtr<IBitmapCodec>();
  const int32 count = list->getCount();
  for (int32 i = 0; i < count; ++i) {
    // Entries that do not answer IBitmapCodec are skipped.
    IPtr<IBitmapCodec> codec = QueryPtr<IBitmapCodec>(list->getAt(i));
    if (!codec) continue;
    const int32 extensions = codec->getExtensionCount();
    for (int32 e = 0; e < extensions; ++e)
      if (isPngExtension(codec->getExtension(e))) return codec;
  }
  return IPtr<IBitmapCodec>();
}

std::string RecordDevice::encodeBitmapPngBase64(IBitmap* bitmap, IBitmapCodec* codec) {
  if (!codec) return std::string();
  IPtr<IBitmapEncoder> encoder(codec->createEncoder());
  if (!encoder || encoder->addFrame(bitmap, nullptr) != S_OK) return std::string();
  IPtr<Core::MemoryStreamBase<>> bytes(new (std::nothrow) Core::MemoryStreamBase<>());
  if (!bytes) return std::string();
  encoder->commit(bytes.get());
  if (bytes->size() == 0) return std::string();
  return base64Encode(reinterpret_cast<const uint8*>(bytes->data()), size_t(bytes->size()));
}

}  // namespace Graphics
}  // namespace Malvor
