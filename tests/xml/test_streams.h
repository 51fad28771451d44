// Streams for the XML tests: a byte store whose reads and writes can be made
// to fail, come short or deliver their last bytes with S_FALSE.
#pragma once

#include "foundation/funknown.h"
#include "foundation/ibstream.h"

#include <string>

namespace Malvor {
namespace TestSupport {

class TestStream : public FUnknownImpl::ImplementsImpl<QueryInterfaceEnd<RefCounted>, Directly<IBStream>> {
 public:
  explicit TestStream(std::string initial = {}) : bytes(std::move(initial)) {}

  ResultCode read(void* buffer, int32 numBytes, int32* numBytesRead) override;
  ResultCode write(void* buffer, int32 numBytes, int32* numBytesWritten) override;
  ResultCode seek(int64 position, int32 mode, int64* result) override;
  ResultCode tell(int64* position) override;

  std::string bytes;
  size_t readPosition = 0;

  // Reads hand out at most this many bytes each.
  int32 readChunk = 1 << 30;
  // The read that reaches the end answers S_FALSE together with its bytes.
  bool lastBytesWithFalse = false;
  // Reads fail (E_FAIL, no bytes) once this many bytes were read.
  size_t failReadsAfter = std::string::npos;
  int32 readCalls = 0;

  // Writes fail once the stored bytes would pass this size.
  size_t failWritesAfter = std::string::npos;
  // A failing write stores what fits and reports S_OK with a short count.
  bool shortWriteInsteadOfFailure = false;
  int32 writeCalls = 0;
};

}  // namespace TestSupport
}  // namespace Malvor
