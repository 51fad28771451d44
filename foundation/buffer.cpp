/*
 * Keeps one malloc block with its allocated size (memSize) and the part in use (fillSize), which
 * never exceeds it. Appending may grow the block through setSize, while the text conversions fill
 * a second block and swap it in through take. Either can move the content, so a pointer from
 * data() holds only until the next such call.
 */
#include "foundation/buffer.h"

#include <climits>
#include <cstdlib>
#include <cstring>

namespace Malvor {

Buffer::Buffer(uint32 size) : buffer(nullptr), memSize(0), fillSize(0), delta(kDefaultDelta) {
  if (size > 0) {
    buffer = std::malloc(size);
    if (buffer) memSize = size;
  }
}

Buffer::~Buffer() { std::free(buffer); }

// Takes ownership of block, which must come from malloc or be null and must not be the current
// buffer, as that is freed first.
void Buffer::take(void* block, uint32 size, uint32 used) {
  std::free(buffer);
  buffer = block;
  memSize = size;
  fillSize = used;
}

bool Buffer::put(const void* bytes, uint32 n) {
  if (!bytes) return false;
  // The sum is made in 64 bits, since in 32 it could wrap and pass the size test.
  const uint64 needed = uint64(fillSize) + n;
  if (needed > UINT32_MAX) return false;
  if (needed > memSize) {
    if (delta == 0) delta = kDefaultDelta;
    // Rounds up to a multiple of delta: 5000 bytes needed at a step of 4096 give 9095 / 4096 = 2
    // steps, or 8192 bytes.
    const uint64 rounded = (needed + delta - 1) / delta * delta;
    if (rounded > UINT32_MAX || !setSize(uint32(rounded))) return false;
  }
  if (n) std::memcpy(static_cast<char*>(buffer) + fillSize, bytes, n);
  fillSize = uint32(needed);
  return true;
}

bool Buffer::put(char16 c) { return put(&c, sizeof(c)); }

bool Buffer::setUsedSize(uint32 n) {
  if (n > memSize) return false;
  fillSize = n;
  return true;
}

bool Buffer::setSize(uint32 newSize) {
  if (newSize == memSize) return true;
  // Zero is handled apart because realloc gives no portable result for it.
  if (newSize == 0) {
    take(nullptr, 0, 0);
    return true;
  }
  void* block = std::realloc(buffer, newSize);
  if (!block) return false;
  buffer = block;
  memSize = newSize;
  if (fillSize > memSize) fillSize = memSize;
  return true;
}

bool Buffer::convertToWide(uint32 codePage) {
  if (fillSize == 0) return true;
  if (static_cast<const char*>(buffer)[fillSize - 1] != 0) {
    const char nul = 0;
    if (!put(&nul, 1)) return false;
  }
  // The API takes int lengths; the bound also keeps the doubling below from overflowing.
  if (fillSize > uint32(INT_MAX) / 2) return false;
  // One unit per input byte is enough room: a three-byte UTF-8 character, for instance, becomes a
  // single unit.
  const uint32 blockSize = 2 * fillSize;
  char16* block = static_cast<char16*>(std::malloc(blockSize));
  if (!block) return false;
  int converted = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, static_cast<const char*>(buffer), int(fillSize),
                                      block, int(fillSize));
  if (converted <= 0) {
    std::free(block);
    return false;
  }
  // The terminator is converted but not counted: "ab" gives 3 units in a 6-byte block, with 4
  // bytes used.
  take(block, blockSize, 2 * uint32(converted - 1));
  return true;
}

bool Buffer::convertToNarrow(uint32 codePage) {
  if (fillSize == 0) return true;
  if (fillSize % 2 != 0) return false;
  if (static_cast<const char16*>(buffer)[fillSize / 2 - 1] != 0 && !put(char16(0))) return false;
  if (fillSize / 2 > uint32(INT_MAX)) return false;
  // Read only now, because the put above may have moved the block.
  const char16* text = static_cast<const char16*>(buffer);
  const int units = int(fillSize / 2);
  // UTF-8 and the double-byte pages need more bytes than units: ask first.
  int needed = WideCharToMultiByte(codePage, 0, text, units, nullptr, 0, nullptr, nullptr);
  if (needed <= 0) return false;
  char* block = static_cast<char*>(std::malloc(size_t(needed)));
  if (!block) return false;
  int converted = WideCharToMultiByte(codePage, 0, text, units, block, needed, nullptr, nullptr);
  if (converted <= 0) {
    std::free(block);
    return false;
  }
  take(block, uint32(needed), uint32(converted - 1));
  return true;
}

}  // namespace Malvor
