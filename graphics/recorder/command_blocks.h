// Memory for the commands a recorder makes: many commands share one heap
// block, so that recording does not pay the heap once per drawing call.
// A block is freed when its last command is gone and its recorder has moved
// on, so a document's blocks live exactly as long as its commands (a leaked
// document leaks its blocks; a released one gives them back).
#pragma once

#include "graphics/recorder/object.h"

#include <cstddef>
#include <new>

namespace Malvor {
namespace Graphics {
namespace Recorder {

class CommandBlocks {
 public:
  CommandBlocks() = default;
  CommandBlocks(CommandBlocks&& other) noexcept;
  CommandBlocks& operator=(CommandBlocks&& other) noexcept;
  CommandBlocks(const CommandBlocks&) = delete;
  CommandBlocks& operator=(const CommandBlocks&) = delete;
  // Lets go of the block being filled; it goes once its commands are gone.
  ~CommandBlocks();

  // A new command of class C (count 1, the caller's) in the block being
  // filled, or in a new block when it is full; null when memory runs out.
  template <class C>
  C* make() noexcept {
    static_assert(alignof(C) <= kAlignment, "places in a block are eight-byte aligned");
    static_assert(sizeof(C) <= kLargestBlockBytes / 2, "a block holds more than one command");
    uint32 offset = 0;
    void* place = allocate(sizeof(C), offset);
    if (!place) return nullptr;
    C* command = ::new (place) C();
    command->blockOffset = offset;
    return command;
  }

  // Destroys a command and gives its memory back: to its block, or to the
  // heap for a command that has a heap block of its own.
  static void destroy(Command* command) noexcept;

  struct Block;

 private:
  static constexpr size_t kAlignment = alignof(void*);
  static constexpr size_t kFirstBlockBytes = 2048;
  static constexpr size_t kLargestBlockBytes = 64 * 1024;

  void* allocate(size_t size, uint32& offset) noexcept;
  void retire() noexcept;

  Block* filling = nullptr;
  // Commands placed in the block being filled.
  int64 placed = 0;
  // Bytes of the next block: small recordings keep small blocks.
  size_t nextBlockBytes = kFirstBlockBytes;
};

}  // namespace Recorder
}  // namespace Graphics
}  // namespace Malvor
