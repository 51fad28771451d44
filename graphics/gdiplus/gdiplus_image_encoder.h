// Writes frames through one GDI+ image encoder.
#pragma once

#include "foundation/fobject.h"
#include "graphics/gdiplus/igdiplus_bitmap.h"
#include "graphics/interfaces/attributes.h"
#include "graphics/interfaces/codec.h"

#include <memory>
#include <vector>

namespace Malvor {
namespace Graphics {

class GdiPlusImageEncoder : public FObject, public IBitmapEncoder {
 public:
  MALVOR_FOBJECT_CLASS("GdiPlusImageEncoder")
  MALVOR_FOBJECT_REFCOUNT

  explicit GdiPlusImageEncoder(const CLSID& encoder) : encoderClsid(encoder) {}

  ResultCode queryInterface(const uint8 iid[16], void** obj) override;

  ResultCode reservedSlot3() override { return E_NOTIMPL; }
  // Takes a GDI+ bitmap as it is and copies the premultiplied pixels of any
  // other bitmap. E_INVALIDARG when the bitmap cannot be read in 32-bit
  // BGRA, E_FAIL or E_OUTOFMEMORY when the copy cannot be made.
  ResultCode addFrame(IBitmap* bitmap, IAttributes* options) override;
  // Writes the frames added since the last commit (several as pages of one
  // file) and empties the list. S_FALSE when any frame failed to be
  // written, E_FAIL (nothing written) without frames, E_INVALIDARG for a null
  // stream.
  ResultCode commit(IBStream* stream) override;

 private:
  // Room for one more frame in every list, so that adding it cannot fail
  // half-way; false when out of memory.
  bool reserveFrame(bool copied);

  CLSID encoderClsid;
  // The pixels of copied frames, which draw on them: they go after the frames.
  std::vector<std::unique_ptr<uint8[]>> pixelBlocks;
  std::vector<IPtr<IGdiPlusBitmap>> frames;
  std::vector<IPtr<IAttributes>> frameOptions;
};

}  // namespace Graphics
}  // namespace Malvor
