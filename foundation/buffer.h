// A growable byte block, also used for text in either width.
#pragma once

#include "foundation/ftypes.h"

namespace Malvor {

class Buffer {
 public:
  static constexpr uint32 kDefaultDelta = 4096;

  // Allocates size bytes (none when that fails: the size is then 0).
  explicit Buffer(uint32 size = 0);
  Buffer(const Buffer&) = delete;
  Buffer& operator=(const Buffer&) = delete;
  virtual ~Buffer();

  // Re-encodes 8-bit text in codePage as UTF-16 (the terminator is not
  // counted in the used size). False on invalid characters for the page or
  // lack of memory, with the content unchanged.
  virtual bool convertToWide(uint32 codePage);
  // Re-encodes UTF-16 text into codePage. False when the content is not
  // whole 16-bit units, on lack of memory or when nothing converts.
  virtual bool convertToNarrow(uint32 codePage);

  // Appends n bytes, growing the block to the next multiple of the growth
  // step. False for null bytes, when the total would pass 4 GiB or when the
  // block cannot grow; nothing is appended then.
  bool put(const void* bytes, uint32 n);
  bool put(char16 c);
  // False when n is more than the block holds.
  bool setUsedSize(uint32 n);
  // Resizes the block to exactly newSize bytes (0 frees it); the used size
  // is cut to fit. False, with the block unchanged, when it cannot be
  // resized.
  bool setSize(uint32 newSize);

  void* data() const { return buffer; }
  uint32 getSize() const { return memSize; }
  uint32 getFillSize() const { return fillSize; }
  void setDelta(uint32 step) { delta = step; }
  uint32 getDelta() const { return delta; }

 private:
  void take(void* block, uint32 size, uint32 used);

  void* buffer;
  uint32 memSize;
  uint32 fillSize;
  uint32 delta;
};

}  // namespace Malvor
