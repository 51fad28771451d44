#include "graphics/d2d/wic_bitmap_accessor.h"

namespace Malvor {
namespace Graphics {

WICBitmapAccessor* WICBitmapAccessor::create(IWICBitmapLock* lock) {
  if (!lock) return nullptr;
  auto* accessor = new WICBitmapAccessor(lock);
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
  if (offset >= size) return nullptr;
  return data + offset;
}

}  // namespace Graphics
}  // namespace Malvor
