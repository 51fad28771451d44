#include "graphics/recorder/command_blocks.h"

#include <algorithm>
#include <atomic>
#include <utility>

namespace Malvor {
namespace Graphics {
namespace Recorder {

namespace {

// A block's count starts this high while it is filled, so that commands of
// it released meanwhile (on any thread) cannot bring it to zero; the filler
// takes back what it did not place when it moves on. One atomic step per
// block for the filler instead of one per command.
constexpr int64 kFilling = int64(1) << 40;

}  // namespace

struct CommandBlocks::Block {
  std::atomic<int64> holds{kFilling};
  size_t used = 0;
  size_t capacity = 0;
};

namespace {

constexpr size_t roundUp(size_t bytes, size_t alignment) { return (bytes + alignment - 1) / alignment * alignment; }

constexpr size_t kBlockHeader = roundUp(sizeof(CommandBlocks::Block), alignof(std::max_align_t));

void freeBlock(CommandBlocks::Block* block) {
  block->~Block();
  ::operator delete(block);
}

}  // namespace

CommandBlocks::CommandBlocks(CommandBlocks&& other) noexcept
    : filling(std::exchange(other.filling, nullptr)), placed(other.placed), nextBlockBytes(other.nextBlockBytes) {}

CommandBlocks& CommandBlocks::operator=(CommandBlocks&& other) noexcept {
  if (this != &other) {
    retire();
    filling = std::exchange(other.filling, nullptr);
    placed = other.placed;
    nextBlockBytes = other.nextBlockBytes;
  }
  return *this;
}

CommandBlocks::~CommandBlocks() { retire(); }

void CommandBlocks::retire() noexcept {
  if (!filling) return;
  Block* block = std::exchange(filling, nullptr);
  const int64 unplaced = kFilling - placed;
  if (block->holds.fetch_sub(unplaced, std::memory_order_acq_rel) == unplaced) freeBlock(block);
}

void* CommandBlocks::allocate(size_t size, uint32& offset) noexcept {
  const size_t need = roundUp(size, kAlignment);
  if (!filling || filling->used + need > filling->capacity) {
    retire();
    const size_t bytes = std::max(nextBlockBytes, kBlockHeader + need);
    void* memory = ::operator new(bytes, std::nothrow);
    if (!memory) return nullptr;
    filling = new (memory) Block;
    filling->used = kBlockHeader;
    filling->capacity = bytes;
    placed = 0;
    nextBlockBytes = std::min(bytes * 2, kLargestBlockBytes);
  }
  offset = uint32(filling->used);
  filling->used += need;
  ++placed;
  return reinterpret_cast<char*>(filling) + offset;
}

void CommandBlocks::destroy(Command* command) noexcept {
  // Read before the command is gone.
  const uint32 offset = command->blockOffset;
  command->~Command();
  if (!offset) {
    ::operator delete(command);
    return;
  }
  Block* block = reinterpret_cast<Block*>(reinterpret_cast<char*>(command) - offset);
  if (block->holds.fetch_sub(1, std::memory_order_acq_rel) == 1) freeBlock(block);
}

void Command::operator delete(Command* command, std::destroying_delete_t) noexcept { CommandBlocks::destroy(command); }

}  // namespace Recorder
}  // namespace Graphics
}  // namespace Malvor
