// Locked pixel rows of a WIC bitmap; releasing the accessor ends the lock.
#pragma once

#include "foundation/funknown.h"
#include "graphics/interfaces/bitmap.h"

#include <memory>

#include <wincodec.h>
#include <wrl/client.h>

namespace Malvor {
namespace Graphics {

class WICBitmapAccessor
    : public FUnknownImpl::ImplementsImpl<QueryInterfaceEnd<RefCounted>, Directly<IBitmapPixelAccessor>> {
 public:
  // An accessor that adopts the caller's reference to lock, with one
  // reference for the caller, or null (the lock then ends) when the lock
  // hands out no stride or no buffer. Without writeBack the rows handed out
  // are a copy of the locked pixels, so what is written to them never
  // reaches the bitmap (null when the copy cannot be allocated).
  static WICBitmapAccessor* create(IWICBitmapLock* lock, bool writeBack);

  int32 getPixelFormat() override;
  uint32 getRowBytes() override;
  // Null for a row that starts at or past the end of the locked buffer.
  uint8* getRow(uint32 y) override;

 private:
  explicit WICBitmapAccessor(IWICBitmapLock* adopted) { *lock.GetAddressOf() = adopted; }

  Microsoft::WRL::ComPtr<IWICBitmapLock> lock;
  uint32 stride = 0;
  uint32 size = 0;
  uint8* data = nullptr;
  std::unique_ptr<uint8[]> readOnlyCopy;
};

}  // namespace Graphics
}  // namespace Malvor
