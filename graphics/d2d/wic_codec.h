// One Windows Imaging Component codec: a decoder, an encoder, or both when
// they share a container format.
#pragma once

#include "foundation/fstring.h"
#include "foundation/funknown.h"
#include "foundation/stringobject.h"
#include "foundation/tarray.h"
#include "graphics/interfaces/bitmap.h"
#include "graphics/interfaces/codec.h"

#include <wincodec.h>
#include <wrl/client.h>

namespace Malvor {
namespace Graphics {

class WICCodec : public FUnknownImpl::ImplementsImpl<QueryInterfaceEnd<RefCounted>, Directly<IBitmapCodec>> {
 public:
  // A new codec (one reference for the caller) named after the info it is
  // made from; null for a null info.
  static WICCodec* createForDecoder(IWICBitmapDecoderInfo* info);
  static WICCodec* createForEncoder(IWICBitmapEncoderInfo* info);

  // True when this codec has only a decoder, of the given container format.
  bool canTakeEncoderOf(const GUID& containerFormat);
  void setEncoderInfo(IWICBitmapEncoderInfo* info) { encoderInfo = info; }

  const char16* getName() override;
  int32 getExtensionCount() override;
  const char16* getExtension(int32 index) override;
  void* reservedSlot6() override;
  bool isDecoder() override;
  bool isEncoder() override;
  IBitmapEncoder* createEncoder() override;

 private:
  WICCodec() = default;

  // Takes the name (without its trailing "encoder" or "decoder" word) and
  // the extensions (without "*" and ".") from info.
  // False when out of memory.
  bool readInfo(IWICBitmapCodecInfo* info);

  Microsoft::WRL::ComPtr<IWICBitmapDecoderInfo> decoderInfo;
  Microsoft::WRL::ComPtr<IWICBitmapEncoderInfo> encoderInfo;
  String name;
  TArray<IPtr<StringObject>> extensions;
};

}  // namespace Graphics
}  // namespace Malvor
