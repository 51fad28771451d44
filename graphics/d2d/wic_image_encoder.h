// Encodes bitmaps of the Direct2D back ends through a WIC encoder.
#pragma once

#include "foundation/funknown.h"
#include "foundation/tarray.h"
#include "graphics/d2d/d2d_native_interfaces.h"
#include "graphics/interfaces/bitmap.h"
#include "graphics/interfaces/codec.h"

#include <wincodec.h>
#include <wrl/client.h>

namespace Malvor {
namespace Graphics {

class WICImageEncoder : public FUnknownImpl::ImplementsImpl<QueryInterfaceEnd<RefCounted>, Directly<IBitmapEncoder>> {
 public:
  // A new encoder adopting the caller's reference to encoder, with one
  // reference for the caller; null for a null encoder.
  static WICImageEncoder* create(IWICBitmapEncoder* encoder);

  ResultCode reservedSlot3() override;
  ResultCode addFrame(IBitmap* bitmap, IAttributes* options) override;
  ResultCode commit(IBStream* stream) override;

 private:
  explicit WICImageEncoder(IWICBitmapEncoder* adopted) { *encoder.GetAddressOf() = adopted; }

  HRESULT encodeFrames(IStream* output);
  HRESULT encodeFrame(int32 index);

  Microsoft::WRL::ComPtr<IWICBitmapEncoder> encoder;
  TArray<IPtr<ID2DBitmap>> frames;
  // The host's options objects are known only as interfaces: each is kept
  // through its FUnknown part, unread.
  TArray<IPtr<FUnknown>> options;
};

}  // namespace Graphics
}  // namespace Malvor
