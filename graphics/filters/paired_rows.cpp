#include "graphics/filters/paired_rows.h"

#include <algorithm>
#include <cstring>

namespace Malvor {
namespace Graphics {
namespace BitmapFilterImplementation {

LockedRows::LockedRows(IBitmap* bitmap, uint32 mode) : lock(bitmap, mode) {
  IBitmapPixelAccessor* accessor = lock.pixelAccessor();
  if (!accessor || lock.getWidth() <= 0 || lock.getHeight() <= 0) return;
  // The table grows as rows come: a bitmap may report more rows than its
  // accessor gives.
  size_t capacity = 0;
  for (; rowCount < lock.getHeight(); ++rowCount) {
    uint8* row = accessor->getRow(uint32(rowCount));
    if (!row) break;
    if (size_t(rowCount) == capacity) {
      const size_t grown = std::min<size_t>(std::max<size_t>(capacity * 2, 256), size_t(lock.getHeight()));
      uint8** larger = new (std::nothrow) uint8*[grown];
      if (!larger) {
        table.reset();
        rowCount = 0;
        allocated = false;
        return;
      }
      if (rowCount > 0) std::memcpy(larger, table.get(), size_t(rowCount) * sizeof(uint8*));
      table.reset(larger);
      capacity = grown;
    }
    table[rowCount] = row;
  }
}

}  // namespace BitmapFilterImplementation
}  // namespace Graphics
}  // namespace Malvor
