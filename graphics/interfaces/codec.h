// Image codecs of a back end (IBitmapFactory::getCodecs) and the encoders
// they make.
#pragma once

#include "foundation/funknown.h"
#include "graphics/interfaces/forward.h"

namespace Malvor {
namespace Graphics {

class IBitmapCodec : public FUnknown {
 public:
  // Slot 3: the codec's friendly name without its trailing "encoder" or
  // "decoder" word (borrowed, valid while the codec is held).
  virtual const char16* getName() = 0;
  // Slot 4: the number of file extensions.
  virtual int32 getExtensionCount() = 0;
  // Slot 5: extension `index` without "*" and "." (borrowed), or null out of
  // range.
  virtual const char16* getExtension(int32 index) = 0;
  // Slot 6: reserved; answers null.
  virtual void* reservedSlot6() = 0;
  // Slot 7: whether the codec decodes.
  virtual bool isDecoder() = 0;
  // Slot 8: whether the codec encodes.
  virtual bool isEncoder() = 0;
  // Slot 9: a new encoder (one reference for the caller), or null when the
  // codec cannot encode.
  virtual IBitmapEncoder* createEncoder() = 0;

  MALVOR_DECLARE_IID("{9B513816-77D2-4A45-861B-3D9BC0314180}");
};

class IBitmapEncoder : public FUnknown {
 public:
  // Slot 3: reserved; answers E_NOTIMPL.
  virtual ResultCode reservedSlot3() = 0;
  // Slot 4: adds the bitmap as the next frame. The encoder keeps a reference
  // to the bitmap, and one to the host's options object (may be null), which
  // it keeps unread. The GDI+ encoder copies the pixels of a bitmap of
  // another back end now; one of more than 0x1FFFFFFF pixels gives
  // E_INVALIDARG.
  virtual ResultCode addFrame(IBitmap* bitmap, IAttributes* options) = 0;
  // Slot 5: writes all frames added so far to the stream; an encoder commits
  // once.
  virtual ResultCode commit(IBStream* stream) = 0;

  MALVOR_DECLARE_IID("{AC8F313B-1EC6-4CFC-8725-1A5AE29FD0CB}");
};

}  // namespace Graphics
}  // namespace Malvor
