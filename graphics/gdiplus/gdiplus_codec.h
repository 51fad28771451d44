// One image format of GDI+, with its decoder and encoder.
#pragma once

#include "foundation/fobject.h"
#include "foundation/fstring.h"
#include "foundation/stringobject.h"
#include "graphics/interfaces/codec.h"

#include <gdiplus.h>

#include <vector>

namespace Malvor {
namespace Graphics {

class IGdiPlusImageCodec : public IBitmapCodec {
 public:
  // Slot 10: takes the encoder of info when it is of this codec's format.
  virtual bool addEncoder(const Gdiplus::ImageCodecInfo& info) = 0;

  MALVOR_DECLARE_IID("{DFB3B094-03FE-4942-B3D6-F4AC6FC0AE81}");
};

class GdiPlusImageCodec : public FObject, public IGdiPlusImageCodec {
 public:
  MALVOR_FOBJECT_CLASS("GdiPlusImageCodec")
  MALVOR_FOBJECT_REFCOUNT

  // A codec of info's format, with info's CLSID as its decoder or encoder.
  GdiPlusImageCodec(const Gdiplus::ImageCodecInfo& info, bool asDecoder);

  ResultCode queryInterface(const uint8 iid[16], void** obj) override;

  const char16* getName() override { return name.wideText(); }
  int32 getExtensionCount() override { return int32(extensions.size()); }
  const char16* getExtension(int32 index) override;
  void* reservedSlot6() override { return nullptr; }
  bool isDecoder() override { return decoderClsid != GUID_NULL; }
  bool isEncoder() override { return encoderClsid != GUID_NULL; }
  IBitmapEncoder* createEncoder() override;
  bool addEncoder(const Gdiplus::ImageCodecInfo& info) override;

 private:
  GUID format;
  CLSID decoderClsid = GUID_NULL;
  CLSID encoderClsid = GUID_NULL;
  String name;
  std::vector<IPtr<StringObject>> extensions;
};

// Every codec GDI+ offers, one per image format, in the order of its decoder
// table followed by the formats that only have an encoder. Throws
// std::bad_alloc when out of memory.
std::vector<IPtr<GdiPlusImageCodec>> collectGdiPlusCodecs();

}  // namespace Graphics
}  // namespace Malvor
