/*
 * Gives row access to a locked WIC bitmap, either straight to the locked memory or to a private
 * copy of it, for as long as the accessor lives.
 */
#include "graphics/d2d/wic_bitmap_accessor.h"

#include <cstring>
#include <new>

namespace Malvor {
namespace Graphics {

WICBitmapAccessor* WICBitmapAccessor::create(IWICBitmapLock* lock, bool writeBack) {
  if (!lock) return nullptr;
  auto* accessor = new (std::nothrow) WICBitmapAccessor(lock);
  if (!accessor) {
    // No accessor took over the caller's reference, so it is dropped here; past this point the
    // accessor's ComPtr does that.
    lock->Release();
    return nullptr;
  }
  UINT stride = 0;
  if (SUCCEEDED(lock->GetStride(&stride))) {
    accessor->stride = stride;
    UINT size = 0;
    BYTE* data = nullptr;
    if (SUCCEEDED(lock->GetDataPointer(&size, &data))) {
      accessor->size = size;
      accessor->data = data;
    }
  }
  if (accessor->data && !writeBack) {
    // WIC's read lock hands out the bitmap's own memory.
    accessor->readOnlyCopy.reset(new (std::nothrow) uint8[accessor->size]);
    if (accessor->readOnlyCopy) std::memcpy(accessor->readOnlyCopy.get(), accessor->data, accessor->size);
    accessor->data = accessor->readOnlyCopy.get();
  }
  if (!accessor->data) {
    accessor->release();
    return nullptr;
  }
  return accessor;
}

int32 WICBitmapAccessor::getPixelFormat() { return int32(kPixelFormatBGRA); }

uint32 WICBitmapAccessor::getRowBytes() { return stride; }

uint8* WICBitmapAccessor::getRow(uint32 y) {
  // In 64 bits: y times the stride may pass 4 GiB.
  uint64 offset = uint64(y) * stride;
  // With a size of 400 and a stride of 100, row 3 starts at 300 and row 4 is refused.
  if (offset >= size) return nullptr;
  return data + offset;
}

}  // namespace Graphics
}  // namespace Malvor
